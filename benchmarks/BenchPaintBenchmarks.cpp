#include "PaintBenchmark.h"

#include <editor/CushionBench.h>
#include <editor/TuutomatEditor.h>
#include <processor/TuutomatProcessor.h>

#include <benchmark/benchmark.h>

namespace
{
    // Holds one note in each cushion's octave, so that faces, puffs and speech bubbles show.
    void pressAllCushions (juce::MidiKeyboardState& keyboardState, CushionBench& bench)
    {
        for (int note = 30; note < 108; note += 12)
            keyboardState.noteOn (1, note, 1.0f);

        for (int tick = 0; tick < 20; ++tick)
            bench.timerCallback();
    }

    // The 948 x 226 bench outside the editor, its ticks driven by the benchmark.
    struct LoneBench
    {
        LoneBench()
        {
            bench.stopTimer();
            bench.setSize (948, 226);
        }

        juce::MidiKeyboardState keyboardState;
        std::atomic<float> type { 1.0f };
        CushionBench bench { keyboardState, &type };
    };

    // One paint of the bench alone, all seven cushions pressed, at the given scale.
    void benchPaint (benchmark::State& state)
    {
        LoneBench lone;
        pressAllCushions (lone.keyboardState, lone.bench);
        paintRepeatedly (state, lone.bench);
    }

    // One frame of the bench in the editor, all seven cushions pressed: everything the window
    // paints for a repaint of the bench's bounds, the canvas's backdrop under it included.
    void benchFrame (benchmark::State& state)
    {
        TuutomatProcessor processor;
        TuutomatEditor editor (processor);
        CushionBench* found = nullptr;

        for (auto* child : editor.getChildComponent (0)->getChildren())
            if (auto* b = dynamic_cast<CushionBench*> (child))
                found = b;

        auto& bench = *found;
        bench.stopTimer();
        pressAllCushions (processor.keyboardState, bench);
        paintRepeatedly (state, editor, editor.getLocalArea (&bench, bench.getLocalBounds()));
    }

    // What an idle bench costs per timer tick: no cushion moves, so no repaint is asked for.
    void benchIdleTick (benchmark::State& state)
    {
        LoneBench lone;
        lone.bench.timerCallback();

        for (auto _ : state)
            lone.bench.timerCallback();
    }
}

BENCHMARK (benchPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (benchFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (benchIdleTick)->Unit (benchmark::kNanosecond);
