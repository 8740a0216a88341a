/*
 * Checks the processor from the host's side: its fixed answers, programs, bus layouts, synthesiser
 * setup and editor. The program tests go through the public calls a host makes, including a saved
 * state passed from one processor to another. Voice inputs and the synthesiser are not public, so
 * those tests reach them through TuutomatProcessorProbe. Each test builds its own processors, so
 * they can run in any order.
 */
#include "PlainValues.h"
#include "ProcessorProbe.h"

#include <plugin/TuutomatPlugin.h>
#include <processor/FactoryBank.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

TEST (ProcessorShell, FixedAnswers)
{
    TuutomatProcessor processor;
    EXPECT_EQ (processor.getName(), "Tuutomat");
    EXPECT_EQ (processor.getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
}

// The programs are "Standard" and the factory sounds; choosing one sets its values
TEST (ProcessorShell, ProgramsAreStandardAndTheFactorySounds)
{
    TuutomatProcessor processor;
    // Program 0 is "Standard", so a factory sound's program number is its place in the bank plus
    // one: program 6 is the bank's sixth entry, index 5.
    EXPECT_EQ (processor.getNumPrograms(), 1 + (int) bank::factoryPresets().size());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Standard");
    EXPECT_EQ (processor.getProgramName (6), "Tuba");
    EXPECT_EQ (processor.getProgramName (-1), juce::String());
    EXPECT_EQ (processor.getProgramName (processor.getNumPrograms()), juce::String());

    const auto plain = [&] (const char* id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    processor.setCurrentProgram (6);
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    EXPECT_FLOAT_EQ (plain ("length"), 2.5f);
    EXPECT_FLOAT_EQ (plain ("cheeks"), 0.8f);

    // A number past the end is ignored and leaves the current program as it was.
    processor.setCurrentProgram (99);
    EXPECT_EQ (processor.getCurrentProgram(), 6);

    // Names are fixed: renaming is accepted as a call but changes nothing.
    processor.changeProgramName (0, "Neu");
    EXPECT_EQ (processor.getProgramName (0), "Standard");

    processor.setCurrentProgram (0);
    // Compares normalised values exactly, so "Standard" has to restore the defaults themselves,
    // not values close to them.
    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);
}

// A loaded state that is one of the programs makes it the current one, as a host that restores a
// project reads the program back; any other leaves the current program
TEST (ProcessorShell, ALoadedProgramBecomesTheCurrentOne)
{
    struct Case
    {
        const char* what;
        int program;
        float gain; // dB, the program's own where NaN
        int expected;
    };

    // NaN can't be mistaken for a real gain, but it is unequal even to itself, so the loop has to
    // test for it with isnan.
    constexpr auto own = std::numeric_limits<float>::quiet_NaN();
    // The loader starts at program 3, so an expected 3 means the state matched no program. Tuba's
    // own gain is 0 dB; at -3 dB its other values still fit, yet the state no longer counts as
    // program 6.
    const Case cases[] {
        { "Tuba", 6, own, 6 },
        { "Standard", 0, own, 0 },
        { "the last program", 12, own, 12 },
        { "Tuba with another gain", 6, -3.0f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TuutomatProcessor source, loader;
        source.setCurrentProgram (c.program);

        if (! std::isnan (c.gain))
            setPlain (source, "gain", c.gain);

        juce::MemoryBlock block;
        source.getStateInformation (block);
        // A starting program that none of the rows loads, so that each result tells a match from
        // no change.
        loader.setCurrentProgram (3);
        loader.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (loader.getCurrentProgram(), c.expected);
    }
}

TEST (ProcessorShell, OneStereoOutputBusAndNoInput)
{
    TuutomatProcessor processor;
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, MainOutputMustBeMonoOrStereo)
{
    TuutomatProcessor processor;

    const auto layoutWith = [] (juce::Array<juce::AudioChannelSet> inputs, juce::Array<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = inputs;
        layout.outputBuses = outputs;
        return layout;
    };

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // checkBusesLayoutSupported first compares the number of buses with the processor's own, here
    // no input and one output. The layouts with other bus counts further down therefore ask
    // isBusesLayoutSupported directly.
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith ({}, { stereo })));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith ({}, { mono })));
    // Only the main output decides: a 5.1 input or a second output of 7.1 does not matter.
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutWith ({ juce::AudioChannelSet::create5point1() }, { mono })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutWith ({}, { stereo, juce::AudioChannelSet::create7point1() })));
    // Refused are a main output with more than two channels, one that is disabled and a layout
    // with no output at all.
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutWith ({}, { juce::AudioChannelSet::create5point1() })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutWith ({}, { juce::AudioChannelSet::disabled() })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutWith ({ stereo }, {})));

    EXPECT_TRUE (processor.setBusesLayout (layoutWith ({}, { mono })));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorShell, VoiceInputsStartAtTheParameterDefaults)
{
    TuutomatProcessor processor;
    // Read before prepareToPlay and before any block, so the values have to be in place from
    // construction.
    const auto& inputs = TuutomatProcessorProbe::voiceInputs (processor);
    const auto& params = inputs.params;

    EXPECT_EQ (params.type, tuut::Type::trumpet);
    EXPECT_FALSE (params.oneShot);
    EXPECT_EQ (params.pressure, 0.6f);
    EXPECT_EQ (params.length, 3.0f);
    EXPECT_EQ (params.flutter, 0.4f);
    EXPECT_EQ (params.wetness, 0.2f);
    EXPECT_EQ (params.tension, 0.5f);
    EXPECT_EQ (params.cheeks, 0.0f);
    EXPECT_EQ (params.sag, 0.4f);
    EXPECT_EQ (params.release, 0.15f);
    EXPECT_EQ (inputs.modWheel, 0.0f);

    // The same values come back from the parameters themselves
    EXPECT_EQ (params.pressure, processor.apvts.getRawParameterValue ("pressure")->load());
    EXPECT_EQ (params.release, processor.apvts.getRawParameterValue ("release")->load());
}

TEST (ProcessorShell, ThirtyTwoVoicesOneSoundStealingOn)
{
    TuutomatProcessor processor;
    auto& synth = TuutomatProcessorProbe::synth (processor);
    EXPECT_EQ (synth.getNumVoices(), 32);
    EXPECT_EQ (synth.getNumSounds(), 1);
    EXPECT_TRUE (synth.isNoteStealingEnabled());
    // juce::Synthesiser asks this of a voice before giving it a note, so a voice that refused the
    // sound would stay silent. The null case shows that the voice looks at the sound it is given.
    EXPECT_TRUE (synth.getVoice (0)->canPlaySound (synth.getSound (0).get()));
    EXPECT_FALSE (synth.getVoice (0)->canPlaySound (nullptr));
}

// The renderer's processor has no editor; the plug-in's has one for itself
TEST (ProcessorShell, OnlyThePluginCreatesAnEditor)
{
    TuutomatProcessor processor;
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditorIfNeeded(), nullptr);

    TuutomatPlugin plugin;
    EXPECT_TRUE (plugin.hasEditor());
    // createEditor hands ownership to the caller. The editor is declared after the plugin and so
    // is destroyed first, which it needs, since it keeps a reference to its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &plugin);
}

} // namespace
