/*
 * Renders notes through the voice and judges the resulting samples in three ways: bit for bit
 * against recorded values, bit for bit against a second rendering, or by the time at which the
 * output falls silent. A Note gathers the inputs, and its start() gives a running voice that
 * successive render calls carry forward, so the position in the note is the sum of the samples
 * rendered so far. The play helper does both for a span in seconds, with an optional time at which
 * the key is released.
 */
#include "SoundMeasures.h"
#include "../RecordedValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

using namespace sound;

namespace
{

// A type added here also needs an entry in the table of expected hashes, which is indexed by the
// enum value and would otherwise be read past its end.
constexpr tuut::Type allTypes[] = { tuut::Type::trumpet, tuut::Type::rattler, tuut::Type::creeper,
                                    tuut::Type::wet };

std::uint64_t hashOf (const std::vector<float>& samples)
{
    std::uint64_t hash = 1469598103934665603ull;

    for (auto s : samples)
    {
        std::uint32_t bits;
        // Copies the bit pattern rather than converting the value, so even 0.0 and -0.0 hash
        // differently.
        std::memcpy (&bits, &s, sizeof (bits));

        for (int byte = 0; byte < 4; ++byte)
        {
            // Shifting takes the lowest byte first whatever the machine's byte order, so the hash
            // depends on the sample bits alone.
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }

    return hash;
}

bool identical (const std::vector<float>& a, const std::vector<float>& b)
{
    // The size check comes first because memcmp reads a.size() floats from both buffers. Comparing
    // bytes is stricter than comparing floats: 0.0 and -0.0 count as different.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// The default release gives a time constant of 0.15 / 3 = 0.05 s, below the 0.1 s floor of an
// automatic release, so these notes fade at the floor's rate.
Note oneShot (float length, float release = 0.15f)
{
    Note note;
    note.inputs.params.oneShot = true;
    note.inputs.params.length = length;
    note.inputs.params.release = release;
    return note;
}

} // namespace

// The first 0.1 s of note 48 at velocity 0.8 with the default settings, seed count 1, at 48 kHz,
// hashed (FNV-1a over the sample bits). Computed once by a plain, unoptimised transcription of the
// voice algorithm with glibc 2.36's single-precision maths functions, which Maths.h reproduces.
TEST (Voice, MatchesTheReferenceRendering)
{
    const std::uint64_t expected[] = {
        0xc683fd9b391a9a5aull, 0x328f924c2af4390dull, 0x4109d087b21fd9e6ull, 0x80fa9073334654a8ull
    };

    std::string hashes = "voice";

    for (auto type : allTypes)
    {
        auto voice = Note().type (type).start();
        const auto hash = hashOf (render (voice, 4800));
        EXPECT_EQ (hash, expected[static_cast<int> (type)]) << "type " << static_cast<int> (type);
        std::ostringstream text;
        text << " 0x" << std::hex << hash << "ull";
        hashes += text.str();
    }

    auto voice = Note().start();
    // 104 samples are just enough to reach index 103, the last one checked.
    const auto samples = render (voice, 104);
    EXPECT_EQ (samples[100], 0.109142564f);
    EXPECT_EQ (samples[103], 0.114235185f);

    char sampleTexts[64];
    // Nine significant digits are enough to restore a float exactly.
    std::snprintf (sampleTexts, sizeof sampleTexts, " %.9g %.9g", static_cast<double> (samples[100]),
                   static_cast<double> (samples[103]));
    reportRecorded (hashes + sampleTexts);
}

TEST (Voice, SameSeedAndInputsGiveTheSameSamples)
{
    tuut::Params lively;
    lively.wetness = 1.0f;
    lively.flutter = 1.0f;

    for (auto type : allTypes)
    {
        const auto note = Note().params (lively).type (type);
        const auto first = play (note, 1.5, 0.8);
        EXPECT_TRUE (identical (first, play (note, 1.5, 0.8)));

        // A voice object that played before starts exactly like a new one.
        auto reused = Note().type (tuut::Type::wet).start();
        // Leaves the voice in the middle of another type's note, so any state that start() failed
        // to reset would show in the comparison.
        render (reused, 20000);
        reused.start (note.inputs, note.note, note.velocity, note.bend, note.sampleRate, note.startedNotes);
        auto fresh = note.start();
        EXPECT_TRUE (identical (render (reused, 30000), render (fresh, 30000)));

        auto otherSeed = note;
        // The count of started notes goes into the seed, so changing it alone must change the
        // random sequence.
        otherSeed.startedNotes = 2;
        EXPECT_FALSE (identical (first, play (otherSeed, 1.5, 0.8)));
    }
}

TEST (Voice, ASeedOfZeroIsReplacedSoTheGeneratorRuns)
{
    // 0x9E3779B1 * N + note + 1 wraps to 0 for this pair; the seed becomes 0x9E3779B9, which is
    // also the seed of note 7 started first.
    Note wrapped;
    wrapped.note = 0;
    wrapped.startedNotes = 0xF174D0AFu;
    // Confirms in wrapping 32-bit arithmetic that the pair really gives 0; the note number adds
    // nothing here because it is 0.
    ASSERT_EQ (wrapped.startedNotes * 0x9E3779B1u + 1u, 0u);

    Note first;
    first.note = 7;
    // 0x9E3779B1 * 1 + 7 + 1 = 0x9E3779B9, the replacement value reached without any wrapping.
    first.startedNotes = 1;

    const auto voice = wrapped.start();
    EXPECT_NE (voice.rng, 0u);
    EXPECT_EQ (voice.rng, first.start().rng);
}

TEST (Voice, AnEndedVoiceReturnsExactZerosForever)
{
    for (auto type : allTypes)
    {
        auto voice = Note().type (type).start();
        render (voice, samplesIn (0.3));
        voice.released = true;
        const auto tail = render (voice, samplesIn (1.5));

        EXPECT_FALSE (voice.active);
        const auto silent = silentFrom (tail);
        // A negative result has to stop the test here, since it would pass the upper bound that
        // follows.
        ASSERT_GE (silent, 0);
        EXPECT_LT (silent, samplesIn (1.0));

        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ (voice.nextSample(), 0.0f);
    }

    // A voice that was never started must be silent too.
    tuut::Voice idle;
    EXPECT_EQ (idle.nextSample(), 0.0f);
}

TEST (Voice, UnknownTypesSoundAsTrumpet)
{
    const auto trumpet = play (Note().type (tuut::Type::trumpet), 1.0);

    // -1 and 4 lie directly on either side of the known values 0 to 3.
    for (auto value : { -1, 4, 7, 1000 })
        EXPECT_TRUE (identical (play (Note().type (static_cast<tuut::Type> (value)), 1.0), trumpet)) << value;

    // Shows that the type does change the sound, without which the comparisons above would prove
    // nothing.
    EXPECT_FALSE (identical (play (Note().type (tuut::Type::rattler), 1.0), trumpet));
}

TEST (Voice, VelocityIsClampedToTheUnitRange)
{
    auto loud = Note();
    loud.velocity = 1.0f;
    auto louder = loud;
    louder.velocity = 1.7f;
    EXPECT_TRUE (identical (play (loud, 0.5), play (louder, 0.5)));

    auto silent = Note();
    silent.velocity = 0.0f;
    auto negative = silent;
    negative.velocity = -0.4f;
    const auto soft = play (silent, 0.5);
    EXPECT_TRUE (identical (soft, play (negative, 0.5)));
    EXPECT_GT (rms (soft, 0.1, 0.5), 0.01); // velocity 0 is soft, not silent
}

TEST (Voice, OneShotNotesEndAfterTheirLengthClampedTo0_2To8Seconds)
{
    struct Case
    {
        float length;
        float sameAs;
    };

    // 10 s hold even the longest case to its end: 8 s of length and about 0.92 s of fade.
    for (const auto c : { Case{ 12.0f, 8.0f }, Case{ 0.05f, 0.2f }, Case{ -3.0f, 0.2f } })
        EXPECT_TRUE (identical (play (oneShot (c.length), 10.0), play (oneShot (c.sameAs), 10.0)))
            << c.length;

    // Automatic release with a 0.1 s time constant: about 0.92 s to fall by 80 dB.
    for (const auto length : { 0.2f, 1.0f, 8.0f })
    {
        const auto out = play (oneShot (length), 10.0);
        const auto end = static_cast<double> (silentFrom (out)) / kSampleRate;
        EXPECT_NEAR (end, length + 0.92, 0.03) << length;
    }
}

TEST (Voice, HoldNotesReleaseAtTheirLengthUnlessEndless)
{
    Note finite;
    finite.inputs.params.length = 1.0f;
    const auto out = play (finite, 3.0);
    EXPECT_NEAR (static_cast<double> (silentFrom (out)) / kSampleRate, 1.92, 0.03);

    // 7.99 is the lowest length that counts as endless, so the threshold itself is included.
    for (const auto length : { 7.99f, 8.0f, 20.0f })
    {
        Note endless;
        endless.inputs.params.length = length;
        auto voice = endless.start();
        const auto early = render (voice, samplesIn (1.0));
        // Moves on to second 19, far beyond the 8 s limit, so that the late window covers seconds
        // 19 to 20.
        render (voice, samplesIn (18.0));
        const auto late = render (voice, samplesIn (1.0));

        EXPECT_TRUE (voice.active) << length;
        EXPECT_GT (rms (late, 0.0, 1.0), 0.5 * rms (early, 0.2, 1.0)) << length;
        // The pressure fade levels off at 0.85 instead of falling to 0.7.
        EXPECT_NEAR (voice.fadeGain, 0.7f + 0.3f * 0.85f, 0.002f) << length;
    }

    // Just below the endless threshold the note ends and fades to 0.7 on its way.
    Note almost;
    almost.inputs.params.length = 7.98f;
    auto voice = almost.start();
    // Stops just before the release at 7.98 s, when the fade is nearly complete. The 2 s rendered
    // afterwards reach 9.9 s, past the end at about 7.98 + 0.92 = 8.9 s.
    render (voice, samplesIn (7.9));
    EXPECT_NEAR (voice.fadeGain, 0.7f + 0.3f * 0.7f, 0.01f);
    render (voice, samplesIn (2.0));
    EXPECT_FALSE (voice.active);
}

TEST (Voice, KeyReleaseFollowsTheReleaseTimeButAnAutomaticOneNeverLastsUnder0_1Seconds)
{
    struct Case
    {
        float release;
        double keyEnd;  // seconds from key release to silence: ln (10^4) * max (release / 3, 5 ms)
        double autoEnd; // the same for the end of the length: ln (10^4) * max (release / 3, 0.1 s)
    };

    // ln (10^4) is about 9.21. A release of 0.01 gives 3.3 ms, raised to 5 ms for the key (0.046
    // s) and to 0.1 s for the automatic end (0.921 s). A release of 1.5 gives 0.5 s, above both
    // floors, so both ends take 4.6 s.
    for (const auto c : { Case{ 0.01f, 0.046, 0.921 }, Case{ 0.15f, 0.46, 0.921 }, Case{ 1.5f, 4.6, 4.6 } })
    {
        Note held;
        held.inputs.params.release = c.release;
        const auto keyed = play (held, 8.0, 0.5);
        EXPECT_NEAR (static_cast<double> (silentFrom (keyed)) / kSampleRate - 0.5, c.keyEnd,
                     0.01 + 0.01 * c.keyEnd)
            << c.release;

        // The length equals the key release time used above, so both fades are measured from 0.5
        // s.
        const auto automatic = play (oneShot (0.5f, c.release), 8.0);
        EXPECT_NEAR (static_cast<double> (silentFrom (automatic)) / kSampleRate - 0.5, c.autoEnd,
                     0.01 + 0.01 * c.autoEnd)
            << c.release;
    }
}

TEST (Voice, OneShotIgnoresTheLengthThresholdForEndlessNotes)
{
    // The same length would sound without end as a hold note; as a one-shot it must be silent at
    // about 8.91 s.
    const auto out = play (oneShot (7.99f), 10.0);
    EXPECT_NEAR (static_cast<double> (silentFrom (out)) / kSampleRate, 7.99 + 0.92, 0.03);
}
