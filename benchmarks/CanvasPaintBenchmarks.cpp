#include "PaintBenchmark.h"

#include <editor/TuutomatEditor.h>

#include <benchmark/benchmark.h>

namespace
{
    // One paint of the editor's canvas (background, stripe, badge, wordmark, title, tagline and
    // the bench's floor) into a software image, at the design size times the given scale: drawn
    // afresh, as when the window first shows or changes its size, and from the backdrop's image.
    void canvasPaint (benchmark::State& state, bool buffered)
    {
        TuutomatEditor::Content content;
        content.setSize (980, 680);
        content.setBenchBounds ({ 16, 110, 948, 226 });
        content.getChildComponent (0)->setBufferedToImage (buffered);
        paintRepeatedly (state, content);
    }
}

BENCHMARK_CAPTURE (canvasPaint, afresh, false)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (canvasPaint, buffered, true)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
