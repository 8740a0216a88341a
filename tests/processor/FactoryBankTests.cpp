/*
 * Checks the factory presets against the processor's parameters and shows that their stored forms
 * load the same sounds. The first test looks at the list itself, its names, slugs and values; the
 * second sends each preset to one processor directly and to another through its state file, using
 * expectValues for both. The third takes the states out of the LV2 bundle's text and compares them
 * with the programs. The folder and the bundle's file come in as the macros TUUTOMAT_PRESET_FOLDER
 * and TUUTOMAT_LV2_PRESETS.
 */
#include <processor/FactoryBank.h>
#include <processor/TuutomatProcessor.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
// The name is UTF-8, which juce::String has to be told: its plain char constructor is meant for
// ASCII
juce::String nameOf (const bank::Preset& preset)
{
    return juce::String (juce::CharPointer_UTF8 (preset.name));
}

// Every parameter of the processor holds the preset's value
void expectValues (TuutomatProcessor& processor, const bank::Preset& preset)
{
    // Goes through the processor's parameters and not the preset's columns, so a newly added
    // parameter is checked as well. getValue() is normalised to 0 to 1 and has to be converted
    // before it compares with the preset's value.
    for (auto* each : processor.getParameters())
    {
        const auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (each);
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), preset.value (parameter.getParameterID()))
            << nameOf (preset) << ": " << parameter.getParameterID();
    }
}
} // namespace

TEST (FactoryBank, HoldsAboutADozenNamedCompleteSounds)
{
    const auto& presets = bank::factoryPresets();
    EXPECT_GE (presets.size(), 10u);
    EXPECT_LE (presets.size(), 16u);

    std::set<juce::String> names, slugs;
    TuutomatProcessor processor;

    for (const auto& preset : presets)
    {
        // insert() reports false for a duplicate; the lower case makes names that differ in case
        // alone count as one, as findPreset ignores case too
        EXPECT_TRUE (names.insert (nameOf (preset).toLowerCase()).second) << nameOf (preset);
        EXPECT_TRUE (slugs.insert (bank::presetSlug (preset)).second) << bank::presetSlug (preset);
        EXPECT_EQ (bank::findPreset (nameOf (preset).toUpperCase()), &preset);

        // Each value lies in its range and on its step, so that nothing moves it when it loads
        for (size_t i = 0; i < preset.values.size(); ++i)
        {
            const auto* parameter = processor.apvts.getParameter (bank::presetColumns[i]);
            ASSERT_NE (parameter, nullptr) << bank::presetColumns[i];
            EXPECT_FLOAT_EQ (parameter->getNormalisableRange().snapToLegalValue (preset.values[i]), preset.values[i])
                << nameOf (preset) << " " << bank::presetColumns[i];
        }
    }

    EXPECT_EQ (bank::findPreset ("Kein solcher Klang"), nullptr);
    EXPECT_EQ (bank::presetSlug (*bank::findPreset ("Nasser Lappen")), "nasser-lappen");
}

TEST (FactoryBank, EachPresetReachesTheProcessorDirectlyAndThroughItsStateFile)
{
    const juce::File folder (TUUTOMAT_PRESET_FOLDER);

    for (const auto& preset : bank::factoryPresets())
    {
        // A new processor for each way in, so that no value left by another preset can hide one
        // that failed to load
        TuutomatProcessor direct;
        bank::applyPreset (preset, direct);
        expectValues (direct, preset);

        juce::MemoryBlock block;
        ASSERT_TRUE (folder.getChildFile (nameOf (preset) + ".tuutomat").loadFileAsData (block)) << nameOf (preset);
        TuutomatProcessor loaded;
        loaded.setStateInformation (block.getData(), (int) block.getSize());
        expectValues (loaded, preset);
    }

    // Each preset has found its file above, so equal counts mean that no other state file lies in
    // the folder
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tuutomat").size(),
               (int) bank::factoryPresets().size());
}

// The LV2 bundle's presets are the programs; each carries its whole sound, so "Standard" after
// another sound brings back every default
TEST (FactoryBank, TheLv2PresetsAreTheProgramsWithAllTheirValues)
{
    const auto ttl = juce::File (TUUTOMAT_LV2_PRESETS).loadFileAsString();
    const auto names = bank::programNames();

    for (int index = 0; index < names.size(); ++index)
    {
        const auto label = "rdfs:label \"" + names[index] + "\"";
        ASSERT_TRUE (ttl.contains (label)) << names[index];
        // The state is the quoted text after the first StateString behind this label, so in the
        // file a preset's label must come before its state
        const auto state = ttl.fromFirstOccurrenceOf (label, false, false)
                              .fromFirstOccurrenceOf (":StateString> \"", false, false)
                              .upToFirstOccurrenceOf ("\"", false, false);

        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (state)) << names[index];

        TuutomatProcessor expected, loaded;
        expected.setCurrentProgram (index);
        // Starts from a different program, 6 or, for 6 itself, 1, so that a value missing from the
        // state would keep the other sound's setting and show up below
        loaded.setCurrentProgram (index == 6 ? 1 : 6);
        loaded.setStateInformation (block.getData(), (int) block.getSize());

        for (int i = 0; i < expected.getParameters().size(); ++i)
            EXPECT_EQ (loaded.getParameters()[i]->getValue(), expected.getParameters()[i]->getValue())
                << names[index] << " " << i;
    }
}
