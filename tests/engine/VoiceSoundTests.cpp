#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sound;

namespace
{

constexpr tuut::Type allTypes[] = { tuut::Type::trumpet, tuut::Type::rattler, tuut::Type::creeper,
                                    tuut::Type::wet };

struct Character
{
    double pitchError; // semitones from the note
    double clarity;    // periodicity strength
    double rattle;     // level roughness over windows of two periods
    double brightness;
    int bubbles; // bubbles started in five seconds
};

Character measure (tuut::Type type, int noteNumber)
{
    Note note;
    note.type (type);
    note.note = noteNumber;
    note.inputs.params.length = tuut::kEndlessLength;
    auto voice = note.start();
    const auto take = playCountingBubbles (voice, samplesIn (5.0));
    const auto& out = take.samples;

    const auto f = noteFrequency (noteNumber);
    const auto p = periodicity (out, 0.5, 0.5, f * 0.8, f * 1.25);
    return { semitones (p.frequency, f), p.strength, levelRoughness (out, 0.3, 4.8, 2.0 / f),
             brightness (out, 0.3, 4.8), take.bubbles };
}

// Pitch in semitones from the note, in windows of 20 ms every 5 ms.
std::vector<double> pitchTrack (const std::vector<float>& out, int noteNumber, double from, double to)
{
    const auto f = noteFrequency (noteNumber);
    std::vector<double> track;

    for (auto t = from; t < to; t += 0.005)
        track.push_back (semitones (periodicity (out, t, 0.02, f * 0.8, f * 1.25).frequency, f));

    return track;
}

} // namespace

TEST (VoiceSound, EachTypeHasItsCharacter)
{
    for (const auto noteNumber : { 48, 60 })
    {
        Character c[4];

        for (auto type : allTypes)
        {
            c[static_cast<int> (type)] = measure (type, noteNumber);
            EXPECT_NEAR (c[static_cast<int> (type)].pitchError, 0.0, 0.15) << static_cast<int> (type);
        }

        const auto& trumpet = c[0];
        const auto& rattler = c[1];
        const auto& creeper = c[2];
        const auto& wet = c[3];

        // The trumpet is a clear tone; the creeper, all breath and whistle, is the noisiest and brightest.
        EXPECT_GT (trumpet.clarity, 0.99);
        EXPECT_LT (creeper.clarity, trumpet.clarity - 0.02);
        EXPECT_GT (creeper.brightness, 3.0 * trumpet.brightness);

        // The rattler chops the level most.
        EXPECT_GT (rattler.rattle, 2.0 * trumpet.rattle);
        EXPECT_GT (rattler.rattle, creeper.rattle);
        EXPECT_GT (rattler.rattle, wet.rattle);

        // The wet type makes far more bubbles, the creeper fewest.
        EXPECT_GT (wet.bubbles, 2 * trumpet.bubbles);
        EXPECT_LT (creeper.bubbles, trumpet.bubbles);
    }
}

TEST (VoiceSound, TheOnsetStartsFlatAndRises)
{
    for (const auto pressure : { 0.0f, 1.0f })
    {
        Note note;
        note.note = 60;
        note.velocity = 1.0f;
        note.inputs.params.pressure = pressure;
        note.inputs.params.flutter = 0.0f;
        const auto out = play (note, 0.6);

        // 3 * pressure + 0.5 semitones flat at the start, decaying with 50 ms; here at about 20 ms.
        const auto early = pitchTrack (out, 60, 0.01, 0.015).front();
        EXPECT_NEAR (early, -(3.0 * pressure + 0.5) * std::exp (-0.02 / 0.05), 0.1 + 0.1 * pressure)
            << pressure;
        EXPECT_NEAR (pitchTrack (out, 60, 0.5, 0.505).front(), 0.0, 0.03);
    }
}

TEST (VoiceSound, TheModWheelAddsVibratoOf0_9SemitonesAt5_5Hz)
{
    for (const auto wheel : { 0.0f, 1.0f })
    {
        Note note;
        note.note = 60;
        note.inputs.params.flutter = 0.0f;
        note.inputs.params.length = tuut::kEndlessLength;
        note.inputs.modWheel = wheel;
        const auto track = pitchTrack (play (note, 2.5), 60, 0.5, 2.4);

        const auto [low, high] = std::minmax_element (track.begin(), track.end());
        EXPECT_NEAR (*high, 0.9 * wheel, 0.06) << wheel;
        EXPECT_NEAR (*low, -0.9 * wheel, 0.06) << wheel;

        if (wheel > 0.0f)
        {
            std::vector<double> upwardCrossings; // seconds from the start of the track

            for (std::size_t i = 1; i < track.size(); ++i)
                if (track[i - 1] < 0.0 && track[i] >= 0.0)
                    upwardCrossings.push_back (0.005 * static_cast<double> (i));

            ASSERT_GE (upwardCrossings.size(), 8u);
            const auto cycles = static_cast<double> (upwardCrossings.size() - 1);
            EXPECT_NEAR (cycles / (upwardCrossings.back() - upwardCrossings.front()), 5.5, 0.1);
        }
    }
}

TEST (VoiceSound, WithoutFlutterThePitchAndLevelHoldStillAlsoInTheRelease)
{
    Note still;
    still.note = 48;
    still.inputs.params.flutter = 0.0f;
    still.inputs.params.release = 2.0f;
    still.inputs.params.sag = 0.0f;
    still.inputs.params.length = tuut::kEndlessLength;

    auto fluttering = still;
    fluttering.inputs.params.flutter = 1.0f;

    const auto period = 1.0 / noteFrequency (48);
    const auto stillOut = play (still, 2.0, 1.0);
    const auto flutterOut = play (fluttering, 2.0, 1.0);

    const auto spread = [] (const std::vector<double>& track)
    {
        const auto [low, high] = std::minmax_element (track.begin(), track.end());
        return *high - *low;
    };

    EXPECT_LT (spread (pitchTrack (stillOut, 48, 0.4, 0.95)), 0.05);
    EXPECT_GT (spread (pitchTrack (flutterOut, 48, 0.4, 0.95)), 0.15);

    const auto sustainRattle = levelRoughness (flutterOut, 0.4, 0.95, period);
    EXPECT_LT (levelRoughness (stillOut, 0.4, 0.95, period), 0.01);
    EXPECT_GT (sustainRattle, 0.04);

    // In the release the rattle deepens, unless there is no flutter at all.
    EXPECT_LT (levelRoughness (stillOut, 1.1, 1.6, period), 0.01);
    EXPECT_GT (levelRoughness (flutterOut, 1.1, 1.6, period), 1.5 * sustainRattle);
}

TEST (VoiceSound, WithoutWetnessThereAreNoBubblesAndNoSplash)
{
    Note note;
    note.type (tuut::Type::wet);
    note.inputs.params.wetness = 0.0f;
    note.inputs.params.pressure = 1.0f;
    note.inputs.params.length = tuut::kEndlessLength;
    auto voice = note.start();

    for (int i = 0; i < samplesIn (5.0); ++i)
    {
        voice.nextSample();

        for (const auto& bubble : voice.bubbles)
            ASSERT_EQ (bubble.amplitude, 0.0f);
    }

    EXPECT_EQ (voice.splashLevel, 0.0f);
    EXPECT_EQ (voice.bubbleChance, 0.0f);
}

TEST (VoiceSound, ThePitchSagsInTheRelease)
{
    for (const auto sag : { 0.0f, 1.0f })
    {
        Note note;
        note.note = 60;
        note.inputs.params.flutter = 0.0f;
        note.inputs.params.sag = sag;
        note.inputs.params.release = 1.5f;
        const auto out = play (note, 1.2, 0.5);

        // 0.5 s into a release with a 0.5 s time constant, r = 1 - e^-1: 14 r^1.5 semitones down.
        const auto r = 1.0 - std::exp (-1.0);
        const auto expected = -14.0 * sag * r * std::sqrt (r);
        const auto f = noteFrequency (60 + expected);
        const auto late =
            semitones (periodicity (out, 0.99, 0.02, f * 0.8, f * 1.25).frequency, noteFrequency (60));
        EXPECT_NEAR (late, expected, 0.1 + 0.1 * sag) << sag;
    }
}

TEST (VoiceSound, FrequenciesOutsideTheUsableRangeAreClamped)
{
    // At 8 kHz notes 120 and 127 lie far above 0.45 * 8000 Hz: both play the highest puff rate,
    // their resonators sit at the same limit, and the output stays finite.
    for (const auto noteNumber : { 120, 127 })
    {
        Note high;
        high.note = noteNumber;
        high.sampleRate = 8000.0f;
        auto voice = high.start();
        const auto out = render (voice, 8000);

        EXPECT_EQ (voice.targetIncrement, 0.45f);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(),
                                  [] (float s) { return std::isfinite (s) && std::abs (s) < 4.0f; }));

        Note reference = high;
        reference.note = 110;
        auto limit = reference.start();
        render (limit, 8000);
        EXPECT_EQ (voice.fundamental.a1, limit.fundamental.a1);
        EXPECT_EQ (voice.whistle.a3, limit.whistle.a3);
    }

    // Fundamentals below 10 Hz are raised to 10 Hz: notes 0 and 3 share their resonator, note 12 does not.
    const auto settledFundamental = [] (int noteNumber)
    {
        Note low;
        low.note = noteNumber;
        low.inputs.params.flutter = 0.0f;
        auto voice = low.start();
        render (voice, samplesIn (1.0));
        return voice.fundamental;
    };

    EXPECT_EQ (settledFundamental (0).a1, settledFundamental (3).a1);
    EXPECT_EQ (settledFundamental (0).a2, settledFundamental (3).a2);
    EXPECT_NE (settledFundamental (0).a1, settledFundamental (12).a1);
}
