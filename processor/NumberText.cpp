/*
 * Parses numbers from text in three layers, each adding a condition to the one before: a leading
 * number with its remainder, a number with nothing after it, and a whole number in a range.
 */
#include <processor/NumberText.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace tuut
{
std::optional<LeadingNumber> readLeadingNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* begin = trimmed.toRawUTF8();
    const auto* end = begin + std::strlen (begin);

    // from_chars takes a minus sign but no plus sign
    const auto* digits = (begin != end && *begin == '+') ? begin + 1 : begin;

    // With the plus sign skipped, from_chars would otherwise read "+-5" as -5.
    if (digits != begin && digits != end && *digits == '-')
        return std::nullopt;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (digits, end, value);

    // from_chars also accepts "inf" and "nan", which are refused here.
    if (error != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return LeadingNumber { value, juce::String::fromUTF8 (stop, (int) (end - stop)).trim() };
}

std::optional<double> readNumber (const juce::String& text)
{
    const auto number = readLeadingNumber (text);

    if (! number.has_value() || number->rest.isNotEmpty())
        return std::nullopt;

    return number->value;
}

std::optional<int> readWholeNumber (const juce::String& text, int minimum, int maximum)
{
    const auto number = readNumber (text);

    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined.
    if (! number.has_value() || *number != std::floor (*number) || *number < minimum || *number > maximum)
        return std::nullopt;

    return (int) *number;
}
} // namespace tuut
