#pragma once

#include <juce_graphics/juce_graphics.h>

// The width a line of text takes in a font, trailing whitespace included, as it is laid out
inline float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
