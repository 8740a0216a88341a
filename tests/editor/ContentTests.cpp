/*
 * Paints the editor's content into an image and checks single pixels of it: the stripe, the
 * background glow, the title's rules and the header without its badge. The helpers build on each
 * other: paintCanvas gives the image, ruleCoverage and hasTitleInk judge one column of it, and
 * measureRule walks columns with both to find a rule's ends to a fraction of a pixel. The last
 * test paints nothing and measures the header's texts against their room.
 */
#include <editor/Font.h>
#include <editor/TuutomatEditor.h>

#include "TextWidth.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Sample points in the tests rest on this size: the centre column is 490 and the last row 679.
    constexpr int width = 980;
    constexpr int height = 680;

    // At scale 1 an image pixel is a component coordinate, so the tests can name positions as the
    // layout does. The size comes first, since the snapshot covers the local bounds.
    juce::Image paintCanvas (TuutomatEditor::Content& content)
    {
        content.setSize (width, height);
        return content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    }

    ::testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

        // The tolerance holds for each colour channel on its own; alpha has none, so a pixel that
        // is not opaque fails however close its colour is.
        if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
            && near (actual.getBlue(), expected.getBlue()) && actual.getAlpha() == 0xff)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not within " << tolerance
                                             << " of " << expected.toDisplayString (true);
    }

    // Share of the rule's colour in a pixel of row 68, judged against the same column just
    // above the rule, where only the background is.
    float ruleCoverage (const juce::Image& image, int x)
    {
        // Green alone decides. With a background of 47 and the rule's green of 127, a pixel of 87
        // gives 40 / 80 = 0.5.
        const auto background = (float) image.getPixelAt (x, 66).getGreen();
        const auto pixel = (float) image.getPixelAt (x, 68).getGreen();
        return (pixel - background) / ((float) juce::Colour (0xff2f7fc4).getGreen() - background);
    }

    // Whether a letter touches this column. Row 68 is left out because the rule itself would count
    // as ink there; row 58 supplies the column's background.
    bool hasTitleInk (const juce::Image& image, int x)
    {
        for (int y = 60; y <= 74; ++y)
            if (y != 68 && ! coloursClose (image.getPixelAt (x, y), image.getPixelAt (x, 58), 8))
                return true;

        return false;
    }

    // Edges in pixels, fractional where the last column is only partly covered; a column x spans x
    // to x + 1.
    struct Rule
    {
        float start = 0, end = 0;
    };

    // Sums the rule's coverage over the columns of one contiguous run, from a given column on.
    Rule measureRule (const juce::Image& image, int from, int direction)
    {
        float length = 0;
        int x = from;

        // A letter's stroke crossing row 68 can pass for coverage, so ink ends the run as well.
        while (ruleCoverage (image, x) > 0.02f && ! hasTitleInk (image, x))
        {
            length += juce::jlimit (0.0f, 1.0f, ruleCoverage (image, x));
            x += direction;
        }

        // Going left, the run begins at the right edge of its first column: from 329 with a length
        // of 10.5 it spans 319.5 to 330.
        return direction > 0 ? Rule { (float) from, (float) from + length }
                             : Rule { (float) from + 1.0f - length, (float) from + 1.0f };
    }
}

TEST (Content, TopStripeRunsFromGoldOverOrangeToBlue)
{
    TuutomatEditor::Content content;
    const auto image = paintCanvas (content);

    for (int y = 0; y < 3; ++y)
    {
        EXPECT_TRUE (coloursClose (image.getPixelAt (0, y), juce::Colour (0xffffcf3f), 3));
        EXPECT_TRUE (coloursClose (image.getPixelAt (width / 2, y), juce::Colour (0xffff7a2a), 3));
        EXPECT_TRUE (coloursClose (image.getPixelAt (width - 1, y), juce::Colour (0xff2aa7ff), 3));
    }

    EXPECT_FALSE (coloursClose (image.getPixelAt (width / 2, 3), juce::Colour (0xffff7a2a), 40)) << "the stripe is 3 high";
}

TEST (Content, BackgroundGlowsFromTopCentreAndReachesItsLastStop)
{
    TuutomatEditor::Content content;
    const auto image = paintCanvas (content);
    const juce::Colour lastStop (0xff061430);

    // Beyond the radius the gradient holds its last colour, so these pixels must match exactly;
    // those inside it get a tolerance.
    EXPECT_EQ (image.getPixelAt (0, height - 1), lastStop);
    EXPECT_EQ (image.getPixelAt (width - 1, height - 1), lastStop);
    EXPECT_EQ (image.getPixelAt (width / 2, 600), lastStop) << "556 from the top centre, beyond the radius of 544";
    EXPECT_TRUE (coloursClose (image.getPixelAt (width / 2, 4), juce::Colour (0xff12386e), 2));
    EXPECT_TRUE (coloursClose (image.getPixelAt (width / 2, 299), juce::Colour (0xff0a2147), 2)) << "0.55 of the radius";
}

TEST (Content, TitleRulesKeepEightPixelsOffTheText)
{
    TuutomatEditor::Content content;
    const auto image = paintCanvas (content);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (velmo::font (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f), "TUUTOMAT", 0.0f, 0.0f);
    const auto textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    // The rules' outer edges, 122 and 330, are 208 apart; two gaps of 8 and two rules of at least
    // 6 leave 180 for the text.
    ASSERT_LE (textWidth, 180.0f);

    const auto left = measureRule (image, 122, 1);
    const auto right = measureRule (image, 329, -1);

    EXPECT_NEAR (ruleCoverage (image, 121), 0.0f, 0.02f);
    EXPECT_NEAR (ruleCoverage (image, 330), 0.0f, 0.02f);
    EXPECT_NEAR (left.end - left.start, right.end - right.start, 0.1f) << "the title is centred between the rules";
    // A text 150 wide would leave (208 - 166) / 2 = 21 for each rule: the left ends at 143, the
    // right starts at 309, and 166 lies between.
    EXPECT_NEAR (right.start - left.end, textWidth + 16.0f, 0.15f) << "8 px on each side of the measured text";

    for (int x = 110; x < 350; ++x)
        EXPECT_TRUE (! hasTitleInk (image, x) || ((float) x > left.end && (float) x < right.start)) << "ink at x " << x;
}

TEST (Content, HeaderStaysInPlaceWithoutBadge)
{
    TuutomatEditor::Content withBadge;
    // These characters do not decode as an image, which leaves the content without a badge.
    TuutomatEditor::Content withoutBadge ("this is no picture");
    const auto expected = paintCanvas (withBadge);
    const auto actual = paintCanvas (withoutBadge);
    const juce::Rectangle<int> badgeArea (18, 12, 88, 88);

    int differences = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (! badgeArea.contains (x, y) && actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                ++differences;

    EXPECT_EQ (differences, 0) << "wordmark, title and tagline are painted as with the badge";
    EXPECT_NE (actual.getPixelAt (62, 56), expected.getPixelAt (62, 56)) << "the badge is drawn only where it exists";
    // Column 62, row 56 is the middle of the badge's area; row 104 lies just below it, where the
    // background shows in both images.
    EXPECT_TRUE (coloursClose (actual.getPixelAt (62, 56), expected.getPixelAt (62, 104), 3)) << "background there";
}

// The header's texts fit whole in their places in the bold and italic faces too: the wordmark in
// its 260 wide box, the title between its rules at their shortest, the tagline without an ellipsis.
TEST (Content, HeaderTextsFitTheirPlaces)
{
    struct Case { const char* text; juce::Font font; float room; };
    const Case cases[] = {
        { "Velmo Voro", velmo::font (38.0f, juce::Font::bold).withExtraKerningFactor (-0.01f), 260.0f },
        { "TUUTOMAT", velmo::font (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f), 208.0f - 2.0f * (8.0f + 6.0f) },
        { "Hommage an Maestro Zefiro – jede Taste ein Lüftchen", velmo::font (12.0f, juce::Font::italic), 360.0f },
    };

    for (const auto& c : cases)
        EXPECT_LE (textWidth (c.font, juce::String::fromUTF8 (c.text)), c.room) << c.text;
}
