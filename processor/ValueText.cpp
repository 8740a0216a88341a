#include <processor/NumberText.h>
#include <processor/ValueText.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tuut
{
namespace
{
    // Texts compare without blanks and letter case: "-6dB" reads as "-6 dB"
    juce::String comparable (const juce::String& text)
    {
        return text.removeCharacters (" \t").toLowerCase();
    }

    // A number with its unit, milliseconds taken as seconds so that "500 ms" meets "0.50 s"
    struct Quantity
    {
        double value;
        juce::String unit;
    };

    std::optional<Quantity> readQuantity (const juce::String& text)
    {
        const auto number = readLeadingNumber (text);

        if (! number.has_value() || number->rest.isEmpty())
            return std::nullopt;

        const auto unit = comparable (number->rest);

        if (unit == "ms")
            return Quantity { number->value / 1000.0, "s" };

        return Quantity { number->value, unit };
    }

    // Every value the parameter can take, with the text it shows for it
    std::vector<std::pair<float, juce::String>> valueTexts (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto span = range.end - range.start;
        const auto count = range.interval > 0.0f ? juce::roundToInt (span / range.interval) : 1000;

        std::vector<std::pair<float, juce::String>> texts;
        texts.reserve ((size_t) count + 1);

        for (int i = 0; i <= count; ++i)
        {
            const auto value = range.snapToLegalValue (range.start + span * (float) i / (float) count);
            texts.emplace_back (value, parameter.getText (parameter.convertTo0to1 (value), 0));
        }

        return texts;
    }

    // The text with a decimal comma read as a point, where it has no point of its own
    juce::String withDecimalPoint (const juce::String& text)
    {
        return text.containsChar ('.') || text.indexOfChar (',') != text.lastIndexOfChar (',')
                 ? text
                 : text.replaceCharacter (',', '.');
    }

    // The value whose text is the one written, or for a quantity, lies nearest to it
    std::optional<float> closestValue (const juce::RangedAudioParameter& parameter,
                                       const std::optional<Quantity>& quantity, const juce::String& wanted)
    {
        // How far a value's own text lies from what was written; none where they cannot meet
        const auto distance = [&] (const juce::String& valueText) -> std::optional<double>
        {
            if (! quantity.has_value())
                return comparable (valueText) == wanted ? std::optional<double> (0.0) : std::nullopt;

            const auto shown = readQuantity (valueText);

            if (! shown.has_value() || shown->unit != quantity->unit)
                return std::nullopt;

            return std::abs (shown->value - quantity->value);
        };

        auto best = std::numeric_limits<double>::infinity();
        std::vector<float> closest;

        for (const auto& [value, valueText] : valueTexts (parameter))
        {
            const auto d = distance (valueText);

            if (! d.has_value() || *d > best)
                continue;

            if (*d < best)
            {
                best = *d;
                closest.clear();
            }

            closest.push_back (value);
        }

        if (closest.empty())
            return std::nullopt;

        // Many values share a rounded text ("1.5 s", "Normal"): take the middle one
        return closest[closest.size() / 2];
    }

    // Whether the parameter's texts of the quantity's unit reach it
    bool isShown (const juce::RangedAudioParameter& parameter, const Quantity& wanted)
    {
        auto lowest = std::numeric_limits<double>::infinity();
        auto highest = -lowest;

        for (const auto& [value, valueText] : valueTexts (parameter))
            if (const auto shown = readQuantity (valueText); shown.has_value() && shown->unit == wanted.unit)
            {
                lowest = std::min (lowest, shown->value);
                highest = std::max (highest, shown->value);
            }

        return wanted.value >= lowest && wanted.value <= highest;
    }

    // A number beyond the range read in a unit the parameter's texts show ("50" as "50 %"), where
    // their values of that unit reach it
    std::optional<float> valueInShownUnit (const juce::RangedAudioParameter& parameter, double number)
    {
        for (const auto& wanted : { Quantity { number, "%" }, Quantity { number / 1000.0, "s" } })
            if (isShown (parameter, wanted))
                return closestValue (parameter, wanted, {});

        return std::nullopt;
    }
} // namespace

std::optional<float> plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& written)
{
    const auto text = withDecimalPoint (written);
    const auto& range = parameter.getNormalisableRange();

    if (const auto number = readNumber (text))
    {
        if (*number < range.start || *number > range.end)
            if (const auto value = valueInShownUnit (parameter, *number))
                return value;

        return range.snapToLegalValue ((float) *number);
    }

    return closestValue (parameter, readQuantity (text), comparable (text));
}

bool isBeyondRange (const juce::RangedAudioParameter& parameter, const juce::String& written)
{
    const auto text = withDecimalPoint (written);
    const auto& range = parameter.getNormalisableRange();

    if (const auto number = readNumber (text))
        return (*number < range.start || *number > range.end) && ! valueInShownUnit (parameter, *number).has_value();

    const auto quantity = readQuantity (text);
    return quantity.has_value() && closestValue (parameter, quantity, {}).has_value() && ! isShown (parameter, *quantity);
}
} // namespace tuut
