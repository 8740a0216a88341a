/*
 * Checks that typed text is turned into parameter values, through both tuut::plainValueFromText
 * and the parameter's own getValueForText. A table of cases covers text that must be read, one
 * test takes words that stand for a range of values, and the last covers text that must be
 * refused. Parameters are looked up by id in a live TuutomatProcessor, so the real ranges and
 * texts apply.
 */
#include <processor/TuutomatProcessor.h>
#include <processor/ValueText.h>

#include <gtest/gtest.h>

namespace
{
struct ValueCase
{
    const char* id;
    const char* text;
    // In the parameter's own units, not normalised: 0.8 for "80 %", 0.5 for "500 ms".
    float expected;
};

class ValueText : public testing::TestWithParam<ValueCase>
{
protected:
    TuutomatProcessor processor;
};

// The same reading for the renderer's --set and a host's or value box's text entry
TEST_P (ValueText, ReadsPlainValuesUnitsAndValueTexts)
{
    const auto& [id, text, expected] = GetParam();
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr);
    // Decoded explicitly as UTF-8, since a juce::String built from a plain char pointer expects
    // ASCII.
    const auto written = juce::String (juce::CharPointer_UTF8 (text));

    const auto value = tuut::plainValueFromText (*parameter, written);
    ASSERT_TRUE (value.has_value()) << text;
    EXPECT_NEAR (*value, expected, 1.0e-4f) << text;

    // getValueForText gives a normalised 0 to 1 value, so it is converted back before it is
    // compared with the same expected number.
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (written)), expected, 1.0e-4f) << text;
}

// Out-of-range numbers end at the limit: gain "-30" gives -24. A bare number may be a percentage
// or a fraction: wetness "50" gives 0.5, but pressure "1" gives 1, not 0.01. A bare release of
// "300" counts as milliseconds.
INSTANTIATE_TEST_SUITE_P (Parameters, ValueText, testing::Values (
    ValueCase { "type", "Knatterer", 1.0f },
    ValueCase { "type", "feuchter", 3.0f },
    ValueCase { "type", "2", 2.0f },
    ValueCase { "mode", "Einmalig", 1.0f },
    ValueCase { "gain", "-6 dB", -6.0f },
    ValueCase { "gain", "-6dB", -6.0f },
    ValueCase { "gain", "+3.5 dB", 3.5f },
    ValueCase { "gain", "-6", -6.0f },
    ValueCase { "gain", "-30", -24.0f },
    ValueCase { "gain", "-4,5 dB", -4.5f },
    ValueCase { "pressure", "80 %", 0.8f },
    ValueCase { "pressure", "0.8", 0.8f },
    ValueCase { "pressure", "1", 1.0f },
    ValueCase { "wetness", "50", 0.5f },
    ValueCase { "wetness", "150", 1.0f },
    ValueCase { "cabin", "30 %", 0.3f },
    ValueCase { "cabin", "0,25", 0.25f },
    ValueCase { "release", "500 ms", 0.5f },
    ValueCase { "release", "0.5 s", 0.5f },
    ValueCase { "release", "0,5 s", 0.5f },
    ValueCase { "release", "1.25 s", 1.25f },
    ValueCase { "release", "300", 0.3f },
    ValueCase { "length", "1.5 s", 1.5f },
    ValueCase { "length", "1,5 s", 1.5f },
    ValueCase { "length", "1500 ms", 1.5f },
    ValueCase { "length", "500 ms", 0.5f },
    ValueCase { "length", "endlos", 8.0f },
    ValueCase { "cheeks", "Normal", 0.0f },
    ValueCase { "cheeks", "1", 1.0f },
    ValueCase { "cheeks", "-6", -1.0f }));

TEST (ValueTextWords, NamedRangesGiveAValueThatShowsTheSameText)
{
    TuutomatProcessor processor;

    for (const auto* word : { "Knackig", "Üppig" })
    {
        auto* cheeks = processor.apvts.getParameter ("cheeks");
        const auto value = tuut::plainValueFromText (*cheeks, juce::CharPointer_UTF8 (word));

        ASSERT_TRUE (value.has_value()) << word;
        // The value itself is left open; it only has to display as the word that was typed.
        EXPECT_EQ (cheeks->getText (cheeks->convertTo0to1 (*value), 0), juce::String (juce::CharPointer_UTF8 (word)));
    }
}

TEST (ValueTextWords, WhatNoValueShowsIsRefusedAndLeavesTheParameterAlone)
{
    TuutomatProcessor processor;

    for (const auto& [id, text] : { std::pair { "type", "Furz" },
                                    std::pair { "mode", "" },
                                    std::pair { "pressure", "jjjjjj" },
                                    std::pair { "gain", "laut" },
                                    std::pair { "gain", "5 ms" },
                                    std::pair { "pressure", "60 dB" },
                                    std::pair { "length", "nan" },
                                    std::pair { "length", "1,5,0 s" } })
    {
        auto* parameter = processor.apvts.getParameter (id);
        EXPECT_FALSE (tuut::plainValueFromText (*parameter, text).has_value()) << id << " " << text;
        // Refused text returns the current normalised value, so a caller that sets the result
        // changes nothing.
        EXPECT_EQ (parameter->getValueForText (text), parameter->getValue()) << id << " " << text;
    }
}
} // namespace
