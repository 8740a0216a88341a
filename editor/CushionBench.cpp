#include <editor/CushionBench.h>

#include <editor/Font.h>
#include <engine/Params.h>
#include <processor/FixedText.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int lowestNote = 24;
    constexpr float floorHeight = 38.0f;

    const char* const cushionNames[CushionBench::numCushions] = {
        "Donnerbalken", "Bassbombe", "Hosenbrummer", "Klassiker", "Pupser", "Pfeifchen", "Quietscher"
    };

    juce::String fartWord (tuut::Type type, int note)
    {
        static const char* const words[4][3] = {
            { "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!", "P\xc3\xb6\xc3\xb6p!", "Pfiiiep!" },
            { "Brrrrrt!", "Trrrrt!", "Prrrt!" },
            { "Fssssss\xe2\x80\xa6", "Pssssst\xe2\x80\xa6", "Ssssss\xe2\x80\xa6" },
            { "Pflatsch!", "Blubb!", "Spritz!" }
        };

        const int column = note < 48 ? 0 : (note < 72 ? 1 : 2);
        return juce::CharPointer_UTF8 (words[(int) type][column]);
    }

    juce::String noteName (int note)
    {
        return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
    }

    juce::String frequencyText (int note)
    {
        const auto frequency = 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);

        if (frequency >= 100.0f)
            return juce::String (juce::roundToInt (frequency)) + " Hz";

        return tuut::fixedText (frequency, 1) + " Hz";
    }

    juce::String rangeText (int cushion)
    {
        const auto lowest = lowestNote + 12 * cushion;
        return noteName (lowest) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 ")) + noteName (lowest + 11);
    }

    juce::String noteLine (int note)
    {
        return noteName (note) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + frequencyText (note);
    }

    float fraction (float x)
    {
        return x - std::floor (x);
    }
}

CushionBench::CushionBench (juce::MidiKeyboardState& state, std::atomic<float>* type)
    : keyboardState (state),
      typeValue (type)
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (30);
}

void CushionBench::update()
{
    for (int i = 0; i < numCushions; ++i)
    {
        const auto bandStart = lowestNote + 12 * i;
        int highestHeld = -1;

        for (int note = bandStart; note < bandStart + 12; ++note)
            if (keyboardState.isNoteOnForChannels (0xffff, note))
                highestHeld = note;

        if (highestHeld >= 0)
            lastNotes[(size_t) i] = highestHeld;

        const auto target = highestHeld >= 0 ? 1.0f : 0.0f;
        auto& level = levels[(size_t) i];
        level = level + (target - level) * 0.3f;

        if (level < 0.002f)
            level = 0.0f;
    }
}

void CushionBench::timerCallback()
{
    update();
    phase += 0.45f;

    const auto active = std::any_of (levels.begin(), levels.end(), [] (float level) { return level > 0.0f; });

    // One more repaint after the last cushion comes to rest, so the picture ends at rest.
    if (active || wasActive)
        repaint();

    wasActive = active;
}

void CushionBench::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto floorTop = H - floorHeight;
    const auto slot = W / (float) numCushions;
    const auto type = (tuut::Type) (int) juce::jlimit (0.0f, 3.0f, typeValue->load());

    {
        // The opaque floor hides the panel below its top edge, except where its corners round off;
        // not blending the panel there saves a sixth of its pixels.
        const juce::Graphics::ScopedSaveState panel (g);
        g.excludeClipRegion ({ 12, getHeight() - (int) floorHeight, getWidth() - 24, (int) floorHeight });
        g.setColour (juce::Colour (0x8c061430));
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 12.0f);
    }

    juce::Path floor;
    floor.addRoundedRectangle (0.0f, floorTop, W, floorHeight, 12.0f, 12.0f, false, false, true, true);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff14606e), 0.0f, floorTop,
                                             juce::Colour (0xff0b3a45), 0.0f, H, false));
    g.fillPath (floor);

    {
        const juce::Graphics::ScopedSaveState joints (g);
        g.reduceClipRegion (floor);
        g.setColour (juce::Colour (0x12ffffff));

        for (float x = 19.0f; x < W; x += 19.0f)
            g.fillRect (juce::Rectangle<float> (x, floorTop, 1.0f, floorHeight));

        g.fillRect (juce::Rectangle<float> (0.0f, floorTop + 19.0f, W, 1.0f));
    }

    g.setColour (juce::Colour (0xccffcf3f));
    g.fillRect (juce::Rectangle<float> (0.0f, floorTop, W, 1.5f));

    g.setColour (juce::Colour (0xff1d3b66));
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 12.0f, 1.0f);

    const auto nameFont = velmo::font (12.5f, juce::Font::bold);
    const auto rangeFont = velmo::font (10.5f, juce::Font::plain);
    const auto wordFont = velmo::font (14.0f, juce::Font::bold);
    const auto noteFont = velmo::font (11.5f, juce::Font::plain);
    const juce::Colour faceColour (0xff2a0f1c);
    const juce::PathStrokeType faceStroke (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType lineStroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (int i = 0; i < numCushions; ++i)
    {
        const auto L = levels[(size_t) i];
        const auto fi = (float) i;
        const auto cx = (fi + 0.5f) * slot - 4.0f;
        const auto baseY = floorTop + 4.0f;
        const auto s = 1.0f - 0.44f * fi / 6.0f;
        const auto C = juce::Colour (0xffb51f3c).interpolatedWith (juce::Colour (0xffff5c74), fi / 6.0f);
        const auto dark = C.darker (0.35f);

        const auto squash = L * (0.55f + 0.25f * std::sin (1.9f * phase + fi));
        const auto cw = 104.0f * (1.0f + 0.12f * squash);
        const auto ch = 68.0f * (1.0f - 0.45f * squash);
        const auto sway = 4.0f * L * std::sin (6.0f * phase + fi);

        {
            const juce::Graphics::ScopedSaveState figure (g);

            g.setColour (juce::Colour (0x47000000));
            g.fillEllipse (cx - 0.55f * cw * s, baseY - 4.0f * s, 1.1f * cw * s, 9.0f * s);

            g.addTransform (juce::AffineTransform::scale (s).translated (cx, baseY));

            juce::Path nozzle;
            nozzle.startNewSubPath (cw / 2.0f - 12.0f, -0.3f * ch - 9.0f);
            nozzle.lineTo (cw / 2.0f + 22.0f, sway - 15.0f);
            nozzle.quadraticTo (cw / 2.0f + 28.0f, sway - 9.0f, cw / 2.0f + 22.0f, sway - 3.0f);
            nozzle.lineTo (cw / 2.0f - 12.0f, -0.3f * ch + 9.0f);
            nozzle.closeSubPath();
            g.setColour (dark);
            g.fillPath (nozzle);

            g.setColour (C.brighter (0.15f));
            g.fillEllipse (cw / 2.0f + 20.0f, sway - 15.5f, 6.0f, 13.0f);
            g.setColour (juce::Colour (0x992a0f1c));
            g.fillEllipse (cw / 2.0f + 22.5f, sway - 12.0f, 2.5f, 6.0f);

            g.setGradientFill (juce::ColourGradient (C.brighter (0.25f), 0.0f, -ch, dark, 0.0f, 0.0f, false));
            g.fillEllipse (-cw / 2.0f, -ch, cw, ch);

            juce::Path seam;
            seam.startNewSubPath (-cw / 2.0f + 2.0f, -ch / 2.0f);
            seam.quadraticTo (0.0f, -0.34f * ch, cw / 2.0f - 2.0f, -ch / 2.0f);
            g.setColour (dark.withAlpha ((juce::uint8) 0x99));
            g.strokePath (seam, lineStroke);

            g.setColour (juce::Colour (0x47ffffff));
            g.fillEllipse (-0.32f * cw, -0.9f * ch, 0.34f * cw, 0.2f * ch);

            const auto ey = -0.66f * ch;
            const float eyeX[] = { -0.16f * cw, 0.1f * cw };

            g.setColour (juce::Colour (0xffff9fb0).withAlpha (0.45f + 0.4f * L));
            g.fillEllipse (eyeX[0] - 15.0f, ey + 5.0f, 10.0f, 6.0f);
            g.fillEllipse (eyeX[1] + 7.0f, ey + 5.0f, 10.0f, 6.0f);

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
                g.strokePath (eyes, faceStroke);

                const auto mh = 4.0f + 3.0f * L * (0.6f + 0.4f * std::sin (2.3f * phase));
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

                juce::Path smile;
                smile.addCentredArc (-2.0f, -0.47f * ch, 7.0f, 5.0f, 0.0f,
                                     0.6f * juce::MathConstants<float>::pi, 1.4f * juce::MathConstants<float>::pi, true);
                g.strokePath (smile, lineStroke);
            }

            if (L > 0.03f)
            {
                for (int p = 0; p < 6; ++p)
                {
                    const auto fp = (float) p;
                    const auto t = fraction (0.06f * (1.0f + 0.08f * fi) * phase + fp / 6.0f);
                    const auto x = cw / 2.0f + 30.0f + 64.0f * t;
                    const auto y = sway - 15.0f - 50.0f * t + 5.0f * std::sin (0.5f * phase + 1.7f * fp);
                    const auto r = 5.0f + 15.0f * t;

                    g.setColour (juce::Colour (p % 2 == 0 ? 0xffa6d94f : 0xffd5e86a).withAlpha ((1.0f - t) * L * 0.6f));
                    g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
                }
            }
        }

        g.setFont (nameFont);
        g.setColour (juce::Colours::white);
        g.drawText (cushionNames[i], juce::Rectangle<float> (fi * slot, floorTop + 9.0f, slot, 15.0f),
                    juce::Justification::centred, true);

        g.setFont (rangeFont);
        g.setColour (juce::Colour (0xcccfe3ff));
        g.drawText (rangeText (i), juce::Rectangle<float> (fi * slot, floorTop + 22.0f, slot, 15.0f),
                    juce::Justification::centred, true);

        const auto note = lastNotes[(size_t) i];

        if (L > 0.03f && note >= 0)
        {
            const auto by = juce::jmax (6.0f, floorTop - 68.0f * s - 40.0f - 26.0f);
            const auto left = fi * slot + 7.0f;
            const auto width = slot - 14.0f;

            juce::Path bubble;
            bubble.addRoundedRectangle (left, by, width, 40.0f, 9.0f);
            bubble.addTriangle (cx - 10.0f, by + 39.0f, cx + 6.0f, by + 39.0f, cx - 4.0f * s, by + 50.0f);
            g.setColour (juce::Colours::white.withAlpha (L));
            g.fillPath (bubble);

            g.setFont (wordFont);
            g.setColour (juce::Colour (0xff0a2147).withAlpha (L));
            g.drawText (fartWord (type, note), juce::Rectangle<float> (left, by + 2.0f, width, 22.0f),
                        juce::Justification::centred, true);

            g.setFont (noteFont);
            g.setColour (juce::Colour (0xff12386e).withAlpha (L));
            g.drawText (noteLine (note), juce::Rectangle<float> (left, by + 20.0f, width, 18.0f),
                        juce::Justification::centred, true);
        }
    }
}
