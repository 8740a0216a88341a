#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// A file name with one printf-style field: for a number "%d", "%i" or with a width, as in
// "pups-%03d.wav", or for a name "%s"; "%%" stands for a percent sign.
class FilePattern
{
public:
    enum class Field
    {
        number,
        name
    };

    // Fails, in one line, unless the text has exactly one field of that kind and no other "%"
    static juce::Result parse (const juce::String& text, FilePattern& pattern, Field field = Field::number);

    juce::String fill (int number) const;
    juce::String fill (const juce::String& name) const;

    // The digits the number field is padded to; 0 when it is not
    int getWidth() const { return width; }

private:
    juce::String before, after;
    int width = 0;
    bool zeroPadded = false;
};
} // namespace render
