#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{
// The MIDI note a text names: a name as the editor's keyboard shows it, with sharps and C4 as
// note 60 ("C4", "F#2", "c-1" to "G9", in any letter case), or a MIDI note number 0 to 127
std::optional<int> noteFromText (const juce::String& text);
} // namespace render
