#include <engine/VoiceGroup.h>
#include <engine/VoiceSteps.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// Voices as different as the settings allow: every type (and an unknown one), low to high notes,
// soft to loud, bent, with vibrato, held and one-shot, some ending by their length. The first
// voice gets the settings of voice number firstSetting.
std::vector<tuut::Voice> startedVoices (int numVoices, float sampleRate, int firstSetting)
{
    std::vector<tuut::Voice> voices ((size_t) numVoices);

    for (int voice = 0; voice < numVoices; ++voice)
    {
        const auto i = voice + firstSetting;
        tuut::VoiceInputs inputs;
        inputs.params.type = static_cast<tuut::Type> (i == 6 ? 7 : i % 4);
        inputs.params.wetness = 1.0f - 0.1f * (float) i;
        inputs.params.flutter = 0.2f + 0.1f * (float) i;
        inputs.params.oneShot = i % 3 == 0;
        inputs.params.length = i % 3 == 0 ? 0.25f : 8.0f;
        inputs.params.release = 0.01f + 0.02f * (float) i;
        inputs.params.cheeks = -0.8f + 0.25f * (float) i;
        inputs.modWheel = i % 2 == 0 ? 0.0f : 0.6f;
        voices[(size_t) voice].start (inputs, 24 + 11 * i, 0.3f + 0.1f * (float) i, i % 4 == 1 ? -1.5f : 0.0f, sampleRate,
                                  (std::uint32_t) i + 1);
    }

    return voices;
}

struct GroupCase
{
    int numVoices;
    float sampleRate;
    int firstSetting;
};

} // namespace

// Renders the same voices one by one with nextSample and together in a group, in blocks of
// changing sizes, with key releases and setting changes between blocks, and compares every bit.
TEST (VoiceGroup, GivesTheBitsOfEachVoiceRenderedAlone)
{
    // A voice alone renders a control period at a time, in stages of its own
    const GroupCase cases[] = { { 1, 48000.0f, 0 }, { 1, 44100.0f, 1 }, { 1, 22050.0f, 2 }, { 1, 96000.0f, 3 },
                                { 2, 48000.0f, 4 }, { 3, 44100.0f, 0 }, { 4, 8000.0f, 0 },  { 5, 96000.0f, 0 },
                                { 6, 32000.0f, 0 }, { 7, 44100.0f, 0 }, { 8, 48000.0f, 0 }, { 8, 192000.0f, 0 } };
    const int blockSizes[] = { 1, 7, 16, 33, 256, 100, 255, 2 };
    int ended = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.numVoices << " voices from setting " << c.firstSetting << " at "
                                         << c.sampleRate << " Hz");
        auto alone = startedVoices (c.numVoices, c.sampleRate, c.firstSetting);
        auto grouped = alone;
        tuut::VoiceGroup group;
        const auto totalSamples = static_cast<int> (1.3f * c.sampleRate);

        for (int block = 0, done = 0; done < totalSamples; ++block)
        {
            const auto numSamples = blockSizes[block % 8];

            for (int i = 0; i < c.numVoices; ++i)
            {
                for (auto* voice : { &alone[(size_t) i], &grouped[(size_t) i] })
                {
                    if (done > totalSamples / 4 && (i + c.firstSetting) % 2 == 1)
                        voice->released = true;

                    if (done > totalSamples / 3)
                    {
                        voice->params.type = static_cast<tuut::Type> ((i + 1) % 4);
                        voice->params.cheeks = 0.5f;
                    }
                }
            }

            // The sounding voices in groups, as the synthesiser renders them
            std::vector<int> sounding;

            for (int i = 0; i < c.numVoices; ++i)
                if (grouped[(size_t) i].active)
                    sounding.push_back (i);

            for (size_t first = 0; first < sounding.size(); first += tuut::VoiceGroup::maxVoices)
            {
                const auto numLanes = std::min (sounding.size() - first, (size_t) tuut::VoiceGroup::maxVoices);
                tuut::Voice* lanes[tuut::VoiceGroup::maxVoices];

                for (size_t lane = 0; lane < numLanes; ++lane)
                    lanes[lane] = &grouped[(size_t) sounding[first + lane]];

                group.render (lanes, (int) numLanes, numSamples);

                for (size_t lane = 0; lane < numLanes; ++lane)
                {
                    const auto index = sounding[first + lane];
                    auto& voice = alone[(size_t) index];
                    int produced = 0;

                    while (produced < numSamples && voice.active)
                    {
                        const auto expected = voice.nextSample();
                        ASSERT_EQ (bitsOf (group.sample ((int) lane, produced)), bitsOf (expected))
                            << "voice " << index << ", sample " << done + produced;
                        ++produced;
                    }

                    ASSERT_EQ (group.produced ((int) lane), produced) << "voice " << index;
                    ASSERT_EQ (grouped[(size_t) index].active, voice.active);
                    ended += voice.active ? 0 : 1;
                }
            }

            done += numSamples;
        }
    }

    EXPECT_GT (ended, 10);
}

// A voice alone starts a bubble when the generator's state is below a threshold, where the voice
// compares the drawn value with the chance.
TEST (VoiceGroup, BubbleStartsAtTheStatesBelowTheChance)
{
    const float chances[] = { 0.0f, -1.0f, 1e-38f, 2.3e-4f, 0.0052f, 0.3333f, 0.5f, 0.99999994f, 1.0f, 2.0f,
                              std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    std::mt19937 random (7);

    for (const auto chance : chances)
    {
        const auto below = tuut::statesDrawingBelow (chance);
        ASSERT_LE (below, std::uint64_t { 1 } << 32);
        std::vector<std::uint64_t> states { 0, 1, 0xffffffffu, below, below + 1 };

        for (int i = 0; i < 256; ++i)
            states.push_back (below - 128 + (std::uint64_t) i);

        for (int i = 0; i < 10000; ++i)
            states.push_back (random());

        for (const auto state : states)
            if (state <= 0xffffffffu)
                ASSERT_EQ (state < below, chance > tuut::unitOf ((std::uint32_t) state)) << chance << " at " << state;
    }
}
