/*
 * Checks how text typed for a parameter becomes a plain value, using the parameters of a real
 * TuutomatProcessor. A table of cases covers choice names, numbers, units and special words, each
 * case running as a test of its own. Two further tests cover words that stand for a range of
 * values, where only the way back to text can be checked, and texts that must give no value.
 */
#include <processor/TuutomatProcessor.h>
#include <tools/render/ValueText.h>

#include <gtest/gtest.h>

namespace
{
struct ValueCase
{
    const char* id;
    const char* text;
    float expected;
};

class ValueText : public testing::TestWithParam<ValueCase>
{
protected:
    TuutomatProcessor processor;
};

TEST_P (ValueText, ReadsPlainValuesAndValueTexts)
{
    const auto& [id, text, expected] = GetParam();
    // An unknown id gives nullptr, so a mistyped case stops here instead of crashing below.
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr);

    const auto value = render::plainValueFromText (*parameter, juce::CharPointer_UTF8 (text));

    ASSERT_TRUE (value.has_value()) << text;
    // The tolerance leaves room for float rounding when units are converted, as from 500 ms to 0.5
    // s.
    EXPECT_NEAR (*value, expected, 1.0e-4f) << text;
}

// A bare number is taken in the parameter's plain unit, so "0.8" and "80 %" are the same pressure.
// Values outside the range are clamped, not refused: a gain of "-30" becomes -24. "endlos" is the
// length's value 8.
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
    ValueCase { "pressure", "80 %", 0.8f },
    ValueCase { "pressure", "0.8", 0.8f },
    ValueCase { "release", "500 ms", 0.5f },
    ValueCase { "release", "0.5 s", 0.5f },
    ValueCase { "release", "1.25 s", 1.25f },
    ValueCase { "length", "1.5 s", 1.5f },
    ValueCase { "length", "1500 ms", 1.5f },
    ValueCase { "length", "endlos", 8.0f },
    ValueCase { "cheeks", "Normal", 0.0f },
    ValueCase { "cheeks", "1", 1.0f }));

TEST (ValueTextWords, NamedRangesGiveAValueThatShowsTheSameText)
{
    TuutomatProcessor processor;

    for (const auto* word : { "Knackig", "Üppig" })
    {
        auto* cheeks = processor.apvts.getParameter ("cheeks");
        const auto value = render::plainValueFromText (*cheeks, juce::CharPointer_UTF8 (word));

        ASSERT_TRUE (value.has_value()) << word;
        // The text function expects a value from 0 to 1, so the plain value is converted first;
        // the 0 after it sets no limit on the text's length.
        EXPECT_EQ (cheeks->getText (cheeks->convertTo0to1 (*value), 0), juce::String (juce::CharPointer_UTF8 (word)));
    }
}

TEST (ValueTextWords, RejectsWhatNoValueShows)
{
    TuutomatProcessor processor;

    // The refused texts include units of another parameter, such as "5 ms" for a gain, a decimal
    // comma, and "nan", which number parsers often accept.
    for (const auto& [id, text] : { std::pair { "type", "Furz" },
                                    std::pair { "mode", "" },
                                    std::pair { "gain", "laut" },
                                    std::pair { "gain", "5 ms" },
                                    std::pair { "pressure", "60 dB" },
                                    std::pair { "length", "nan" },
                                    std::pair { "length", "1,5 s" } })
        EXPECT_FALSE (render::plainValueFromText (*processor.apvts.getParameter (id), text).has_value())
            << id << " " << text;
}
} // namespace
