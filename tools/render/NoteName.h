#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{
// The MIDI note a text names: a name as the editor's keyboard shows it, C4 being note 60, with
// sharps or flats ("C4", "F#2", "Bb3", "Eb4", "c-1" to "G9", in any letter case) and H for B as
// in German ("H3" is "B3"), or a MIDI note number 0 to 127
std::optional<int> noteFromText (const juce::String& text);
} // namespace render
