#include <processor/FactoryBank.h>
#include <processor/TuutomatProcessor.h>
#include <processor/UserPresets.h>

#include "PlainValues.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Each kind of step undoes to the sound and preset before it and redoes to the one after
TEST (SoundHistory, EachKindOfStepUndoesAndRedoesAsOne)
{
    TuutomatProcessor processor;
    auto& history = processor.history;
    EXPECT_FALSE (history.canUndo());

    // A knob's drag: many values within one gesture
    auto* pressure = processor.apvts.getParameter ("pressure");
    pressure->beginChangeGesture();
    for (auto value : { 0.65f, 0.7f, 0.75f })
        setPlain (processor, "pressure", value);
    pressure->endChangeGesture();

    // A button's click
    juce::ParameterAttachment mode (*processor.apvts.getParameter ("mode"), [] (float) {}, nullptr);
    mode.setValueAsCompleteGesture (1.0f);

    // A preset, then a reset
    history.perform ([&] { processor.setCurrentProgram (6); });
    EXPECT_EQ (processor.chosenPreset.name, "Tuba");
    history.perform ([&] { bank::applyDefaults (processor); processor.markPreset ("Standard"); });

    // A change to nothing is no step
    history.perform ([] {});

    const auto defaults = processor.normalisedValues();
    ASSERT_TRUE (history.undo()); // the reset
    EXPECT_FLOAT_EQ (plain (processor, "length"), 2.5f);
    EXPECT_EQ (processor.chosenPreset.name, "Tuba");
    ASSERT_TRUE (history.undo()); // the preset
    EXPECT_EQ (processor.chosenPreset.name, "Standard");
    EXPECT_FLOAT_EQ (plain (processor, "mode"), 1.0f);
    EXPECT_NEAR (plain (processor, "pressure"), 0.75f, 1.0e-6f);
    ASSERT_TRUE (history.undo()); // the click
    EXPECT_FLOAT_EQ (plain (processor, "mode"), 0.0f);
    ASSERT_TRUE (history.undo()); // the drag, all of it
    EXPECT_NEAR (plain (processor, "pressure"), 0.6f, 1.0e-6f);
    EXPECT_FALSE (history.canUndo());

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (history.redo());

    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (processor.normalisedValues(), defaults);
    EXPECT_EQ (processor.chosenPreset.name, "Standard");
}

TEST (SoundHistory, AStepAfterAnUndoDropsTheRedo)
{
    TuutomatProcessor processor;
    juce::ParameterAttachment type (*processor.apvts.getParameter ("type"), [] (float) {}, nullptr);
    type.setValueAsCompleteGesture (1.0f);
    type.setValueAsCompleteGesture (2.0f);

    ASSERT_TRUE (processor.history.undo());
    type.setValueAsCompleteGesture (3.0f);
    EXPECT_FALSE (processor.history.canRedo());

    ASSERT_TRUE (processor.history.undo());
    EXPECT_FLOAT_EQ (plain (processor, "type"), 1.0f);
}

// A loaded sound that is a program carries its name; any other none
TEST (SoundHistory, ALoadedProgramIsNamed)
{
    TuutomatProcessor tuba, other;
    tuba.setCurrentProgram (6);
    juce::MemoryBlock block;
    tuba.getStateInformation (block);
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.chosenPreset.name, "Tuba");

    setPlain (tuba, "gain", -3.0f);
    tuba.getStateInformation (block);
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.chosenPreset.name, juce::String());
    EXPECT_EQ (other.chosenPreset.values, other.normalisedValues());
}
// The app's "Load a saved state...": a good file is one step; a file that is no usable state (one
// without end among them), or none at all, loads nothing and makes no step
TEST (SoundHistory, AStateFileLoadsAsOneStep)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tuutomat-state-files-" + juce::String (::getpid()), {});
    ASSERT_TRUE (folder.createDirectory());
    const auto good = folder.getChildFile ("Leise Tuba.tuutomat"), bad = folder.getChildFile ("Kaputt.tuutomat");

    TuutomatProcessor source;
    source.setCurrentProgram (6);
    setPlain (source, "gain", -12.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    EXPECT_TRUE (good.replaceWithData (block.getData(), block.getSize()));
    EXPECT_TRUE (bad.replaceWithText ("VC2!garbage"));

    TuutomatProcessor processor;
    setPlain (processor, "pressure", 0.3f);
    const auto before = processor.normalisedValues();

    for (const auto& unusable : { bad, folder, folder.getChildFile ("fehlt.tuutomat"), juce::File ("/dev/zero") })
        EXPECT_FALSE (userpresets::loadAsStep (unusable, processor)) << unusable.getFileName();

    EXPECT_FALSE (processor.history.canUndo());
    EXPECT_EQ (processor.normalisedValues(), before);

    ASSERT_TRUE (userpresets::loadAsStep (good, processor));
    EXPECT_EQ (processor.normalisedValues(), source.normalisedValues());
    ASSERT_TRUE (processor.history.undo());
    EXPECT_EQ (processor.normalisedValues(), before);
    EXPECT_FALSE (processor.history.canUndo());
    ASSERT_TRUE (processor.history.redo());
    EXPECT_FLOAT_EQ (plain (processor, "gain"), -12.0f);

    folder.deleteRecursively();
}
} // namespace
