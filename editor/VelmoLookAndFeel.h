#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's drawing style: a dark navy palette with a yellow-to-orange value arc on the knobs.
class VelmoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VelmoLookAndFeel();
    ~VelmoLookAndFeel() override = default;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // A value box that a click or drag leaves without focus; its text editor takes it for typing.
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoLookAndFeel)
};
