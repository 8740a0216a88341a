#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// juce::Reverb with the very same results, sample for sample, at a fifth of its cost. The block
// runs in segments in which no delay line wraps; within a segment each filter works on four
// samples at a time, the combs of a channel four side by side. The interface is juce::Reverb's,
// with its parameters.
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
    static constexpr int lanes = 4;
    static constexpr int maxSegment = 64;

    struct DelayLine
    {
        // size values, then lanes - 1 zeros, so that a vector can be read from any index
        juce::HeapBlock<float> buffer;
        int size = 0;
        int index = 0;

        void setSize (int newSize);
        void clear() noexcept { buffer.clear ((size_t) (size + lanes - 1)); }
        float* now() const noexcept { return buffer + index; }
        void advance (int numSamples) noexcept { index = index + numSamples == size ? 0 : index + numSamples; }
    };

    struct Channel
    {
        DelayLine combs[numCombs];
        DelayLine allPasses[numAllPasses];
        alignas (16) float combLowPass[numCombs] = {};
        alignas (16) float output[maxSegment] = {}; // of the segment, from the combs through the all-passes

        void clear() noexcept;
        void processAllPasses (int length) noexcept;
        int untilWrap() const noexcept;
        void advance (int length) noexcept;
    };

    // The segment's input and its values of the smoothed parameters, one per sample
    struct Segment
    {
        alignas (16) float input[maxSegment] = {};
        alignas (16) float damp[maxSegment] = {};
        alignas (16) float feedback[maxSegment] = {};
        alignas (16) float dry[maxSegment] = {};
        alignas (16) float wet1[maxSegment] = {};
        alignas (16) float wet2[maxSegment] = {};
    };

    template <int numChannels>
    void process (float* const* samples, int numSamples) noexcept;
    template <int numChannels>
    void processWithAvx (float* const* samples, int numSamples) noexcept;
    template <int numChannels>
    void processCombs (int length) noexcept;

    Channel channels[2];
    Segment segment;
    float gain = 0.0f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE (CabinReverb)
};
