/*
 * Measures what one engine voice costs to render, for the sound types 0 to 3 in turn. An iteration
 * restarts the voice and pulls two seconds of it through VoicesInGroups, block by block. The
 * sample total then turns the run time into a cost per voice-sample.
 */
#include "VoicesInGroups.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

// One held two-second note at 48 kHz, rendered as the synthesiser renders it, reported as time
// per voice-sample.
void voiceNote (benchmark::State& state)
{
    constexpr float sampleRate = 48000.0f;
    constexpr int samples = 2 * 48000;
    const char* const typeNames[] = { "trumpet", "rattler", "creeper", "wet" };

    tuut::VoiceInputs inputs;
    inputs.params.type = static_cast<tuut::Type> (state.range (0));
    inputs.params.length = tuut::kEndlessLength;
    state.SetLabel (typeNames[state.range (0)]);

    std::vector<tuut::Voice> voices (1);
    VoicesInGroups rendering (voices);
    float block[tuut::VoiceGroup::maxSamples];

    for (auto _ : state)
    {
        voices[0].start (inputs, 48, 0.8f, 0.0f, sampleRate, 1);
        auto sum = 0.0f;

        for (int done = 0; done < samples; done += tuut::VoiceGroup::maxSamples)
        {
            // render adds to what the block already holds, so the block before would pile up
            // without this.
            std::fill (std::begin (block), std::end (block), 0.0f);
            rendering.render (block, tuut::VoiceGroup::maxSamples);
            sum += block[0];
        }

        benchmark::DoNotOptimize (sum);
    }

    const auto voiceSamples = static_cast<double> (state.iterations()) * samples;
    state.SetItemsProcessed (static_cast<std::int64_t> (voiceSamples));
    // Inverting the rate turns voice-samples per second into seconds per voice-sample.
    state.counters["per_voice_sample"] =
        benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK (voiceNote)->ArgName ("type")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
