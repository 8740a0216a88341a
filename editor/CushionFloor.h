#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The part of the cushion bench that never moves: the panel, the tiled floor with its joints and
// gold edge, the frame, and each cushion's name and note range on the floor. It lies under the
// bench's cushions, in the canvas's backdrop, which does not repaint while they move.
class CushionFloor : public juce::Component
{
public:
    static constexpr float floorHeight = 38.0f;

    CushionFloor();

    void paint (juce::Graphics&) override;

private:
    void paintPanel (juce::Graphics&) const;
    void paintFloor (juce::Graphics&) const;
    void paintLabels (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CushionFloor)
};
