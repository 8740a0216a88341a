#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tuut
{
// A number at the start of a text and what follows it, e.g. -6 and "dB" from "-6 dB"
struct LeadingNumber
{
    double value = 0.0;
    juce::String rest;
};

// Reads numbers with a point as decimal separator whatever the locale; finite numbers only
std::optional<LeadingNumber> readLeadingNumber (const juce::String& text);

// The text as one number and nothing else
std::optional<double> readNumber (const juce::String& text);

// The text as one whole number within [minimum, maximum]
std::optional<int> readWholeNumber (const juce::String& text, int minimum, int maximum);
} // namespace tuut
