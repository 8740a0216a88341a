#include <processor/NumberText.h>
#include <tools/render/NoteName.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
std::optional<int> noteFromText (const juce::String& text)
{
    if (const auto number = tuut::readWholeNumber (text, 0, 127))
        return number;

    // The editor's keyboard names its keys with sharps, middle C in octave 4
    for (int note = 0; note < 128; ++note)
        if (text.trim().equalsIgnoreCase (juce::MidiMessage::getMidiNoteName (note, true, true, 4)))
            return note;

    return std::nullopt;
}
} // namespace render
