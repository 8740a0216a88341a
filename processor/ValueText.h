#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tuut
{
// Reads a value for a parameter the way a user writes it and gives the plain value, snapped and
// clamped to the parameter's range, or nothing where the text is no value of it:
// - a plain number in the parameter's own units ("0.6", "-6", or a choice index "1"); a number
//   beyond the range is read in the unit its texts show instead where that brings it within
//   ("50" of a percentage as 50 %, "500" of a length as 500 ms);
// - one of the parameter's own value texts ("Knatterer", "endlos", "Üppig");
// - a number with one of the units its texts use ("60 %", "-6 dB", "500 ms", "1.5 s").
// A decimal comma reads as a point ("0,5 s").
std::optional<float> plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);

// Whether the text is a value beyond the parameter's range, which plainValueFromText clamps
// ("150 %", "-30 dB", or "20" of a gain)
bool isBeyondRange (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace tuut
