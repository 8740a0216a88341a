/*
 * Draws a row of cushions, one per octave, that squash, sway, puff and speak while a note in their
 * octave is held. A 30 Hz timer drives everything: each tick eases a level per cushion towards
 * pressed or released, advances one shared phase and asks for repaints of just the cushions that
 * move. Painting changes no state; it derives a cushion's whole geometry from its level and the
 * phase, then draws body, face, puffs and bubble from that. A cushion at level zero looks the same
 * at any phase, which is why resting ones need no repaint.
 */
#include <editor/CushionBench.h>

#include <editor/CushionFloor.h>
#include <editor/Font.h>
#include <engine/Params.h>
#include <processor/FixedText.h>

#include <cmath>

namespace
{
    const juce::Colour faceColour (0xff2a0f1c);

    // Rows follow the numeric order of tuut::Type, columns go from low to high register. Type 1
    // with note 50 gives column 1, "Trrrrt!".
    juce::String fartWord (tuut::Type type, int note)
    {
        static const char* const words[tuut::kNumTypes][3] = {
            { "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!", "P\xc3\xb6\xc3\xb6p!", "Pfiiiep!" },
            { "Brrrrrt!", "Trrrrt!", "Prrrt!" },
            { "Fssssss\xe2\x80\xa6", "Pssssst\xe2\x80\xa6", "Ssssss\xe2\x80\xa6" },
            { "Pflatsch!", "Blubb!", "Spritz!" }
        };

        const int column = note < 48 ? 0 : (note < 72 ? 1 : 2);
        return juce::CharPointer_UTF8 (words[(int) type][column]);
    }

    juce::String frequencyText (int note)
    {
        // Equal temperament from A4, note 69, at 440 Hz: note 45 is two octaves lower, 440 / 4 =
        // 110 Hz.
        const auto frequency = 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);

        if (frequency >= 100.0f)
            return juce::String (juce::roundToInt (frequency)) + " Hz";

        return tuut::fixedText (frequency, 1) + " Hz";
    }

    juce::String noteLine (int note)
    {
        // Middle C, note 60, counts as octave 4, so its line reads "C4 · 262 Hz". The dot is not
        // ASCII and has to be read as UTF-8.
        return juce::MidiMessage::getMidiNoteName (note, true, true, 4)
             + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + frequencyText (note);
    }

    float fraction (float x)
    {
        return x - std::floor (x);
    }

    // The top of the speech bubble over a cushion of the given size factor.
    float bubbleTop (float floorTop, float s)
    {
        // Above the floor come the resting cushion's height (68 s), a gap of 26 and the bubble's
        // own 40. On a low bench the bubble stops 6 below the top edge instead of leaving it.
        return juce::jmax (6.0f, floorTop - 68.0f * s - 40.0f - 26.0f);
    }
}

// Where one cushion stands and how it is squashed and swaying in this frame.
struct CushionBench::Figure
{
    // cx, baseY, slot and floorTop are in the component's coordinates; cw, ch and sway are in the
    // cushion's own units, before scaling by s.
    float fi, slot, floorTop, level, cx, baseY, s, cw, ch, sway, phase;
    juce::Colour colour, dark;
};

// The type pointer is read whenever a bubble is painted, so it must be valid and outlive the
// bench; sounding may be null.
CushionBench::CushionBench (juce::MidiKeyboardState& state, std::atomic<float>* type, const SoundingNotes* sounding)
    : keyboardState (state),
      typeValue (type),
      soundingNotes (sounding)
{
    setInterceptsMouseClicks (false, false);
    // The easing and phase steps are per tick, so another rate would change the speed of the whole
    // animation.
    startTimerHz (30);
}

void CushionBench::update()
{
    for (int i = 0; i < numCushions; ++i)
    {
        const auto bandStart = lowestNote + 12 * i;
        int highestHeld = -1;

        // Runs upwards, so the highest note wins when several are held. The mask 0xffff covers all
        // 16 MIDI channels.
        for (int note = bandStart; note < bandStart + 12; ++note)
            if (keyboardState.isNoteOnForChannels (0xffff, note) || (soundingNotes != nullptr && soundingNotes->contains (note)))
                highestHeld = note;

        // Kept after release, so that the bubble still has its text while it fades.
        if (highestHeld >= 0)
            lastNotes[(size_t) i] = highestHeld;

        const auto target = highestHeld >= 0 ? 1.0f : 0.0f;
        auto& level = levels[(size_t) i];
        // Covers 30% of the remaining distance per tick: a press gives 0.3, 0.51, 0.657 and so on.
        level = level + (target - level) * 0.3f;

        // Easing alone would keep the level above zero, and the cushion repainting, long after it
        // looks still. From 1.0 a release gets here in 18 ticks, about 0.6 s.
        if (level < 0.002f)
            level = 0.0f;
    }
}

void CushionBench::timerCallback()
{
    update();
    phase += 0.45f;

    // A cushion repaints while it moves, and once more when it comes to rest.
    for (int i = 0; i < numCushions; ++i)
    {
        const auto moving = levels[(size_t) i] > 0.0f;

        // The extra repaint at level zero wipes the last traces of bubble and puffs.
        if (moving || wasMoving[(size_t) i])
            repaint (getCushionArea (i).getSmallestIntegerContainer());

        wasMoving[(size_t) i] = moving;
    }
}

juce::Rectangle<float> CushionBench::getCushionArea (int cushion) const
{
    // The widest squash, the nozzle and the farthest puff reach 172 units right of the centre and
    // 94 above the base, the shadow 63 left of the centre and 9 below the floor's top; the bubble
    // spans the slot.
    const auto slot = (float) getWidth() / (float) numCushions;
    const auto fi = (float) cushion;
    const auto cx = (fi + 0.5f) * slot - 4.0f;
    // Sizes fall evenly from 1.0 for cushion 0 to 0.56 for cushion 6. Position and size must match
    // figureOf(), or repaints would miss parts of the drawing.
    const auto s = 1.0f - 0.44f * fi / 6.0f;
    const auto floorTop = (float) getHeight() - CushionFloor::floorHeight;
    const auto top = juce::jmin (bubbleTop (floorTop, s), floorTop + 4.0f - 96.0f * s) - 1.0f;

    // At a width of 948, cushion 0 has its centre at 63.7 and reaches right to 238.7, well into
    // the next slot of 135.4; its left edge of -6.3 is cut to 0.
    return juce::Rectangle<float>::leftTopRightBottom (juce::jmin (fi * slot, cx - 70.0f * s), top, cx + 175.0f * s, floorTop + 11.0f)
               .getIntersection (getLocalBounds().toFloat());
}

CushionBench::Figure CushionBench::figureOf (int cushion) const
{
    Figure f;
    f.fi = (float) cushion;
    f.slot = (float) getWidth() / (float) numCushions;
    f.floorTop = (float) getHeight() - CushionFloor::floorHeight;
    f.level = levels[(size_t) cushion];
    f.cx = (f.fi + 0.5f) * f.slot - 4.0f;
    f.baseY = f.floorTop + 4.0f;
    f.s = 1.0f - 0.44f * f.fi / 6.0f;
    f.colour = juce::Colour (0xffb51f3c).interpolatedWith (juce::Colour (0xffff5c74), f.fi / 6.0f);
    f.dark = f.colour.darker (0.35f);

    // Fully pressed, this swings between 0.3 and 0.8, so the height moves between about 59 and 44
    // instead of the resting 68. Adding fi keeps neighbours out of step.
    const auto squash = f.level * (0.55f + 0.25f * std::sin (1.9f * phase + f.fi));
    f.cw = 104.0f * (1.0f + 0.12f * squash);
    f.ch = 68.0f * (1.0f - 0.45f * squash);
    f.sway = 4.0f * f.level * std::sin (6.0f * phase + f.fi);
    f.phase = phase;
    return f;
}

void CushionBench::paint (juce::Graphics& g)
{
    for (int i = 0; i < numCushions; ++i)
    {
        // Areas overlap, so a repaint of one cushion also redraws the neighbours it touches.
        if (! g.clipRegionIntersects (getCushionArea (i).getSmallestIntegerContainer()))
            continue;

        const auto figure = figureOf (i);
        paintCushion (g, figure);

        const auto note = lastNotes[(size_t) i];

        if (figure.level > 0.03f && note >= 0)
            paintBubble (g, figure, note);
    }
}

// The shadow, then the cushion in its own units (scaled by its size, origin at the middle of its
// base): nozzle, body, seam, highlight, face and puffs.
void CushionBench::paintCushion (juce::Graphics& g, const Figure& f) const
{
    const auto cw = f.cw, ch = f.ch, sway = f.sway;
    // Undoes the transform on return; paintBubble() and the next cushion work in the component's
    // coordinates.
    const juce::Graphics::ScopedSaveState figure (g);

    // Drawn before the transform, hence the scaling by hand.
    g.setColour (juce::Colour (0x47000000));
    g.fillEllipse (f.cx - 0.55f * cw * f.s, f.baseY - 4.0f * f.s, 1.1f * cw * f.s, 9.0f * f.s);

    // From here y is negative upwards from the base, so the body spans -ch to 0.
    g.addTransform (juce::AffineTransform::scale (f.s).translated (f.cx, f.baseY));

    // The root stays with the body, which is painted over it, while the tip follows the sway.
    juce::Path nozzle;
    nozzle.startNewSubPath (cw / 2.0f - 12.0f, -0.3f * ch - 9.0f);
    nozzle.lineTo (cw / 2.0f + 22.0f, sway - 15.0f);
    nozzle.quadraticTo (cw / 2.0f + 28.0f, sway - 9.0f, cw / 2.0f + 22.0f, sway - 3.0f);
    nozzle.lineTo (cw / 2.0f - 12.0f, -0.3f * ch + 9.0f);
    nozzle.closeSubPath();
    g.setColour (f.dark);
    g.fillPath (nozzle);

    g.setColour (f.colour.brighter (0.15f));
    g.fillEllipse (cw / 2.0f + 20.0f, sway - 15.5f, 6.0f, 13.0f);
    g.setColour (juce::Colour (0x992a0f1c));
    g.fillEllipse (cw / 2.0f + 22.5f, sway - 12.0f, 2.5f, 6.0f);

    g.setGradientFill (juce::ColourGradient (f.colour.brighter (0.25f), 0.0f, -ch, f.dark, 0.0f, 0.0f, false));
    g.fillEllipse (-cw / 2.0f, -ch, cw, ch);

    juce::Path seam;
    seam.startNewSubPath (-cw / 2.0f + 2.0f, -ch / 2.0f);
    seam.quadraticTo (0.0f, -0.34f * ch, cw / 2.0f - 2.0f, -ch / 2.0f);
    // The cast picks the overload that takes alpha as a byte, 0x99 of 255 or 0.6; the float one
    // expects 0 to 1.
    g.setColour (f.dark.withAlpha ((juce::uint8) 0x99));
    g.strokePath (seam, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (0x47ffffff));
    g.fillEllipse (-0.32f * cw, -0.9f * ch, 0.34f * cw, 0.2f * ch);

    paintFace (g, f);

    if (f.level > 0.03f)
        paintPuffs (g, f);
}

// Blushing cheeks; squeezed-shut eyes and an open mouth while pressed, round eyes and a smile otherwise.
void CushionBench::paintFace (juce::Graphics& g, const Figure& f) const
{
    const auto cw = f.cw, ch = f.ch, L = f.level;
    const juce::PathStrokeType lineStroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto ey = -0.66f * ch;
    const float eyeX[] = { -0.16f * cw, 0.1f * cw };

    g.setColour (juce::Colour (0xffff9fb0).withAlpha (0.45f + 0.4f * L));
    g.fillEllipse (eyeX[0] - 15.0f, ey + 5.0f, 10.0f, 6.0f);
    g.fillEllipse (eyeX[1] + 7.0f, ey + 5.0f, 10.0f, 6.0f);

    // A press from rest passes this on its second tick (0.51); a release from 1.0 drops below it
    // on the third (0.343).
    if (L > 0.35f)
    {
        juce::Path eyes;
        eyes.startNewSubPath (eyeX[0] - 4.0f, ey - 4.0f);
        eyes.lineTo (eyeX[0] + 3.0f, ey);
        eyes.lineTo (eyeX[0] - 4.0f, ey + 4.0f);
        eyes.startNewSubPath (eyeX[1] + 4.0f, ey - 4.0f);
        eyes.lineTo (eyeX[1] - 3.0f, ey);
        eyes.lineTo (eyeX[1] + 4.0f, ey + 4.0f);
        g.setColour (faceColour);
        g.strokePath (eyes, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // At full level the mouth's height pulses between 4.6 and 7.
        const auto mh = 4.0f + 3.0f * L * (0.6f + 0.4f * std::sin (2.3f * f.phase));
        g.fillEllipse (-5.0f, -0.42f * ch - 0.3f * mh, 10.0f, mh);
    }
    else
    {
        for (auto ex : eyeX)
        {
            g.setColour (juce::Colours::white);
            g.fillEllipse (ex - 5.5f, ey - 5.5f, 11.0f, 11.0f);
            g.setColour (faceColour);
            g.fillEllipse (ex - 1.0f, ey - 3.0f, 5.5f, 6.0f);
        }

        // JUCE measures arc angles clockwise from the top, so 0.6 pi to 1.4 pi runs through the
        // bottom. The stroke uses the face colour left set by the eye loop.
        juce::Path smile;
        smile.addCentredArc (-2.0f, -0.47f * ch, 7.0f, 5.0f, 0.0f,
                             0.6f * juce::MathConstants<float>::pi, 1.4f * juce::MathConstants<float>::pi, true);
        g.strokePath (smile, lineStroke);
    }
}

// Six puffs of green air rising from the nozzle, growing and fading as they go.
void CushionBench::paintPuffs (juce::Graphics& g, const Figure& f) const
{
    for (int p = 0; p < 6; ++p)
    {
        const auto fp = (float) p;
        // Each puff's progress from 0 to 1, a sixth apart. Phase grows by 0.45 a tick, so cushion
        // 0 needs about 37 ticks per cycle and cushion 6 about 25.
        const auto t = fraction (0.06f * (1.0f + 0.08f * f.fi) * f.phase + fp / 6.0f);
        const auto x = f.cw / 2.0f + 30.0f + 64.0f * t;
        const auto y = f.sway - 15.0f - 50.0f * t + 5.0f * std::sin (0.5f * f.phase + 1.7f * fp);
        const auto r = 5.0f + 15.0f * t;

        // Alpha reaches zero as t reaches 1, so the jump back to the nozzle does not show.
        g.setColour (juce::Colour (p % 2 == 0 ? 0xffa6d94f : 0xffd5e86a).withAlpha ((1.0f - t) * f.level * 0.6f));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    }
}

// The speech bubble over the cushion: the type's word for the note's register, and the note with
// its frequency.
void CushionBench::paintBubble (juce::Graphics& g, const Figure& f, int note) const
{
    // The clamp keeps the row inside fartWord()'s table.
    const auto type = (tuut::Type) (int) juce::jlimit (0.0f, 3.0f, typeValue->load());
    const auto L = f.level;
    const auto by = bubbleTop (f.floorTop, f.s);
    const auto left = f.fi * f.slot + 7.0f;
    const auto width = f.slot - 14.0f;

    juce::Path bubble;
    bubble.addRoundedRectangle (left, by, width, 40.0f, 9.0f);
    // The tail starts one unit inside the bubble's lower edge, so the two shapes join without a
    // gap.
    bubble.addTriangle (f.cx - 10.0f, by + 39.0f, f.cx + 6.0f, by + 39.0f, f.cx - 4.0f * f.s, by + 50.0f);
    g.setColour (juce::Colours::white.withAlpha (L));
    g.fillPath (bubble);

    g.setFont (velmo::font (14.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xff0a2147).withAlpha (L));
    g.drawText (fartWord (type, note), juce::Rectangle<float> (left, by + 2.0f, width, 22.0f),
                juce::Justification::centred, true);

    g.setFont (velmo::font (11.5f, juce::Font::plain));
    g.setColour (juce::Colour (0xff12386e).withAlpha (L));
    g.drawText (noteLine (note), juce::Rectangle<float> (left, by + 20.0f, width, 18.0f),
                juce::Justification::centred, true);
}
