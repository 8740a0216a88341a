/*
 * Pins down what hosts, saved states and users see of the parameters: their IDs and order, their
 * defaults, the skew of the time controls and the text shown for a value. The defaults are
 * compared with both the voices' own starting values and the parameter table. The text table is
 * run twice, under the locale in force and under one with a decimal comma, and has to give the
 * same strings.
 */
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <stdexcept>

namespace
{

// The order hosts see and automate the parameters in, and the IDs saved states carry: fixed for
// good, whatever the table becomes
TEST (Parameters, KeepTheIdsAndOrderHostsRelyOn)
{
    const juce::StringArray ids { "type", "mode", "pressure", "length", "flutter", "wetness",
                                  "tension", "cheeks", "sag", "release", "cabin", "gain" };
    TuutomatProcessor processor;
    const auto& parameters = processor.getParameters();
    // Ends the test on a different count, before the loop indexes both lists together.
    ASSERT_EQ (parameters.size(), ids.size());

    for (int i = 0; i < ids.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        EXPECT_EQ (p->getVersionHint(), 1) << ids[i];
    }
}

// A default off its range's steps would be moved by the tree, and the voices, which start from
// the table's defaults, would then play a sound other than the one the parameters show
TEST (Parameters, StartAtTheDefaultsTheVoicesStartFrom)
{
    TuutomatProcessor processor;
    const tuut::Params voice;
    // Only the ten parameters that tuut::Params holds; cabin and gain are covered by the loop over
    // the table below. Type and mode become floats because the tree stores every raw value as one.
    const std::pair<const char*, float> settings[] {
        { "type", (float) voice.type }, { "mode", (float) voice.oneShot }, { "pressure", voice.pressure },
        { "length", voice.length }, { "flutter", voice.flutter }, { "wetness", voice.wetness },
        { "tension", voice.tension }, { "cheeks", voice.cheeks }, { "sag", voice.sag }, { "release", voice.release },
    };

    for (const auto& [id, value] : settings)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;

    for (const auto& info : tuut::kParameters)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (info.id)->load(), info.defaultValue) << info.id;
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
        // Expected texts are longer than the maximum length of 3 passed here, so the parameters
        // must not shorten them. The table is decoded as UTF-8 for the sake of "Üppig".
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
    // The locale owns the facet and deletes it. If the named locale below throws, this one stays
    // in place.
    std::locale german (std::locale::classic(), new CommaDecimal());

    try
    {
        german = std::locale ("de_DE.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        std::cout << "de_DE.UTF-8 is not installed; a comma locale of its own stands in\n";
    }

    // This changes the whole process, so the previous locale has to be put back for later tests;
    // expectTexts uses only EXPECT checks and cannot end the test before that. A named locale also
    // switches the C library's formatting. The processor is built after the switch, so its setup
    // runs under the comma too.
    const auto previous = std::locale::global (german);
    TuutomatProcessor processor;
    expectTexts (processor);
    std::locale::global (previous);
}

} // namespace
