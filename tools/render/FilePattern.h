#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// A file name with one printf-style field for a number: "%d", "%i" or with a width, as in
// "pups-%03d.wav"; "%%" stands for a percent sign.
class FilePattern
{
public:
    // Fails, in one line, unless the text has exactly one such field and no other "%"
    static juce::Result parse (const juce::String& text, FilePattern& pattern);

    juce::String fill (int number) const;

private:
    juce::String before, after;
    int width = 0;
    bool zeroPadded = false;
};
} // namespace render
