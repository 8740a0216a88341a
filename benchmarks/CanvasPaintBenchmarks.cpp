#include "PaintBenchmark.h"

#include <editor/TuutomatEditor.h>

#include <benchmark/benchmark.h>

namespace
{
    // One paint of the editor's canvas (background, stripe, badge, wordmark, title, tagline)
    // into a software image, at the design size times the given scale.
    void canvasPaint (benchmark::State& state)
    {
        TuutomatEditor::Content content;
        content.setSize (980, 680);
        paintRepeatedly (state, content);
    }
}

BENCHMARK (canvasPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
