#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmo
{
    // The one place that names the editor's typeface. Only the bold and italic flags of
    // juce::Font::FontStyleFlags count; they choose the typeface style name.
    juce::Font font (float height, int styleFlags);
}
