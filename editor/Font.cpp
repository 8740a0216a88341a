#include <editor/Font.h>

namespace velmo
{
    juce::Font font (float height, int styleFlags)
    {
        const bool bold = (styleFlags & juce::Font::bold) != 0;
        const bool italic = (styleFlags & juce::Font::italic) != 0;

        const char* styleName = bold ? (italic ? "Bold Italic" : "Bold")
                                     : (italic ? "Italic" : "Regular");

        return juce::Font ("Avenir Next", styleName, height);
    }
}
