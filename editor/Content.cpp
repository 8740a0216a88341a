/*
 * Paints the still scenery behind the editor's moving parts: gradient, top stripe, badge,
 * wordmark, title and tagline. The default constructor passes the embedded SVG text to the second
 * one, which hands it to the backdrop. The backdrop parses the badge once, keeps its rendering in
 * an image and owns the bench floor as a child. The free functions draw at fixed positions from
 * the left edge, so only the gradient and the stripe follow the size.
 */
#include <editor/TuutomatEditor.h>

#include <editor/Font.h>

#include "BinaryData.h"

namespace
{
    std::unique_ptr<juce::Drawable> makeBadge (const juce::String& svgText)
    {
        // Text that isn't valid XML gives a null element, and both failure paths end in a null
        // badge, which paint then skips.
        if (auto svg = juce::parseXML (svgText))
            return juce::Drawable::createFromSVG (*svg);

        return {};
    }

    void paintBackground (juce::Graphics& g, float width, float height)
    {
        // Radial: the second point only sets the radius, 0.8 of the height. At height 500 that is
        // 400 px, with the middle colour at 220 px.
        juce::ColourGradient glow (juce::Colour (0xff12386e), width / 2.0f, 0.0f,
                                   juce::Colour (0xff061430), width / 2.0f, 0.8f * height, true);
        glow.addColour (0.55, juce::Colour (0xff0a2147));
        g.setGradientFill (glow);
        g.fillAll();
    }

    void paintTopStripe (juce::Graphics& g, float width)
    {
        juce::ColourGradient stripe (juce::Colour (0xffffcf3f), 0.0f, 0.0f,
                                     juce::Colour (0xff2aa7ff), width, 0.0f, false);
        stripe.addColour (0.5, juce::Colour (0xffff7a2a));
        g.setGradientFill (stripe);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, 3.0f));
    }

    void paintWordmark (juce::Graphics& g)
    {
        const auto font = velmo::font (38.0f, juce::Font::bold).withExtraKerningFactor (-0.01f);

        juce::AttributedString wordmark;
        // Both parts go into one string, so "Voro" starts where "Velmo " ends without measuring
        // either.
        wordmark.append ("Velmo ", font, juce::Colour (0xffffffff));
        wordmark.append ("Voro", font, juce::Colour (0xff2aa7ff));
        wordmark.setWordWrap (juce::AttributedString::none);
        wordmark.draw (g, { 122.0f, 12.0f, 260.0f, 48.0f });
    }

    // The title sits centred between x 122 and 330, framed by a rule on each side that keeps
    // 8 px off the text and never gets narrower than 6 px.
    void paintTitle (juce::Graphics& g)
    {
        constexpr float left = 122.0f, right = 330.0f, gap = 8.0f, minRule = 6.0f, ruleY = 68.0f;
        const juce::String title ("TUUTOMAT");
        const auto titleFont = velmo::font (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f);

        // The text is measured with the kerned font it is drawn in. At a width of 120, tx is 122 +
        // 88 / 2 = 166, and each rule is 36 px wide.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (titleFont, title, 0.0f, 0.0f);
        const auto tw = glyphs.getBoundingBox (0, -1, true).getWidth();
        const auto tx = left + (right - left - tw) / 2.0f;
        const auto rightRuleX = tx + tw + gap;

        g.setColour (juce::Colour (0xff2f7fc4));
        g.fillRect (juce::Rectangle<float> (left, ruleY, juce::jmax (minRule, tx - gap - left), 1.0f));
        g.fillRect (juce::Rectangle<float> (rightRuleX, ruleY, juce::jmax (minRule, right - rightRuleX), 1.0f));

        g.setColour (juce::Colour (0xff8fd0ff));
        g.setFont (titleFont);
        g.drawSingleLineText (title, juce::roundToInt (tx), 73);
    }

    void paintTagline (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xffa9bbd6));
        g.setFont (velmo::font (12.0f, juce::Font::italic));
        g.drawText (juce::String::fromUTF8 ("Hommage an Maestro Zefiro – jede Taste ein Lüftchen"),
                    juce::Rectangle<float> (122.0f, 78.0f, 360.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    }
}

TuutomatEditor::Content::Content()
    : Content (juce::String::fromUTF8 (BinaryData::velmobadge_svg, BinaryData::velmobadge_svgSize))
{
}

TuutomatEditor::Content::Content (const juce::String& badgeSvg)
    : backdrop (badgeSvg)
{
    addAndMakeVisible (backdrop);
}

void TuutomatEditor::Content::resized()
{
    backdrop.setBounds (getLocalBounds());
}

void TuutomatEditor::Content::setBenchBounds (juce::Rectangle<int> bounds)
{
    // Bounds in Content's coordinates also suit the backdrop, because resized puts it at the
    // origin.
    backdrop.floor.setBounds (bounds);
}

TuutomatEditor::Content::Backdrop::Backdrop (const juce::String& badgeSvg)
    : badge (makeBadge (badgeSvg))
{
    // Its background covers every pixel, so the buffer needs no alpha and is copied, not blended.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    addAndMakeVisible (floor);
    // The cached image includes the floor child, so neither is redrawn when a component above them
    // repaints.
    setBufferedToImage (true);
}

void TuutomatEditor::Content::Backdrop::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();

    paintBackground (g, width, (float) getHeight());
    paintTopStripe (g, width);

    if (badge != nullptr)
        badge->drawWithin (g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);

    paintWordmark (g);
    paintTitle (g);
    paintTagline (g);
}
