#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// juce::Reverb with the very same results, sample for sample: its eight comb filters of a channel
// run side by side in vectors, and its delay lines wrap without a division. The interface is
// juce::Reverb's, with its parameters.
class CabinReverb
{
public:
    CabinReverb();

    void setParameters (const juce::Reverb::Parameters& newParameters);
    void setSampleRate (double sampleRate);
    void reset();

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    struct DelayLine
    {
        juce::HeapBlock<float> buffer;
        int size = 0;
        int index = 0;

        void setSize (int newSize);
        void clear() noexcept { buffer.clear ((size_t) size); }
    };

    // The combs of one channel: their delay lines and their low-pass states, lane by lane
    struct Combs
    {
        DelayLine lines[numCombs];
        alignas (16) float last[numCombs] = {};

        float process (float input, float damp, float feedback) noexcept;
        void clear() noexcept;
    };

    static float processAllPass (DelayLine& line, float input) noexcept;
    float processAllPasses (int channel, float input) noexcept;

    Combs combs[2];
    DelayLine allPasses[2][numAllPasses];
    float gain = 0.0f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (CabinReverb)
};
