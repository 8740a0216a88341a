/*
 * Draws the motionless part of the bench: a translucent panel, the tiled floor with its frame, and
 * the cushion labels, in that order from back to front. It keeps no state of its own and derives
 * everything from its size and the constants of CushionBench. The cushions are placed from the
 * same floor height and slot division, so both components need equal bounds for figures and labels
 * to line up.
 */
#include <editor/CushionFloor.h>

#include <editor/CushionBench.h>
#include <editor/Font.h>

namespace
{
    const char* const cushionNames[CushionBench::numCushions] = {
        "Donnerbalken", "Bassbombe", "Hosenbrummer", "Klassiker", "Pupser", "Pfeifchen", "Quietscher"
    };

    juce::String noteName (int note)
    {
        return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
    }

    juce::String rangeText (int cushion)
    {
        // Cushion 3 starts at 24 + 36 = 60 and ends eleven notes higher, giving "C4 – B4".
        const auto lowest = CushionBench::lowestNote + 12 * cushion;
        return noteName (lowest) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 ")) + noteName (lowest + 11);
    }
}

CushionFloor::CushionFloor()
{
    setInterceptsMouseClicks (false, false);
}

void CushionFloor::paint (juce::Graphics& g)
{
    paintPanel (g);
    paintFloor (g);
    paintLabels (g);
}

void CushionFloor::paintPanel (juce::Graphics& g) const
{
    // The opaque floor hides the panel below its top edge, except where its corners round off;
    // not blending the panel there saves a sixth of its pixels.
    const juce::Graphics::ScopedSaveState panel (g);
    // The excluded strip stays 12 px, the corner radius, away from both sides, so the panel still
    // shows behind the rounded corners.
    g.excludeClipRegion ({ 12, getHeight() - (int) floorHeight, getWidth() - 24, (int) floorHeight });
    g.setColour (juce::Colour (0x8c061430));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 12.0f);
}

// The floor with its tile joints and gold edge, and the frame around the whole bench.
void CushionFloor::paintFloor (juce::Graphics& g) const
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto floorTop = H - floorHeight;

    juce::Path floor;
    // The four flags round only the bottom corners; the top edge stays square across the full
    // width.
    floor.addRoundedRectangle (0.0f, floorTop, W, floorHeight, 12.0f, 12.0f, false, false, true, true);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff14606e), 0.0f, floorTop,
                                             juce::Colour (0xff0b3a45), 0.0f, H, false));
    g.fillPath (floor);

    {
        const juce::Graphics::ScopedSaveState joints (g);
        // Clipping to the floor's path stops the joints at the rounded corners. The scope ends
        // before the gold edge and frame, which must not be clipped.
        g.reduceClipRegion (floor);
        g.setColour (juce::Colour (0x12ffffff));

        // Starting at 19 leaves the left edge free: a width of 100 gets joints at 19, 38, 57, 76
        // and 95.
        for (float x = 19.0f; x < W; x += 19.0f)
            g.fillRect (juce::Rectangle<float> (x, floorTop, 1.0f, floorHeight));

        g.fillRect (juce::Rectangle<float> (0.0f, floorTop + 19.0f, W, 1.0f));
    }

    g.setColour (juce::Colour (0xccffcf3f));
    g.fillRect (juce::Rectangle<float> (0.0f, floorTop, W, 1.5f));

    g.setColour (juce::Colour (0xff1d3b66));
    // The half-pixel inset centres the 1 px line on the outermost pixels; on the bounds
    // themselves, half of it would be cut off.
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 12.0f, 1.0f);
}

// Each cushion's name and note range, on the floor below it.
void CushionFloor::paintLabels (juce::Graphics& g) const
{
    const auto floorTop = (float) getHeight() - floorHeight;
    // Dividing as a float, as the bench does, avoids a rounding drift that would grow towards the
    // last label.
    const auto slot = (float) getWidth() / (float) CushionBench::numCushions;
    const auto nameFont = velmo::font (12.5f, juce::Font::bold);
    const auto rangeFont = velmo::font (10.5f, juce::Font::plain);

    for (int i = 0; i < CushionBench::numCushions; ++i)
    {
        const auto fi = (float) i;

        g.setFont (nameFont);
        g.setColour (juce::Colours::white);
        g.drawText (cushionNames[i], juce::Rectangle<float> (fi * slot, floorTop + 9.0f, slot, 15.0f),
                    juce::Justification::centred, true);

        g.setFont (rangeFont);
        g.setColour (juce::Colour (0xcccfe3ff));
        g.drawText (rangeText (i), juce::Rectangle<float> (fi * slot, floorTop + 22.0f, slot, 15.0f),
                    juce::Justification::centred, true);
    }
}
