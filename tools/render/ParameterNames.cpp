/*
 * Finds a processor's parameter by the name a user typed: the typed text and each candidate's ID
 * and display name go through the same folding, so spellings meet whichever side has the umlaut.
 */
#include <tools/render/ParameterNames.h>

namespace render
{
namespace
{
    juce::String comparable (const juce::String& name)
    {
        // Lower case comes first, so that "Ä" has become "ä" before the replacements, which know
        // only the small letters.
        return name.toLowerCase()
            .replace (juce::String::fromUTF8 ("ä"), "ae")
            .replace (juce::String::fromUTF8 ("ö"), "oe")
            .replace (juce::String::fromUTF8 ("ü"), "ue")
            .replace (juce::String::fromUTF8 ("ß"), "ss");
    }
} // namespace

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    return withId != nullptr ? withId->getParameterID() : juce::String();
}

juce::RangedAudioParameter* findParameter (const juce::AudioProcessor& processor, const juce::String& name)
{
    const auto wanted = comparable (name.trim());

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (comparable (idOf (*ranged)) == wanted || comparable (ranged->getName (100)) == wanted)
                return ranged;

    return nullptr;
}
} // namespace render
