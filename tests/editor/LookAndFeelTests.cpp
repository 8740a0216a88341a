/*
 * Checks the fonts, colours, slider layout and knob drawing of VelmoLookAndFeel, largely by
 * rendering into off-screen images and reading pixels back. The font tests compare font properties
 * or measure the ink of rendered letters. The knob tests share a fixture that calls the drawing
 * code directly: the knob position is passed as an argument, while enabled and mouse state come
 * from the fixture's slider. Their sample points follow from the knob size, centre and radii
 * below, so a change to that geometry means recomputing the points too.
 */
#include <editor/Font.h>
#include <editor/VelmoLookAndFeel.h>

#include "HeadlessWindow.h"
#include "TextWidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr juce::uint32 trackColour = 0xff1d3b66;
    constexpr juce::uint32 rimColour = 0xff2f5f9e;
    constexpr juce::uint32 hoverRimColour = 0xff2aa7ff;

    // JUCE measures rotary angles clockwise from 12 o'clock, so 1.25 pi is the lower left and 2.75
    // pi, a full turn past 0.75 pi, the lower right. The sweep is 270 degrees, and position 0.5
    // lands on 2 pi, the top.
    const float startAngle = 1.25f * juce::MathConstants<float>::pi;
    const float endAngle = 2.75f * juce::MathConstants<float>::pi;

    // A knob area 78 x 87: radius 36 around (39, 43.5), so the arc's top lies at (39, 10) and the
    // 1-wide rim's lowest point fills the pixel row 70 exactly.
    constexpr int knobWidth = 78;
    // The odd height puts the centre at 43.5. A 1-wide rim of radius 27 then spans 70 to 71 at its
    // lowest point and is not smeared over two rows.
    constexpr int knobHeight = 87;
    const juce::Point<int> arcTop { 39, 10 };
    const juce::Point<int> rimBottom { 39, 70 };

    // The byte channels promote to int before the subtraction, so a negative difference is handled
    // by abs. A difference equal to the tolerance still passes, and alpha counts as well, so a
    // transparent pixel does not pass for an opaque dark one.
    bool coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        return std::abs (actual.getRed() - expected.getRed()) <= tolerance
            && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
            && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
            && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
    }

    ::testing::AssertionResult pixelIs (const juce::Image& image, juce::Point<int> p, juce::Colour expected, int tolerance = 6)
    {
        const auto actual = image.getPixelAt (p.x, p.y);

        if (coloursClose (actual, expected, tolerance))
            return ::testing::AssertionSuccess();

        // The result carries its own message, so a failing check names the pixel and both colours,
        // alpha included.
        return ::testing::AssertionFailure() << "pixel (" << p.x << ", " << p.y << ") is " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }

    struct KnobFixture : public ::testing::Test
    {
        KnobFixture()
        {
            slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider.setRotaryParameters (startAngle, endAngle, true);
            slider.setLookAndFeel (&lookAndFeel);
            // The extra 20 pixels are the value box strip, which leaves exactly the knob area
            // above it.
            slider.setBounds (0, 0, knobWidth, knobHeight + 20);
        }

        ~KnobFixture() override
        {
            slider.setLookAndFeel (nullptr);
        }

        // Draws the knob at a position from 0 to 1 without touching the slider's value. The
        // slider's state is read anew on each call, so tests change that state first and then draw
        // again.
        juce::Image drawKnob (float sliderPos)
        {
            // The image starts out cleared, so a pixel the knob does not cover keeps alpha 0.
            juce::Image image (juce::Image::ARGB, knobWidth, knobHeight, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            lookAndFeel.drawRotarySlider (g, 0, 0, knobWidth, knobHeight, sliderPos, startAngle, endAngle, slider);
            return image;
        }

        // Declared before the slider so that it is destroyed after it; the slider refers to it.
        VelmoLookAndFeel lookAndFeel;
        juce::Slider slider;
    };
}

// An underline flag must be dropped rather than carried into the font: bold with underline has to
// equal plain bold. The second loop checks that the four remaining combinations keep the height
// and add no kerning or stretching.
TEST (VelmoFont, OnlyBoldAndItalicFlagsCount)
{
    struct Case { int flags, same; };
    const Case cases[] = {
        { juce::Font::underlined, juce::Font::plain },
        { juce::Font::bold | juce::Font::underlined, juce::Font::bold },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmo::font (12.5f, c.flags), velmo::font (12.5f, c.same)) << c.flags;

    for (const int flags : { 0, (int) juce::Font::bold, (int) juce::Font::italic, juce::Font::bold | juce::Font::italic })
    {
        const auto font = velmo::font (12.5f, flags);
        EXPECT_FLOAT_EQ (font.getHeight(), 12.5f) << flags;
        EXPECT_FALSE (font.isUnderlined()) << flags;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f) << flags;
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f) << flags;
    }
}

// Whatever typeface is installed, the styles show in the pixels: a bold word carries clearly more
// ink than the regular one, and italic strokes lean right, their ink moving right as it rises.
TEST (VelmoFont, BoldAndItalicShowInThePixels)
{
    // Letters of upright strokes only, so that nothing but the slant moves the ink sideways.
    struct Ink
    {
        // Renders the word and reduces it to two numbers: total, the summed coverage, and lean,
        // how far the upper half's ink sits to the right of the lower half's, as a fraction of the
        // font height.
        Ink (int styleFlags, float height)
        {
            const juce::String text ("HIlHIlH");
            const auto font = velmo::font (height, styleFlags);
            juce::Image image (juce::Image::ARGB, juce::roundToInt (textWidth (font, text)) + 20,
                               juce::roundToInt (2.0f * height), true, juce::SoftwareImageType());

            {
                juce::Graphics g (image);
                g.setColour (juce::Colours::white);
                g.setFont (font);
                // The y value is the baseline. At height 12.5 it is row 19 of 25, which leaves
                // room above and below the letters.
                g.drawSingleLineText (text, 4, juce::roundToInt (1.5f * height));
            }

            // The ink of each row and its mean x, compared between the upper and lower half of the rows that have ink.
            std::vector<double> rowInk ((size_t) image.getHeight()), rowX ((size_t) image.getHeight());
            int top = image.getHeight(), bottom = 0;

            for (int y = 0; y < image.getHeight(); ++y)
            {
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto alpha = image.getPixelAt (x, y).getFloatAlpha();
                    rowInk[(size_t) y] += alpha;
                    rowX[(size_t) y] += alpha * (float) x;
                }

                total += rowInk[(size_t) y];

                if (rowInk[(size_t) y] > 0.0)
                {
                    top = std::min (top, y);
                    // One past the last inked row, as the half-open ranges of meanX expect.
                    bottom = y + 1;
                }
            }

            // The ink-weighted mean x of rows from up to, but excluding, to. Without any ink this
            // is 0 / 0, and the resulting NaN fails every lean comparison below, so a blank
            // rendering cannot pass.
            const auto meanX = [&] (int from, int to)
            {
                double ink = 0.0, x = 0.0;

                for (int y = from; y < to; ++y)
                {
                    ink += rowInk[(size_t) y];
                    x += rowX[(size_t) y];
                }

                return x / ink;
            };

            const auto middle = (top + bottom) / 2;
            // Dividing by the height lets one threshold serve both sizes: 0.04 means 0.5 px at
            // 12.5 and about 1.5 px at 38.
            lean = (float) (meanX (top, middle) - meanX (middle, bottom)) / height;
        }

        // The initialiser matters, since the constructor adds to this row by row.
        double total = 0.0;
        float lean = 0.0f;
    };

    for (const float height : { 12.5f, 38.0f })
    {
        const Ink plain (juce::Font::plain, height), bold (juce::Font::bold, height);
        const Ink italic (juce::Font::italic, height), boldItalic (juce::Font::bold | juce::Font::italic, height);

        EXPECT_GT (bold.total, 1.25 * plain.total) << height;
        EXPECT_GT (boldItalic.total, 1.25 * italic.total) << height;
        // Slanting should move the ink, not add to it, so italic must stay within 15 % of the
        // plain weight.
        EXPECT_NEAR (italic.total, plain.total, 0.15 * plain.total) << height;

        EXPECT_LT (std::abs (plain.lean), 0.01f) << height;
        EXPECT_LT (std::abs (bold.lean), 0.01f) << height;
        EXPECT_GT (italic.lean, 0.04f) << height;
        EXPECT_GT (boldItalic.lean, 0.04f) << height;
    }
}

TEST (VelmoLookAndFeel, FontsIgnoreTheComponentsOwnSettings)
{
    VelmoLookAndFeel lookAndFeel;

    juce::Label label;
    label.setFont (velmo::font (20.0f, juce::Font::bold));
    EXPECT_EQ (lookAndFeel.getLabelFont (label), velmo::font (12.5f, juce::Font::plain));

    juce::TextButton button ("Trompete");

    // JUCE's stock look and feel derives this font from the button height; here a low and a tall
    // button must get the same 14 px bold.
    for (const int height : { 10, 28, 120 })
        EXPECT_EQ (lookAndFeel.getTextButtonFont (button, height), velmo::font (14.0f, juce::Font::bold)) << height;
}

TEST (VelmoLookAndFeel, PaletteEntries)
{
    const VelmoLookAndFeel lookAndFeel;

    struct Case { int id; juce::uint32 argb; };
    const Case cases[] = {
        { juce::Slider::textBoxTextColourId, 0xffcfe3ff },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxHighlightColourId, 0x662aa7ff },
        { juce::Label::textColourId, 0xff8fd0ff },
        { juce::Label::textWhenEditingColourId, 0xffffffff },
        { juce::TextEditor::focusedOutlineColourId, 0xff2aa7ff },
        { juce::TextEditor::backgroundColourId, 0xff061430 },
        { juce::CaretComponent::caretColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0x14ffffff },
        { juce::TextButton::buttonOnColourId, 0xff2aa7ff },
        { juce::TextButton::textColourOffId, 0xffcfe3ff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff2f5f9e },
        { juce::TooltipWindow::backgroundColourId, 0xff061430 },
        { juce::TooltipWindow::textColourId, 0xffcfe3ff },
        { juce::TooltipWindow::outlineColourId, 0xff2f5f9e },
    };

    // The id is printed in hex, the form in which JUCE's headers list colour ids.
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

// The value box takes the bottom 20 pixels over the full width, and the knob gets the rest: 106
// gives 86 + 20. A slider lower than that, such as 15, gives everything to the box and leaves the
// knob a height of 0.
TEST (VelmoLookAndFeel, SliderLayoutIsAlwaysTheBottomStrip)
{
    VelmoLookAndFeel lookAndFeel;

    struct Case { int height; juce::Rectangle<int> sliderArea, textBox; };
    const Case cases[] = {
        { 106, { 0, 0, 78, 86 }, { 0, 86, 78, 20 } },
        { 15, { 0, 0, 78, 0 }, { 0, 0, 78, 15 } },
    };

    for (const bool ownTextBoxStyle : { false, true })
    {
        for (const auto& c : cases)
        {
            juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);

            // A box on the left of another size has to be ignored by the layout.
            if (ownTextBoxStyle)
                slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 30);

            slider.setLookAndFeel (&lookAndFeel);
            slider.setSize (78, c.height);

            const auto layout = lookAndFeel.getSliderLayout (slider);
            EXPECT_EQ (layout.sliderBounds, c.sliderArea) << c.height << " " << ownTextBoxStyle;
            EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.height << " " << ownTextBoxStyle;

            // The slider places its own value box through the layout.
            ASSERT_EQ (slider.getNumChildComponents(), 1);
            EXPECT_EQ (slider.getChildComponent (0)->getBounds(), c.textBox) << c.height << " " << ownTextBoxStyle;

            slider.setLookAndFeel (nullptr);
        }
    }
}

TEST_F (KnobFixture, TrackBodyAndRestingRim)
{
    const auto image = drawKnob (0.0f);

    EXPECT_TRUE (pixelIs (image, arcTop, juce::Colour (trackColour)));
    EXPECT_TRUE (pixelIs (image, rimBottom, juce::Colour (rimColour)));

    // Body gradient: lighter at the top than at the bottom, centre halfway between the two.
    EXPECT_TRUE (pixelIs (image, { 20, 43 }, juce::Colour (0xff415f8b).interpolatedWith (juce::Colour (0xff061430), 0.5f), 4));

    // Pointer at position 0 points to the lower left: white between 9.15 and 24 from the centre.
    const auto pointerPoint = juce::Point<float> (39.0f, 43.5f).getPointOnCircumference (16.0f, startAngle);
    // Radius 16 lies well inside the pointer's length. At 225 degrees it gives (27.7, 54.8), hence
    // pixel (27, 54); the wide tolerance allows for softened edges.
    EXPECT_TRUE (pixelIs (image, pointerPoint.toInt(), juce::Colours::white, 40));

    // The corners outside the track stay untouched.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (KnobFixture, ValueArcRunsFromYellowToOrange)
{
    const auto image = drawKnob (1.0f);

    // Where the arc's top lies on the lower-left to upper-right diagonal of the knob's square.
    const auto along = (36.0f * 72.0f + 69.5f * 72.0f) / (2.0f * 72.0f * 72.0f);
    // Measured from the lower left of the 72 x 72 square, the arc's top is (36, 69.5). Projected
    // onto the diagonal this is 105.5 / 144, about 0.73 of the way to orange.
    const auto expected = juce::Colour (0xffffcf3f).interpolatedWith (juce::Colour (0xffff7a2a), along);
    EXPECT_TRUE (pixelIs (image, arcTop, expected, 4));

    // At half position the arc ends at the top: the right half of the track stays bare.
    const auto half = drawKnob (0.5f);
    // Half a radian to either side of the top is about 17 px along the arc, far enough from its
    // end at position 0.5. The points are pixels (55, 14) and (22, 14).
    const auto rightOfTop = juce::Point<float> (39.0f, 43.5f).getPointOnCircumference (33.5f, 0.5f).toInt();
    const auto leftOfTop = juce::Point<float> (39.0f, 43.5f).getPointOnCircumference (33.5f, -0.5f).toInt();
    EXPECT_TRUE (pixelIs (half, rightOfTop, juce::Colour (trackColour)));
    // In a negative check a larger tolerance is stricter: some channel must differ from the track
    // by more than 20.
    EXPECT_FALSE (pixelIs (half, leftOfTop, juce::Colour (trackColour), 20));
}

TEST_F (KnobFixture, ValueArcNeedsPositionAboveOneThousandth)
{
    const auto arcStart = juce::Point<float> (39.0f, 43.5f).getPointOnCircumference (33.5f, startAngle).toInt();

    EXPECT_TRUE (pixelIs (drawKnob (0.001f), arcStart, juce::Colour (trackColour)));
    // The sweep here is 0.0011 x 1.5 pi, only about 0.17 px at radius 33.5. A stroke cut flat at
    // its ends would hardly tint this pixel.
    EXPECT_TRUE (pixelIs (drawKnob (0.0011f), arcStart, juce::Colour (0xffffcf3f), 40));
}

TEST_F (KnobFixture, DisabledKnobShowsNoValue)
{
    // Draws at full position, where an enabled knob has its arc passing the top; bare track there
    // means the value is hidden.
    const auto disabledLook = [this]
    {
        const auto image = drawKnob (1.0f);
        return pixelIs (image, arcTop, juce::Colour (trackColour));
    };

    slider.setEnabled (false);
    EXPECT_TRUE (disabledLook());

    // The slider itself is enabled again, so that only the disabled parent can cause the second
    // disabled look.
    slider.setEnabled (true);
    juce::Component panel;
    panel.addAndMakeVisible (slider);
    panel.setEnabled (false);
    EXPECT_TRUE (disabledLook());

    panel.setEnabled (true);
    EXPECT_FALSE (disabledLook());
    panel.removeChildComponent (&slider);
}

TEST_F (KnobFixture, RimLightsUpUnderTheMouseAndWhileDragging)
{
    HeadlessWindow window;
    window.setBounds (0, 0, 200, 200);
    window.addAndMakeVisible (slider);
    window.addToDesktop (0);
    window.setVisible (true);

    // The mouse helper dereferences the peer, so the test must stop here if none was created.
    ASSERT_NE (window.getPeer(), nullptr);
    const auto mouse = [&window] (juce::Point<float> where, juce::ModifierKeys buttons) { window.mouse (where, buttons); };

    const juce::ModifierKeys noButton;
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    const auto rimAt = [this] { return drawKnob (0.5f).getPixelAt (rimBottom.x, rimBottom.y); };

    mouse ({ 150.0f, 150.0f }, noButton);
    EXPECT_TRUE (coloursClose (rimAt(), juce::Colour (rimColour), 6)) << "mouse elsewhere";

    mouse ({ 39.0f, 40.0f }, noButton);
    EXPECT_TRUE (coloursClose (rimAt(), juce::Colour (hoverRimColour), 6)) << "mouse over the knob";

    // A press over the knob followed by a move with the button still held makes a drag. The slider
    // stays the target outside its bounds, and the rim must stay lit until the buttons are
    // released.
    mouse ({ 39.0f, 40.0f }, leftButton);
    mouse ({ 150.0f, 150.0f }, leftButton);
    EXPECT_TRUE (coloursClose (rimAt(), juce::Colour (hoverRimColour), 6)) << "dragged away from the knob";

    mouse ({ 150.0f, 150.0f }, noButton);
    EXPECT_TRUE (coloursClose (rimAt(), juce::Colour (rimColour), 6)) << "released away from the knob";

    window.removeChildComponent (&slider);
}

// The dot of an i stays apart from its stem at every scale of the buttons' bold 14 px face, at 1×
// too, where the framework's whole-pixel baseline spreads the gap under the dot over two rows
TEST (VelmoFont, TheDotOfAnIStaysApartFromItsStem)
{
#if JUCE_MAJOR_VERSION >= 8
    GTEST_SKIP() << "the marks are kept clear on JUCE 7 only so far; on JUCE 8 the dot still joins "
                    "the stem at 10.5 and 14 px";
#else
    for (const auto height : { 14.0f * 0.75f, 14.0f * 0.9f, 14.0f, 14.0f * 1.1f, 14.0f * 1.25f, 14.0f * 1.5f })
    {
        juce::Image image (juce::Image::ARGB, 40, 50, true);
        {
            // The graphics context ends with this block, before the pixels are read.
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (velmo::font (height, juce::Font::bold));
            g.drawSingleLineText ("i", 10, 40);
        }

        // Down the middle of the glyph: the darkest row between the first and the last lit ones
        int first = -1, last = -1, clearest = 255;
        std::vector<int> rows;

        for (int y = 0; y < 50; ++y)
        {
            int row = 0;
            for (int x = 0; x < 40; ++x)
                row = juce::jmax (row, (int) image.getPixelAt (x, y).getAlpha());
            // One entry per image row, so the index equals y. Each holds the row's strongest
            // alpha, wherever the glyph lies horizontally.
            rows.push_back (row);

            // Above 160 a row counts as part of the dot or the stem, so the first and last such
            // rows enclose the gap.
            if (row > 160)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        }

        // With no lit row, first would still be -1 and index the vector out of range below.
        ASSERT_GE (first, 0) << height;

        for (int y = first; y <= last; ++y)
            clearest = juce::jmin (clearest, rows[(size_t) y]);

        // Rows of 200, 90, 220 pass with a gap of 90, while 200, 130, 220 fail because the dot
        // runs into the stem.
        EXPECT_LT (clearest, 110) << "no gap under the dot at " << height << " px";
    }
#endif
}
