#include <processor/CabinReverb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Floats are compared by pattern, since == would take -0 for +0 and reject two identical NaNs;
// memcpy reads the bits without breaking the aliasing rules.
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

juce::Reverb::Parameters parameters (float room, float damping, float wet, float dry, float width, float freeze)
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

} // namespace

// Noise bursts in blocks of changing sizes, with new settings (freezing included), a reset and
// a new rate on the way: every output bit as juce::Reverb gives it, in stereo and in mono.
TEST (CabinReverb, GivesJuceReverbsBits)
{
#if ! JUCE_INTEL
    // The framework's reverb adds and subtracts 0.1 against denormals on x86 alone; elsewhere this
    // one keeps doing so, and the recorded output bits hold it to x86's results
    GTEST_SKIP() << "juce::Reverb gives x86's bits on x86 alone";
#endif

    const juce::Reverb::Parameters settings[] = { parameters (0.3f, 0.25f, 0.105f, 0.9475f, 0.7f, 0.0f),
                                                  parameters (0.9f, 0.8f, 0.7f, 0.65f, 0.2f, 0.0f),
                                                  parameters (0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.7f) };

    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        juce::Reverb reference;
        CabinReverb reverb;
        std::uint32_t noise = 12345;
        int block = 0;

        for (const auto rate : { 44100.0, 8000.0, 96000.0 })
        {
            reference.setSampleRate (rate);
            reverb.setSampleRate (rate);

            for (const auto& setting : settings)
            {
                reference.setParameters (setting);
                reverb.setParameters (setting);

                for (int b = 0; b < 12; ++b, ++block)
                {
                    const auto numSamples = 1 + (block * 37) % 700;
                    std::vector<float> expected[2], actual[2];

                    for (int c = 0; c < 2; ++c)
                    {
                        for (int i = 0; i < numSamples; ++i)
                        {
                            noise = noise * 1664525u + 1013904223u;
                            expected[c].push_back (b < 4 ? static_cast<float> (noise) * 0x1p-32f - 0.5f : 0.0f);
                        }

                        actual[c] = expected[c];
                    }

                    if (channels == 2)
                    {
                        reference.processStereo (expected[0].data(), expected[1].data(), numSamples);
                        reverb.processStereo (actual[0].data(), actual[1].data(), numSamples);
                    }
                    else
                    {
                        reference.processMono (expected[0].data(), numSamples);
                        reverb.processMono (actual[0].data(), numSamples);
                    }

                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < numSamples; ++i)
                            ASSERT_EQ (bitsOf (actual[c][(size_t) i]), bitsOf (expected[c][(size_t) i]))
                                << "block " << block << ", channel " << c << ", sample " << i;
                }
            }

            reference.reset();
            reverb.reset();
        }
    }
}

// Below 80 Hz the shortest delay lines would have no length: each keeps one value, and a block
// still ends (juce::Reverb divides by zero there).
TEST (CabinReverb, ProcessesAtARateTooLowForItsDelayLines)
{
    CabinReverb reverb;
    reverb.setSampleRate (10.0);
    std::vector<float> left (100, 0.5f), right (100, -0.25f);
    reverb.processStereo (left.data(), right.data(), 100);
    // Works on the stereo result still in left, so the check below covers both calls.
    reverb.processMono (left.data(), 100);

    for (const auto x : left)
        EXPECT_TRUE (std::isfinite (x));
}
