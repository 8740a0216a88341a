#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmo
{
    // The one place that names the editor's typeface: "Avenir Next", or where it is missing the
    // system's default sans-serif, in the same style. Only the bold and italic flags of
    // juce::Font::FontStyleFlags count; they choose the typeface style.
    juce::Font font (float height, int styleFlags);
}
