#include "PaintBenchmark.h"

#include <editor/CushionBench.h>

#include <benchmark/benchmark.h>

namespace
{
    // One paint of the 948 x 226 cushion bench with all seven cushions pressed (faces, puffs and
    // speech bubbles showing) into a software image, at the given scale.
    void benchPaint (benchmark::State& state)
    {
        juce::MidiKeyboardState keyboardState;
        std::atomic<float> type { 1.0f };
        CushionBench bench (keyboardState, &type);
        bench.stopTimer();
        bench.setSize (948, 226);

        for (int note = 30; note < 108; note += 12)
            keyboardState.noteOn (1, note, 1.0f);

        for (int tick = 0; tick < 20; ++tick)
            bench.timerCallback();

        paintRepeatedly (state, bench);
    }

    // What an idle bench costs per timer tick: no cushion moves, so no repaint is asked for.
    void benchIdleTick (benchmark::State& state)
    {
        juce::MidiKeyboardState keyboardState;
        std::atomic<float> type { 0.0f };
        CushionBench bench (keyboardState, &type);
        bench.stopTimer();
        bench.setSize (948, 226);
        bench.timerCallback();

        for (auto _ : state)
            bench.timerCallback();
    }
}

BENCHMARK (benchPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (benchIdleTick)->Unit (benchmark::kNanosecond);
