/*
 * Turns typed text into a normalised value through one helper, so that float and choice parameters
 * read it alike.
 */
#include <processor/TextEntryParameters.h>
#include <processor/ValueText.h>

namespace tuut
{
namespace
{
    float normalisedValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto value = plainValueFromText (parameter, text);
        // The fallback is already normalised, so only a parsed plain value goes through
        // convertTo0to1.
        return value.has_value() ? parameter.convertTo0to1 (*value) : parameter.getValue();
    }
} // namespace

float FloatParameter::getValueForText (const juce::String& text) const
{
    return normalisedValueFromText (*this, text);
}

float ChoiceParameter::getValueForText (const juce::String& text) const
{
    return normalisedValueFromText (*this, text);
}
} // namespace tuut
