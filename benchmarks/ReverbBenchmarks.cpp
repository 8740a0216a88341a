// The cabin reverb against juce::Reverb, whose results it gives, on noise in stereo blocks of 256 at
// 48 kHz with the processor's settings, reported per stereo sample.
#include <processor/CabinReverb.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 256;

template <typename Reverb>
void stereoReverb (benchmark::State& state)
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.3f;
    parameters.damping = 0.25f;
    parameters.wetLevel = 0.105f;
    parameters.dryLevel = 0.9475f;
    parameters.width = 0.7f;

    Reverb reverb;
    reverb.setSampleRate (48000.0);
    reverb.setParameters (parameters);

    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);

    // The same noise in every block (copying it costs a hundredth of the reverb)
    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

} // namespace

BENCHMARK_TEMPLATE (stereoReverb, juce::Reverb);
BENCHMARK_TEMPLATE (stereoReverb, CabinReverb);
