/*
 * Checks the bench through its snapshots, levels, last notes and repaint requests, with every tick
 * driven by hand. A fixture holds a MIDI keyboard state, an atomic type value and a bench that
 * reads both. A key press or release reaches the bench at its next tick, so tests hold or release,
 * then tick, then check. Texts are verified by drawing the expected ones over a copy of the
 * snapshot and comparing pixels, so the geometry, fonts and colours written here must match the
 * bench's own drawing. The floor behind the bench has a test of its own that probes single pixels.
 */
#include <editor/CushionBench.h>
#include <editor/CushionFloor.h>
#include <editor/Font.h>

#include "TextWidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <locale>

namespace
{
    constexpr int benchWidth = 948;
    constexpr int benchHeight = 226;
    // The floor takes the lowest 38 pixels, so it starts at y = 188. A slot is about 135.43 pixels
    // wide, so the edges between slots fall inside a pixel.
    constexpr float floorTop = benchHeight - 38.0f;
    constexpr float slot = benchWidth / 7.0f;

    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    // Falls linearly from 1.0 for cushion 0 to 0.56 for cushion 6; cushion 3 gets 1 - 0.44 * 0.5 =
    // 0.78.
    float sizeFactor (int cushion)
    {
        return 1.0f - 0.44f * (float) cushion / 6.0f;
    }

    // Where cushion i's speech bubble and its two text lines sit on a 948 x 226 bench.
    struct BubbleGeometry
    {
        explicit BubbleGeometry (int cushion)
        {
            // The bubble's top lies 66 pixels above its cushion's top, so smaller cushions have
            // lower bubbles: 54 for cushion 0, 68.96 for cushion 3, 83.92 for cushion 6. The limit
            // of 6 has no effect at this bench height.
            const auto top = std::max (6.0f, floorTop - 68.0f * sizeFactor (cushion) - 66.0f);
            const auto left = (float) cushion * slot + 7.0f;
            bubble = { left, top, slot - 14.0f, 40.0f };
            word = { left, top + 2.0f, slot - 14.0f, 22.0f };
            noteLine = { left, top + 20.0f, slot - 14.0f, 18.0f };
        }

        // The part of the bubble the texts are drawn in, clear of its rounded corners.
        juce::Rectangle<int> textArea() const
        {
            return bubble.withTrimmedTop (2.0f).withTrimmedBottom (2.0f).reduced (10.0f, 0.0f).getSmallestIntegerContainer();
        }

        // The word box ends at top + 24 and the note box starts at top + 20, so the two overlap by
        // 4 pixels. Both are as wide as the bubble.
        juce::Rectangle<float> bubble, word, noteLine;
    };

    // Rounds the slot's fractional edges outwards: cushion 3 spans x from 406.29 to 541.71, which
    // becomes 406 to 542. Neighbouring areas therefore share a pixel column.
    juce::Rectangle<int> slotArea (int cushion, float top, float bottom)
    {
        return juce::Rectangle<float>::leftTopRightBottom ((float) cushion * slot, top, (float) (cushion + 1) * slot, bottom)
                   .getSmallestIntegerContainer();
    }

    // Exact comparison without tolerance, which suits images drawn by the same renderer. An empty
    // area counts as the same.
    bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // All three channels must exceed 250, so tinted or blended edge pixels do not count as white.
    int whitePixelsIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250)
                    ++count;

        return count;
    }

    // Counts the bench's repaint requests, which reach its cached image first.
    struct RepaintCounter : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // Returning false ends the request here, so it does not travel on to a parent or window. A
        // request for the whole component is counted too but leaves lastArea as it was.
        bool invalidateAll() override     { ++repaints; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { ++repaints; lastArea = area; return false; }
        void releaseResources() override {}

        int repaints = 0;
        juce::Rectangle<int> lastArea;
    };

    // Only the decimal point differs from the classic locale. The std::locale that is built with
    // this facet owns and deletes it.
    struct CommaDecimal : public std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    struct CushionBenchTest : public ::testing::Test
    {
        CushionBenchTest()
        {
            bench.setBounds (0, 0, benchWidth, benchHeight);
            bench.stopTimer();   // the tests drive the ticks themselves
        }

        void tick (int count = 1)
        {
            for (int i = 0; i < count; ++i)
                bench.timerCallback();
        }

        // These change only the keyboard state; the bench's level and last note follow at the next
        // tick.
        void hold (int note)     { keyboardState.noteOn (1, note, 0.8f); }
        void release (int note)  { keyboardState.noteOff (1, note, 0.0f); }

        juce::Image snapshot()
        {
            return bench.createComponentSnapshot (bench.getLocalBounds(), true, 1.0f);
        }

        juce::Image restingSnapshot()
        {
            // A second bench of the same size that has had no tick, so every cushion is drawn at
            // level 0 whatever keys are held.
            CushionBench resting (keyboardState, &type);
            resting.setBounds (bench.getBounds());
            return resting.createComponentSnapshot (resting.getLocalBounds(), true, 1.0f);
        }

        // Redraws the expected texts over the bench's bubble and checks that nothing changes.
        ::testing::AssertionResult bubbleShows (int cushion, const juce::String& word, const juce::String& noteLine)
        {
            // The level is also the alpha of the texts, so the same check works on a bubble that
            // is still fading.
            const auto level = bench.getLevel (cushion);
            const BubbleGeometry geometry (cushion);
            const auto image = snapshot();
            auto expected = image.createCopy();

            {
                // Wipe the texts with the bubble's own pixel, copied raw, then draw the expected ones.
                juce::Image::BitmapData pixels (expected, juce::Image::BitmapData::readWrite);
                // The sample is taken 4 pixels from the bubble's left edge, outside the text area,
                // which starts 10 pixels in, so no glyph can tint it. Going through a Colour could
                // round a translucent premultiplied pixel and break the exact comparison. The cast
                // needs an ARGB image.
                const auto bubblePixel = *reinterpret_cast<const juce::PixelARGB*> (
                    pixels.getPixelPointer ((int) geometry.bubble.getX() + 4, (int) geometry.bubble.getCentreY()));
                const auto area = geometry.textArea();

                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)) = bubblePixel;
            }

            {
                // Drawn in its own scope, after the raw pixel access has been closed, so that the
                // Graphics is finished before the images are compared.
                juce::Graphics g (expected);
                g.setFont (velmo::font (14.0f, juce::Font::bold));
                g.setColour (juce::Colour (0xff0a2147).withAlpha (level));
                g.drawText (word, geometry.word, juce::Justification::centred, true);
                g.setFont (velmo::font (11.5f, juce::Font::plain));
                g.setColour (juce::Colour (0xff12386e).withAlpha (level));
                g.drawText (noteLine, geometry.noteLine, juce::Justification::centred, true);
            }

            // Covers the whole bubble, not just the wiped part: a glyph that reached outside the
            // text area would be drawn twice there and show up as a difference.
            if (sameIn (image, expected, geometry.bubble.getSmallestIntegerContainer()))
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure() << "cushion " << cushion << " does not show \"" << word
                                                 << "\" over \"" << noteLine << "\"";
        }

        // The bench keeps using keyboardState and the address of type, so both are declared before
        // it: they are built first and destroyed last.
        juce::MidiKeyboardState keyboardState;
        std::atomic<float> type { 0.0f };
        CushionBench bench { keyboardState, &type };
    };
}

TEST (CushionFloor, PanelFloorAndTileJoints)
{
    CushionFloor floor;
    floor.setBounds (0, 0, benchWidth, benchHeight);
    const auto image = floor.createComponentSnapshot (floor.getLocalBounds(), true, 1.0f);

    // Allows 2 steps per channel, alpha included, for rounding in the gradient and in blending
    // translucent colours.
    const auto close = [] (juce::Colour actual, juce::Colour expected)
    {
        return std::abs (actual.getRed() - expected.getRed()) <= 2 && std::abs (actual.getGreen() - expected.getGreen()) <= 2
            && std::abs (actual.getBlue() - expected.getBlue()) <= 2 && std::abs (actual.getAlpha() - expected.getAlpha()) <= 2;
    };

    // The floor's vertical gradient, sampled at pixel centres.
    const auto floorAt = [] (int y)
    {
        // The blend runs from 0 at the floor's top to 1 at the bench's bottom edge. At y = 198 it
        // is (198.5 - 188) / 38, about 0.28.
        return juce::Colour (0xff14606e).interpolatedWith (juce::Colour (0xff0b3a45), ((float) y + 0.5f - floorTop) / 38.0f);
    };

    // A translucent white, so a joint lightens the floor beneath it. Where two joints cross it is
    // laid on twice, as the probe at x = 152 = 8 * 19 expects.
    const auto joint = juce::Colour (0x12ffffff);
    const auto top = (int) floorTop;

    // Probes between the labels; joints lie at multiples of 19.
    struct Probe { int x, y; juce::Colour expected; const char* what; };
    const Probe probes[] = {
        { 474, 60, juce::Colour (0x8c061430), "panel" },
        { 150, top + 10, floorAt (top + 10), "floor" },
        { 1, top + 5, floorAt (top + 5), "square top corner of the floor" },
        { 150, top + 30, floorAt (top + 30), "floor near the bottom" },
        { 133, top + 10, floorAt (top + 10).overlaidWith (joint), "vertical joint" },
        { 931, top + 30, floorAt (top + 30).overlaidWith (joint), "last vertical joint" },
        { 150, top + 19, floorAt (top + 19).overlaidWith (joint), "horizontal joint" },
        { 152, top + 19, floorAt (top + 19).overlaidWith (joint).overlaidWith (joint), "crossing joints" },
        { 100, top, floorAt (top).overlaidWith (juce::Colour (0xccffcf3f)), "floor edge" },
        { 1, benchHeight - 2, juce::Colour (0x00000000), "rounded bottom corner" },
        { 474, 0, juce::Colour (0xff1d3b66), "frame" },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (close (image.getPixelAt (p.x, p.y), p.expected))
            << p.what << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true) << ", expected " << p.expected.toDisplayString (true);
}

TEST_F (CushionBenchTest, LevelRisesWhileHeldAndFallsAfterRelease)
{
    // Note 60 belongs to cushion 3, as (60 - 24) / 12 = 3. Each tick closes 30 % of the gap to 1:
    // 0.3, then 0.51, then 0.657.
    hold (60);

    float expected = 0.0f;

    for (int i = 0; i < 3; ++i)
    {
        tick();
        expected += (1.0f - expected) * 0.3f;
        EXPECT_FLOAT_EQ (bench.getLevel (3), expected) << "tick " << i + 1;
    }

    EXPECT_NEAR (bench.getLevel (3), 0.657f, 1e-6f);

    for (int other : { 0, 1, 2, 4, 5, 6 })
        EXPECT_EQ (bench.getLevel (other), 0.0f) << other;

    // Sixty ticks leave a gap of 0.7 to the power of 60, far below the tolerance, so the fall can
    // be compared with plain powers of 0.7.
    tick (60);
    ASSERT_NEAR (bench.getLevel (3), 1.0f, 1e-6f);

    release (60);

    for (int i = 1; i < 18; ++i)
    {
        tick();
        EXPECT_NEAR (bench.getLevel (3), std::pow (0.7f, (float) i), 1e-6f) << "tick " << i;
    }

    // The level snaps to exactly 0 rather than shrinking on: 0.7 to the power of 17 is about
    // 0.0023 and is still shown, the power of 18 is about 0.0016 and is not.
    tick();
    EXPECT_EQ (bench.getLevel (3), 0.0f) << "the 18th tick snaps to rest";
}

TEST_F (CushionBenchTest, FaceBubbleAndPuffsFollowTheLevel)
{
    constexpr int cushion = 3;
    const auto cx = ((float) cushion + 0.5f) * slot - 4.0f;
    const auto s = sizeFactor (cushion);
    const auto baseY = floorTop + 4.0f;

    // Eyes: the resting face has white eyeballs; nothing else between the cushion's top and the floor is white.
    const auto faceArea = slotArea (cushion, baseY - 68.0f * s, floorTop);
    const auto bubbleArea = BubbleGeometry (cushion).textArea();
    // For cushion 3 this starts at x = 542, right of its bubble and just past its own slot, and
    // ends near 603. Cushion 4 is at rest, so a change here comes from the puffs.
    const auto puffArea = juce::Rectangle<float>::leftTopRightBottom (cx + 72.0f, baseY - 95.0f * s, cx + 170.0f * s, baseY - 10.0f * s)
                              .getSmallestIntegerContainer();

    const auto rest = restingSnapshot();
    EXPECT_GT (whitePixelsIn (rest, faceArea), 20);

    struct Look { bool squeezing, bubbleAndPuffs; };

    // The face counts as squeezing when no white eyeball is left; bubble and puffs count as shown
    // when their areas differ from the resting picture.
    const auto check = [&] (Look look, const char* when)
    {
        const auto image = snapshot();
        EXPECT_EQ (whitePixelsIn (image, faceArea) == 0, look.squeezing) << when;
        EXPECT_EQ (! sameIn (image, rest, bubbleArea), look.bubbleAndPuffs) << when;
        EXPECT_EQ (! sameIn (image, rest, puffArea), look.bubbleAndPuffs) << when;
    };

    // The checks bracket two switching points. The eyes close somewhere between 0.343 and 0.49,
    // and the bubble and puffs vanish together between 0.0404 and 0.0282.
    hold (65);
    tick();     // 0.3
    check ({ false, true }, "rising, tick 1");
    tick();     // 0.51
    check ({ true, true }, "rising, tick 2");

    tick (60);
    release (65);
    tick (2);   // 0.49
    check ({ true, true }, "falling, tick 2");
    tick();     // 0.343
    check ({ false, true }, "falling, tick 3");
    tick (6);   // 0.0404
    check ({ false, true }, "falling, tick 9");
    tick();     // 0.0282
    check ({ false, false }, "falling, tick 10");
}

TEST_F (CushionBenchTest, HighestHeldNoteOfTheBandWins)
{
    // Both notes lie in the band 60 to 71. Letting go of the upper one must bring back the lower
    // one that is still held, at the next tick.
    hold (60);
    hold (64);
    tick (40);
    EXPECT_EQ (bench.getLastNote (3), 64);
    EXPECT_TRUE (bubbleShows (3, utf8 ("P\xc3\xb6\xc3\xb6p!"), utf8 ("E4 \xc2\xb7 330 Hz")));

    release (64);
    tick();
    EXPECT_EQ (bench.getLastNote (3), 60);
    EXPECT_TRUE (bubbleShows (3, utf8 ("P\xc3\xb6\xc3\xb6p!"), utf8 ("C4 \xc2\xb7 262 Hz")));

    // The released band keeps its last note while it fades.
    release (60);
    tick (5);
    EXPECT_EQ (bench.getLastNote (3), 60);
}

TEST_F (CushionBenchTest, FadingBubbleKeepsItsNote)
{
    type = 3.0f;
    hold (50);
    tick (40);
    release (50);
    tick (3);

    // Three ticks after release the level is about 0.343. The texts must still be the full word
    // and note although the key is up.
    ASSERT_LT (bench.getLevel (2), 0.35f);
    EXPECT_TRUE (bubbleShows (2, "Blubb!", utf8 ("D3 \xc2\xb7 147 Hz")));
}

TEST_F (CushionBenchTest, BandsCoverNotes24To107)
{
    struct Case { int note; int cushion; };
    // The pairs sit on both sides of the band edges. Note 23 needs a range check of its own,
    // because (23 - 24) / 12 truncates to 0 and would land on cushion 0; note 108 would give 7,
    // one past the last.
    const Case cases[] = { { 23, -1 }, { 24, 0 }, { 35, 0 }, { 36, 1 }, { 71, 3 }, { 72, 4 }, { 107, 6 }, { 108, -1 } };

    for (const auto& c : cases)
    {
        // A new bench for each case starts with last notes of -1, and the note is released before
        // the next case, so no case sees another's key.
        CushionBench fresh (keyboardState, &type);
        hold (c.note);
        fresh.timerCallback();
        release (c.note);

        for (int i = 0; i < CushionBench::numCushions; ++i)
        {
            EXPECT_EQ (fresh.getLevel (i) > 0.0f, i == c.cushion) << "note " << c.note << ", cushion " << i;
            EXPECT_EQ (fresh.getLastNote (i), i == c.cushion ? c.note : -1) << "note " << c.note << ", cushion " << i;
        }
    }
}

TEST_F (CushionBenchTest, NotesOnAnyChannelCount)
{
    // The other tests play on channel 1; this one uses the highest channel, 16.
    keyboardState.noteOn (16, 50, 1.0f);
    tick();
    EXPECT_EQ (bench.getLastNote (2), 50);
}

TEST_F (CushionBenchTest, RepaintsOnlyTheCushionsThatMove)
{
    auto* counter = new RepaintCounter();
    bench.setCachedComponentImage (counter);   // the bench owns it
    // A component passes on repaint requests only while visible. Becoming visible asks for a
    // repaint itself, so the counter is zeroed afterwards.
    bench.setVisible (true);
    counter->repaints = 0;

    tick();
    EXPECT_EQ (counter->repaints, CushionBench::numCushions) << "the first tick repaints every cushion";
    tick (10);
    EXPECT_EQ (counter->repaints, CushionBench::numCushions) << "an idle bench does not repaint";

    hold (30);
    tick (3);
    EXPECT_EQ (counter->repaints, CushionBench::numCushions + 3);
    EXPECT_EQ (counter->lastArea, bench.getCushionArea (0).getSmallestIntegerContainer());

    release (30);
    int ticks = 0;

    // Runs until the level is exactly 0, which ends because the fall snaps to rest. The last of
    // these ticks must repaint as well, or the final faint picture would stay on screen.
    while (bench.getLevel (0) > 0.0f)
    {
        tick();
        ++ticks;
    }

    EXPECT_EQ (counter->repaints, CushionBench::numCushions + 3 + ticks) << "the tick that reaches rest still repaints";
    tick (10);
    EXPECT_EQ (counter->repaints, CushionBench::numCushions + 3 + ticks);

    bench.setCachedComponentImage (nullptr);
}

// A cushion draws only inside its area, at any level and phase, so that repainting the area of
// each moving cushion repaints all that changes.
TEST_F (CushionBenchTest, EachCushionDrawsOnlyInItsArea)
{
    const auto rest = restingSnapshot();

    const auto sameOutside = [&rest] (const juce::Image& image, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData shown (image, juce::Image::BitmapData::readOnly), resting (rest, juce::Image::BitmapData::readOnly);
        const auto same = [&] (int y, int from, int to)
        {
            // An empty span counts as the same, which covers areas that touch or pass the image's
            // edge. The raw bytes are compared, so even a change of one step in a channel is seen.
            return from >= to || std::memcmp (shown.getPixelPointer (from, y), resting.getPixelPointer (from, y),
                                              (size_t) ((to - from) * shown.pixelStride)) == 0;
        };

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto inside = y >= area.getY() && y < area.getBottom();

            if (! (inside ? same (y, 0, area.getX()) && same (y, area.getRight(), image.getWidth())
                          : same (y, 0, image.getWidth())))
                return false;
        }

        return true;
    };

    for (int i = 0; i < CushionBench::numCushions; ++i)
    {
        // The highest note of each band: 35 for cushion 0, up to 107 for cushion 6.
        const auto note = CushionBench::lowestNote + 12 * i + 11;
        const auto area = bench.getCushionArea (i).getSmallestIntegerContainer();
        hold (note);

        // Twenty ticks up and twenty down. The fall needs at most 18, so the cushion is back at
        // rest before the next one is held and only one moves at a time.
        for (int frame = 0; frame < 40; ++frame)
        {
            if (frame == 20)
                release (note);

            tick();
            ASSERT_TRUE (sameOutside (snapshot(), area)) << "cushion " << i << ", frame " << frame;
        }
    }
}

TEST_F (CushionBenchTest, TimerRunsAt30HzFromConstruction)
{
    CushionBench running (keyboardState, &type);
    EXPECT_TRUE (running.isTimerRunning());
    // 30 Hz as whole milliseconds: 1000 / 30 truncates to 33.
    EXPECT_EQ (running.getTimerInterval(), 33);

    // Both start as true, so a false can only come from the bench, which lets clicks through to
    // what lies behind it.
    bool clicks = true, childClicks = true;
    running.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}

TEST_F (CushionBenchTest, WordFollowsTypeAndPitch)
{
    struct Case { float type; int note; const char* word; };
    // The last three cases are about reading the type: 2.9 is cut down to 2, 7.5 is held at 3 and
    // -0.5 counts as 0.
    const Case cases[] = {
        { 0.0f, 40, "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!" }, { 0.0f, 60, "P\xc3\xb6\xc3\xb6p!" }, { 0.0f, 84, "Pfiiiep!" },
        { 1.0f, 40, "Brrrrrt!" },  { 1.0f, 60, "Trrrrt!" }, { 1.0f, 84, "Prrrt!" },
        { 2.0f, 40, "Fssssss\xe2\x80\xa6" }, { 2.0f, 60, "Pssssst\xe2\x80\xa6" }, { 2.0f, 84, "Ssssss\xe2\x80\xa6" },
        { 3.0f, 40, "Pflatsch!" }, { 3.0f, 60, "Blubb!" }, { 3.0f, 84, "Spritz!" },
        { 2.9f, 60, "Pssssst\xe2\x80\xa6" }, { 7.5f, 60, "Blubb!" }, { -0.5f, 60, "P\xc3\xb6\xc3\xb6p!" },
    };

    const juce::String noteLines[] = { utf8 ("E2 \xc2\xb7 82.4 Hz"), utf8 ("C4 \xc2\xb7 262 Hz"), utf8 ("C6 \xc2\xb7 1047 Hz") };

    hold (40);
    hold (60);
    hold (84);
    tick (40);

    for (const auto& c : cases)
    {
        // No tick follows the change, so the word must be picked from the type when the bench is
        // painted.
        type = c.type;
        // Pitch falls into three groups: below 48, 48 to 71, and 72 upwards.
        const auto column = c.note < 48 ? 0 : (c.note < 72 ? 1 : 2);
        EXPECT_TRUE (bubbleShows ((c.note - 24) / 12, utf8 (c.word), noteLines[column])) << "type " << c.type;
    }
}

TEST_F (CushionBenchTest, NoteLineUsesSharpsAndAPointInEveryLocale)
{
    const auto low = utf8 ("Pr\xc3\xb6\xc3\xb6\xc3\xb6t!");
    const auto middle = utf8 ("P\xc3\xb6\xc3\xb6p!");

    struct Case { int note; juce::String word; const char* line; };
    // Notes 43 and 44 stand on either side of 100 Hz: below it the frequency has one decimal, from
    // there on it is rounded to a whole number.
    const Case cases[] = {
        { 24, low, "C1 \xc2\xb7 32.7 Hz" },
        { 43, low, "G2 \xc2\xb7 98.0 Hz" },
        { 44, low, "G#2 \xc2\xb7 104 Hz" },
        { 61, middle, "C#4 \xc2\xb7 277 Hz" },
        { 69, middle, "A4 \xc2\xb7 440 Hz" },
        { 107, "Pfiiiep!", "B7 \xc2\xb7 3951 Hz" },
    };

    // A host may switch the whole process to a locale with a decimal comma.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal()));

    for (const auto& c : cases)
    {
        hold (c.note);
        tick (40);
        EXPECT_TRUE (bubbleShows ((c.note - 24) / 12, c.word, utf8 (c.line)));
        release (c.note);
        tick (40);
    }

    // The global locale outlives this test, so it has to be put back. The loop uses EXPECT, which
    // does not return early, so a failed text still gets here.
    std::locale::global (previous);
}

// Names, ranges, words and note lines fit whole in their slot and bubble in the bold face too,
// for every word and every note of the bench.
TEST_F (CushionBenchTest, TextsFitTheirPlaces)
{
    const char* const names[] = { "Donnerbalken", "Bassbombe", "Hosenbrummer", "Klassiker", "Pupser", "Pfeifchen", "Quietscher" };
    const char* const words[] = {
        "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!", "P\xc3\xb6\xc3\xb6p!", "Pfiiiep!", "Brrrrrt!", "Trrrrt!", "Prrrt!",
        "Fssssss\xe2\x80\xa6", "Pssssst\xe2\x80\xa6", "Ssssss\xe2\x80\xa6", "Pflatsch!", "Blubb!", "Spritz!",
    };
    const auto bubbleWidth = slot - 14.0f;

    for (const auto* name : names)
        EXPECT_LE (textWidth (velmo::font (12.5f, juce::Font::bold), name), slot) << name;

    for (const auto* word : words)
        EXPECT_LE (textWidth (velmo::font (14.0f, juce::Font::bold), utf8 (word)), bubbleWidth) << word;

    for (int note = 24; note < 108; ++note)
    {
        const auto name = juce::MidiMessage::getMidiNoteName (note, true, true, 4);
        // Equal temperament from A4 = 440 Hz at note 69. The division is done in float; whole
        // numbers would drop the semitones within an octave.
        const auto frequency = 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
        const auto line = name + utf8 (" \xc2\xb7 ") + (frequency < 100.0f ? juce::String (frequency, 1) : juce::String (juce::roundToInt (frequency))) + " Hz";
        EXPECT_LE (textWidth (velmo::font (11.5f, juce::Font::plain), line), bubbleWidth) << line;

        // Each band starts on a C, so its range label runs from there to the B eleven semitones
        // up, as from C1 to B1 for note 24.
        if (note % 12 == 0)
        {
            const auto range = name + utf8 (" \xe2\x80\x93 ") + juce::MidiMessage::getMidiNoteName (note + 11, true, true, 4);
            EXPECT_LE (textWidth (velmo::font (10.5f, juce::Font::plain), range), slot) << range;
        }
    }
}
