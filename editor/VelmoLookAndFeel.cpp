/*
 * Gives the editor's controls their colours and fonts and draws its rotary knobs. The constructor
 * fills the colour table once; the framework calls the other methods when it lays out or paints a
 * control. For a slider, getSliderLayout() splits the area into dial and value box,
 * createSliderTextBox() supplies the box, and drawRotarySlider() paints within the dial's part.
 */
#include <editor/VelmoLookAndFeel.h>

#include <editor/Font.h>

VelmoLookAndFeel::VelmoLookAndFeel()
{
    // These are defaults: a colour set on a component itself wins, as with the editor's mode
    // description.
    setColour (juce::Slider::textBoxTextColourId,            juce::Colour (0xffcfe3ff));
    // The first two hex digits are the opacity, so zero leaves the box at rest without outline or
    // background.
    setColour (juce::Slider::textBoxOutlineColourId,         juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId,      juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId,       juce::Colour (0x662aa7ff));
    setColour (juce::Label::textColourId,                    juce::Colour (0xff8fd0ff));
    setColour (juce::Label::textWhenEditingColourId,         juce::Colour (0xffffffff));
    setColour (juce::TextEditor::focusedOutlineColourId,     juce::Colour (0xff2aa7ff));
    setColour (juce::TextEditor::backgroundColourId,         juce::Colour (0xff061430));
    setColour (juce::CaretComponent::caretColourId,          juce::Colour (0xffffffff));
    setColour (juce::TextButton::buttonColourId,             juce::Colour (0x14ffffff));
    setColour (juce::TextButton::buttonOnColourId,           juce::Colour (0xff2aa7ff));
    setColour (juce::TextButton::textColourOffId,            juce::Colour (0xffcfe3ff));
    setColour (juce::TextButton::textColourOnId,             juce::Colour (0xffffffff));
    setColour (juce::ComboBox::outlineColourId,              juce::Colour (0xff2f5f9e));
    setColour (juce::TooltipWindow::backgroundColourId,      juce::Colour (0xff061430));
    setColour (juce::TooltipWindow::textColourId,            juce::Colour (0xffcfe3ff));
    setColour (juce::TooltipWindow::outlineColourId,         juce::Colour (0xff2f5f9e));
}

juce::Font VelmoLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return velmo::font (14.0f, juce::Font::bold);
}

juce::Font VelmoLookAndFeel::getLabelFont (juce::Label&)
{
    return velmo::font (12.5f, juce::Font::plain);
}

void VelmoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    constexpr float lineWidth = 5.0f;

    // For the editor's sliders the dial is 78 by 86. That gives an area of 72 by 80, a radius of
    // 36 and an arc radius of 33.5, so the line of 5 covers 31 to 36 and stays inside the area.
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto arcRadius = radius - lineWidth / 2.0f;
    // Position 0.5 between the editor's 1.25 pi and 2.75 pi gives 2 pi, which points straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (0xff1d3b66));
    g.strokePath (track, stroke);

    // isEnabled() also answers for the parents, so a knob in a disabled panel shows no value either.
    if (slider.isEnabled() && sliderPos > 0.001f)
    {
        // The arc is left out near zero because its rounded ends would still show as a dot as wide
        // as the line.
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        // The gradient is fixed to the dial, not to the arc's length, so a given place on the ring
        // keeps its colour as the value changes.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffcf3f), cx - radius, cy + radius,
                                                 juce::Colour (0xffff7a2a), cx + radius, cy - radius, false));
        g.strokePath (valueArc, stroke);
    }

    // Leaves a gap of 4 inside the ring: with a radius of 36 the knob's is 27.
    const auto knobRadius = radius - lineWidth - 4.0f;
    const auto knob = juce::Rectangle<float> (cx - knobRadius, cy - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff415f8b), cx, cy - knobRadius,
                                             juce::Colour (0xff061430), cx, cy + knobRadius, false));
    g.fillEllipse (knob);

    g.setColour (juce::Colour (slider.isMouseOverOrDragging() ? 0xff2aa7ff : 0xff2f5f9e));
    g.drawEllipse (knob, 1.0f);

    juce::Path pointer;
    // Built pointing up around the origin, so that the transform can turn it about the knob's
    // centre first and move it into place afterwards.
    pointer.addRoundedRectangle (-1.5f, 3.0f - knobRadius, 3.0f, 0.55f * knobRadius, 1.5f, 1.5f, true, true, true, true);
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Slider::SliderLayout VelmoLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    // A slider of 78 by 106 gets a dial of 78 by 86 above a box of 78 by 20. One lower than 20
    // gives all its height to the box, so the dial's height never turns negative.
    const auto t = juce::jmin (20, h);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, w, h - t };
    layout.textBoxBounds = { 0, h - t, w, t };
    return layout;
}

juce::Label* VelmoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    box->setMouseClickGrabsKeyboardFocus (false);
    return box;
}
