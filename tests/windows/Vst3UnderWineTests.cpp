// Loads the Windows VST3 through JUCE's own hosting classes under Wine, as a JUCE-based Windows
// host does, and hears from it the bits the processor gives in-process, which the recorded
// output bits prove to be Linux's.

#include "../MessageQueue.h"

#include <processor/TuutomatProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Chords of three and four notes, in blocks of the host's size. (Wheels and controllers reach a
// VST3 as parameter changes at a block's start, so they are left out.) A second of silence first
// brings a program change to the plug-in and lets its settings settle.
juce::AudioBuffer<float> playChords (juce::AudioProcessor& processor)
{
    const std::vector<std::pair<int, juce::MidiMessage>> events {
        { 0, juce::MidiMessage::noteOn (1, 48, 0.6f) }, { 0, juce::MidiMessage::noteOn (1, 52, 0.6f) },
        { 0, juce::MidiMessage::noteOn (1, 55, 0.6f) }, { 12000, juce::MidiMessage::noteOff (1, 48) },
        { 12000, juce::MidiMessage::noteOff (1, 52) }, { 12000, juce::MidiMessage::noteOff (1, 55) },
        { 14000, juce::MidiMessage::noteOn (1, 53, 0.9f) }, { 14000, juce::MidiMessage::noteOn (1, 57, 0.9f) },
        { 14001, juce::MidiMessage::noteOn (1, 60, 0.9f) }, { 14001, juce::MidiMessage::noteOn (1, 65, 0.9f) },
        { 30000, juce::MidiMessage::noteOff (1, 53) }, { 30000, juce::MidiMessage::noteOff (1, 57) },
        { 30100, juce::MidiMessage::noteOff (1, 60) }, { 30100, juce::MidiMessage::noteOff (1, 65) },
    };
    constexpr int silentBlocks = (int) rate / blockSize, numSamples = 60000;
    juce::AudioBuffer<float> output (2, numSamples), block (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < silentBlocks; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        midi.clear();

        for (const auto& [position, message] : events)
            if (position >= start && position < start + length)
                midi.addEvent (message, position - start);

        block.setSize (2, length, false, false, true);
        block.clear();
        processor.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    return output;
}

// The binary in the bundle's Contents/x86_64-win, which JUCE 7's Windows host opens as the
// module, as Wine names it: its drive Z: is the root of the Unix file system
juce::String binary()
{
    return "Z:" + juce::String (TUUTOMAT_VST3_BINARY).replaceCharacter ('/', '\\');
}

// The first sample whose bits differ, or -1
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
            return i;

    return -1;
}

TEST (Vst3UnderWine, SoundsAsInProcessInEachProgram)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, binary());
    ASSERT_EQ (found.size(), 1) << binary();
    EXPECT_EQ (found[0]->name, "Tuutomat");
    EXPECT_TRUE (found[0]->isInstrument);

    juce::String error;
    const auto plugin = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (rate, blockSize);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 2);

    TuutomatProcessor reference;
    reference.setPlayConfigDetails (0, 2, rate, blockSize);
    reference.prepareToPlay (rate, blockSize);
    ASSERT_EQ (plugin->getNumPrograms(), reference.getNumPrograms());

    for (int program = 0; program < reference.getNumPrograms(); ++program)
    {
        plugin->setCurrentProgram (program);
        reference.setCurrentProgram (program);

        while (dispatchNextPendingMessage()) {}

        const auto heard = playChords (*plugin);
        const auto expected = playChords (reference);
        const auto name = reference.getProgramName (program);
        EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f) << name;

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (firstDifference (heard, expected, channel), -1) << name << ", channel " << channel;
    }
}
} // namespace
