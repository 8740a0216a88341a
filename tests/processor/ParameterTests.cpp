#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <stdexcept>

namespace
{

struct ParameterRow
{
    const char* id;
    const char* name;
    bool isChoice;
    float start, end, interval, skew, defaultValue;
};

const ParameterRow parameterTable[] = {
    { "type",     "Typ",           true,  0.0f,   3.0f,  1.0f,   1.0f,       0.0f },
    { "mode",     "Spiel",         true,  0.0f,   1.0f,  1.0f,   1.0f,       0.0f },
    { "pressure", "Druck",         false, 0.0f,   1.0f,  0.001f, 1.0f,       0.6f },
    { "length",   "Länge",         false, 0.2f,   8.0f,  0.01f,  0.4727066f, 3.0f },
    { "flutter",  "Flattern",      false, 0.0f,   1.0f,  0.001f, 1.0f,       0.4f },
    { "wetness",  "Feuchte",       false, 0.0f,   1.0f,  0.001f, 1.0f,       0.2f },
    { "tension",  "Spannung",      false, 0.0f,   1.0f,  0.001f, 1.0f,       0.5f },
    { "cheeks",   "Backen",        false, -1.0f,  1.0f,  0.001f, 1.0f,       0.0f },
    { "sag",      "Absacker",      false, 0.0f,   1.0f,  0.001f, 1.0f,       0.4f },
    { "release",  "Ausklang",      false, 0.01f,  2.0f,  0.001f, 0.3276903f, 0.15f },
    { "cabin",    "Kabine",        false, 0.0f,   1.0f,  0.001f, 1.0f,       0.15f },
    { "gain",     "Lautstärke",    false, -24.0f, 6.0f,  0.1f,   1.0f,       0.0f },
};

TEST (Parameters, TwelveInHostOrderWithTheirIdsNamesRangesAndDefaults)
{
    TuutomatProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);

        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), juce::String (juce::CharPointer_UTF8 (row.name)));
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr, row.isChoice);
        EXPECT_EQ (row.isChoice, dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValue()), row.defaultValue);
        EXPECT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), p->convertFrom0to1 (p->getValue()));
    }
}

TEST (Parameters, ChoiceLists)
{
    TuutomatProcessor processor;
    auto& type = dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "type"));
    auto& mode = dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "mode"));
    EXPECT_EQ (type.choices, juce::StringArray ({ "Trompete", "Knatterer", "Schleicher", "Feuchter" }));
    EXPECT_EQ (mode.choices, juce::StringArray ({ "Halten", "Einmalig" }));
}

TEST (Parameters, SkewPutsTheMiddleOfTheTravelAtTwoSecondsAndAQuarterSecond)
{
    TuutomatProcessor processor;
    EXPECT_NEAR (parameter (processor, "length").convertFrom0to1 (0.5f), 2.0f, 0.005f);
    EXPECT_NEAR (parameter (processor, "length").convertFrom0to1 (0.25f), 0.615f, 0.005f);
    EXPECT_NEAR (parameter (processor, "length").convertFrom0to1 (0.75f), 4.44f, 0.005f);
    EXPECT_NEAR (parameter (processor, "release").convertFrom0to1 (0.5f), 0.25f, 0.0005f);
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

const TextCase textTable[] = {
    { "length", 0.2f, "200 ms" },   { "length", 0.99f, "990 ms" },  { "length", 1.01f, "1.0 s" },
    { "length", 3.0f, "3.0 s" },    { "length", 7.98f, "8.0 s" },   { "length", 7.99f, "endlos" },
    { "length", 8.0f, "endlos" },
    { "release", 0.01f, "10 ms" },  { "release", 0.15f, "150 ms" }, { "release", 1.0f, "1.00 s" },
    { "release", 2.0f, "2.00 s" },
    { "cheeks", -1.0f, "Knackig" }, { "cheeks", -0.5f, "Knackig" }, { "cheeks", -0.3f, "Normal" },
    { "cheeks", 0.0f, "Normal" },   { "cheeks", 0.3f, "Normal" },   { "cheeks", 0.5f, "Üppig" },
    { "cheeks", 1.0f, "Üppig" },
    { "gain", 0.0f, "0.0 dB" },     { "gain", -24.0f, "-24.0 dB" }, { "gain", 6.0f, "6.0 dB" },
    { "gain", -3.5f, "-3.5 dB" },
    { "pressure", 0.4f, "40 %" },   { "flutter", 0.15f, "15 %" },   { "cabin", 0.0f, "0 %" },
    { "wetness", 1.0f, "100 %" },   { "tension", 0.6f, "60 %" },    { "sag", 0.004f, "0 %" },
    { "type", 3.0f, "Feuchter" },   { "type", 0.0f, "Trompete" },   { "mode", 1.0f, "Einmalig" },
    { "mode", 0.0f, "Halten" },
};

void expectTexts (TuutomatProcessor& processor)
{
    for (const auto& row : textTable)
    {
        auto& p = parameter (processor, row.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (row.value), 3), juce::String (juce::CharPointer_UTF8 (row.text)))
            << row.id << " at " << row.value;
    }
}

TEST (Parameters, ValueTexts)
{
    TuutomatProcessor processor;
    expectTexts (processor);
}

struct CommaDecimal : public std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// Hosts may switch the whole process to a locale with a decimal comma.
TEST (Parameters, ValueTextsUseAPointUnderAGermanGlobalLocale)
{
    std::locale german (std::locale::classic(), new CommaDecimal());

    try
    {
        german = std::locale ("de_DE.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        std::cout << "de_DE.UTF-8 is not installed; a comma locale of its own stands in\n";
    }

    const auto previous = std::locale::global (german);
    TuutomatProcessor processor;
    expectTexts (processor);
    std::locale::global (previous);
}

} // namespace
