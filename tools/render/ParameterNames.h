#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// The parameter a user names: by its ID or by its German name as the editor shows it, in any
// letter case, with "ae", "oe", "ue" and "ss" for "ä", "ö", "ü" and "ß" ("Laenge"); or nullptr
juce::RangedAudioParameter* findParameter (const juce::AudioProcessor& processor, const juce::String& name);

// The parameter's ID, for those that have one
juce::String idOf (const juce::AudioProcessorParameter& parameter);
} // namespace render
