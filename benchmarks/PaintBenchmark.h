#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Times paints of a component into a software image at its size times the benchmark's argument,
// the scale, as a window paints it: everything, or only the given area of the component (rounded
// out to whole pixels), as when a child asks for a repaint of its own bounds.
inline void paintRepeatedly (benchmark::State& state, juce::Component& component, juce::Rectangle<int> area = {})
{
    const auto scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true, juce::SoftwareImageType());
    const auto pixels = area.isEmpty() ? image.getBounds() : (area.toFloat() * scale).getSmallestIntegerContainer();

    const auto paint = [&]
    {
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, pixels);
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
    };

    paint();   // buffered components fill their images

    for (auto _ : state)
    {
        paint();
        benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }
}
