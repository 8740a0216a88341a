#include <editor/TuutomatEditor.h>

#include <benchmark/benchmark.h>

namespace
{
    // One paint of the editor's canvas (background, stripe, badge, wordmark, title, tagline)
    // into a software image, at the design size times the given scale.
    void canvasPaint (benchmark::State& state)
    {
        const auto scale = (float) state.range (0);
        TuutomatEditor::Content content;
        content.setSize (980, 680);

        juce::Image image (juce::Image::ARGB, juce::roundToInt (980 * scale), juce::roundToInt (680 * scale),
                           true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));

        for (auto _ : state)
        {
            content.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (490, 340));
        }
    }
}

BENCHMARK (canvasPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
