#include <processor/NumberText.h>
#include <tools/render/NoteName.h>

namespace render
{
std::optional<int> noteFromText (const juce::String& text)
{
    if (const auto number = tuut::readWholeNumber (text, 0, 127))
        return number;

    // C D E F G A B, with H as the German name of B
    const auto name = text.trim();
    const auto letter = juce::String ("CDEFGABH").indexOfChar (juce::CharacterFunctions::toUpperCase (name[0]));
    constexpr int pitchClasses[] { 0, 2, 4, 5, 7, 9, 11, 11 };

    if (letter < 0)
        return std::nullopt;

    const auto accidental = name[1] == '#' ? 1 : name[1] == 'b' ? -1 : 0;
    const auto octave = tuut::readWholeNumber (name.substring (accidental != 0 ? 2 : 1), -1, 9);

    if (! octave.has_value() || ! name.substring (1).containsOnly ("#b-0123456789"))
        return std::nullopt;

    // Middle C, note 60, is C4, as on the editor's keyboard
    const auto note = 12 * (*octave + 1) + pitchClasses[letter] + accidental;
    return note >= 0 && note <= 127 ? std::optional<int> (note) : std::nullopt;
}
} // namespace render
