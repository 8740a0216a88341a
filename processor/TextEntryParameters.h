#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tuut
{
// The framework's parameters, reading typed text as the renderer's --set does (plainValueFromText):
// in the editor's value boxes and a host's text entry alike. Text that is no value of the
// parameter leaves it where it is.
class FloatParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

private:
    float getValueForText (const juce::String& text) const override;
};

class ChoiceParameter : public juce::AudioParameterChoice
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;

private:
    float getValueForText (const juce::String& text) const override;
};
} // namespace tuut
