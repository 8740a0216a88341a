// Loads the built VST3 and LV2 through JUCE's own hosting classes, as a JUCE-based host does.

#include "XErrors.h"
#include "../MessageQueue.h"

#include <processor/FactoryBank.h>
#include <processor/TuutomatProcessor.h>
#include <tests/StateBlocks.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
// Must equal the URI the built LV2 bundle declares, since SetUp both looks for it in the scan and
// loads the plug-in by it.
constexpr auto lv2Uri = "https://velmovoro.com/plugins/tuutomat";

std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    // Any name other than "VST3" yields the LV2 format, so a new test parameter needs its own
    // branch here.
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();

    return std::make_unique<juce::LV2PluginFormat>();
}

// Events at sample positions, rendered in host-sized blocks
struct Score
{
    // Positions count from the start of the score, not of a block. Events at the same position
    // reach the plug-in in the order of this list, which matters when a wheel has to move before a
    // note starts.
    std::vector<std::pair<int, juce::MidiMessage>> events;
    int numSamples = (int) (0.5 * rate);
};

// Runs the message loop, as a host's event loop would, until the condition holds or a minute
// passes (runDispatchLoopUntil needs modal loops, which the plug-in's build leaves off)
bool pumpMessagesUntil (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        if (! dispatchNextPendingMessage())
            juce::Thread::sleep (1);

    return condition();
}

double rms (const juce::AudioBuffer<float>& buffer)
{
    // Averages the power of the channels, not their levels: 0.3 and 0.4 give sqrt ((0.09 + 0.16) /
    // 2), about 0.354.
    double sum = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        sum += std::pow (buffer.getRMSLevel (channel, 0, buffer.getNumSamples()), 2.0f);

    return std::sqrt (sum / buffer.getNumChannels());
}

// The component's state as the framework's VST3 wrapper writes and reads it: the plug-in's block,
// eight zero bytes, the wrapper's private data, the size it gives for that data, and a mark.
juce::MemoryBlock componentState (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData, juce::uint64 givenSize)
{
    juce::MemoryOutputStream out;
    out << block;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) givenSize);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// The wrapper's private data: a value tree's type, its number of properties, the properties and
// its number of children, the numbers in the framework's compressed form
juce::MemoryBlock privateTree (int numProperties, const juce::MemoryBlock& properties, int numChildren)
{
    juce::MemoryOutputStream out;
    out.writeString ("JUCEPrivateData");
    out.writeCompressedInt (numProperties);
    out << properties;
    out.writeCompressedInt (numChildren);
    return out.getMemoryBlock();
}

// Component states around a usable block that the wrapper would read past their end, or that
// would make it allocate or loop as far as their numbers say
std::vector<stateblocks::Named> craftedComponentStates (const juce::MemoryBlock& block)
{
    const auto around = [&block] (const juce::MemoryBlock& privateData)
    { return componentState (block, privateData, privateData.getSize()); };

    constexpr auto most = std::numeric_limits<int>::max();
    juce::MemoryOutputStream hugeBinary;
    hugeBinary.writeString ("Bypass");
    hugeBinary.writeCompressedInt (most);
    hugeBinary.writeByte (8); // binary data

    const auto empty = privateTree (0, {}, 0);
    return {
        { "private data of 2^63 bytes", componentState (block, empty, juce::uint64 (1) << 63) },
        { "private data of 2^64 - 1 bytes", componentState (block, empty, ~juce::uint64 (0)) },
        { "private data of 1 GB, beyond the state", componentState (block, empty, juce::uint64 (1) << 30) },
        { "2^31 - 1 children in the private data", around (privateTree (0, {}, most)) },
        { "2^31 - 1 properties in the private data", around (privateTree (most, {}, 0)) },
        { "2 GB of binary private data", around (privateTree (1, hugeBinary.getMemoryBlock(), 0)) },
        { "1 MB of private data", around (juce::MemoryBlock (1 << 20, true)) },
    };
}

class HostedPlugin : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        format = makeFormat (GetParam());
        juce::OwnedArray<juce::PluginDescription> found;

        if (juce::String (GetParam()) == "VST3")
        {
            // The bundle folder, three levels above the binary in Contents/<architecture>-linux
            const auto bundle = juce::File (TUUTOMAT_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
            format->findAllTypesForFile (found, bundle.getFullPathName());
        }
        else
        {
            // An LV2 is identified by URI and not by file path, so its folder is scanned first and
            // the list checked for the URI. A fatal failure in SetUp keeps the test body from
            // running without a description.
            const auto uris = format->searchPathsForPlugins (juce::FileSearchPath (TUUTOMAT_LV2_FOLDER), true, false);
            ASSERT_TRUE (uris.contains (lv2Uri)) << uris.joinIntoString (" ");
            format->findAllTypesForFile (found, lv2Uri);
        }

        ASSERT_EQ (found.size(), 1);
        // Copied, because the array owns the descriptions it found and deletes them when SetUp
        // returns.
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate() const
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, blockSize, error);
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // reported here and passed on as null. Callers have to check for that before they use the
        // instance.
        EXPECT_NE (instance, nullptr) << error;

        if (instance != nullptr)
            instance->prepareToPlay (rate, blockSize);

        return instance;
    }

    // Plays the score through an already prepared plug-in and returns its output. The plug-in
    // keeps its state between calls, so notes still sounding and changed settings carry over into
    // the next render.
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Score& score)
    {
        juce::AudioBuffer<float> output (plugin.getTotalNumOutputChannels(), score.numSamples);
        // processBlock reads its input from and writes its output to the same buffer, so this
        // needs as many channels as the larger of the two sides.
        juce::AudioBuffer<float> block (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                        blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < score.numSamples; start += blockSize)
        {
            // The last block may be shorter: 24000 samples make 93 blocks of 256 and one of 192.
            const auto numSamples = std::min (blockSize, score.numSamples - start);
            midi.clear();

            for (const auto& [position, message] : score.events)
                if (position >= start && position < start + numSamples)
                    midi.addEvent (message, position - start);

            // Changes the length without giving up the memory or keeping the contents; the clear
            // that follows is what removes the previous block's output.
            block.setSize (block.getNumChannels(), numSamples, false, false, true);
            block.clear();
            plugin.processBlock (block, midi);

            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                output.copyFrom (channel, start, block, channel, 0, numSamples);
        }

        return output;
    }

    // Parameter changes and state travel through the audio callback and the format's own
    // messages: a few blocks deliver them, and the messages they leave are handled
    static void settle (juce::AudioPluginInstance& plugin)
    {
        render (plugin, { {}, blockSize * 4 });

        while (dispatchNextPendingMessage()) {}
    }

    bool isLv2() const { return juce::String (GetParam()) == "LV2"; }

    // The host's parameter for one of ours, found by its display name: a VST3 keeps our order,
    // while JUCE's LV2 host puts its bypass first and sorts the rest by URI
    juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& id) const
    {
        // Goes from our ID to the display name through the in-process processor. This relies on
        // the display names being unique, as the first match is returned.
        const auto name = reference.apvts.getParameter (id)->getName (100);

        for (auto* candidate : plugin.getParameters())
            if (candidate->getName (100) == name)
                return *candidate;

        ADD_FAILURE() << "no parameter " << name;
        // A reference has to be returned even after the failure is recorded, so the test goes on
        // with some parameter, and later messages from it may be misleading.
        return *plugin.getParameters().getFirst();
    }

    static inline const Score note { { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } } };

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    TuutomatProcessor reference; // what the plug-in is in-process, for names and texts
};

TEST_P (HostedPlugin, IsFoundAndInstantiatedAsAnInstrument)
{
    EXPECT_EQ (description.name, "Tuutomat");
    EXPECT_EQ (description.manufacturerName, "Velmo Voro");
    EXPECT_TRUE (description.isInstrument);

    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    // What a host keeps of the loaded plug-in: JUCE 8 scans a VST3 from the moduleinfo.json its
    // build writes, which names no channels
    const auto loaded = plugin->getPluginDescription();
    EXPECT_EQ (loaded.numInputChannels, 0);
    EXPECT_EQ (loaded.numOutputChannels, 2);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
}

TEST_P (HostedPlugin, ListsTheTwelveParametersWithTheirNamesAndTexts)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    const auto& ours = reference.getParameters();

    for (int i = 0; i < ours.size(); ++i)
    {
        auto& own = *dynamic_cast<juce::RangedAudioParameter*> (ours[i]);
        // Paired by name, not by index, since the order of the host's list is only fixed for the
        // VST3.
        auto& theirs = parameter (*plugin, own.getParameterID());
        const auto name = own.getName (100);

        if (! isLv2())
        {
            // The VST3 shows our order and asks the plug-in for every text
            EXPECT_EQ (plugin->getParameters()[i], &theirs) << name;
            // Both sides are normalised values here, which can be compared directly because the
            // VST3 keeps our mapping.
            EXPECT_NEAR (theirs.getDefaultValue(), own.getDefaultValue(), 1.0e-5f) << name;

            // The ends, two points between them and the default are enough to show a text made
            // from a different range or unit.
            for (const auto value : { 0.0f, 0.25f, 0.5f, 1.0f, own.getDefaultValue() })
                EXPECT_EQ (theirs.getText (value, 100), own.getText (value, 100)) << name << " at " << value;
        }
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&own))
        {
            // An LV2 host knows the texts of choices only, from their scale points
            for (int index = 0; index < choice->choices.size(); ++index)
                EXPECT_EQ (theirs.getText ((float) index / (float) (choice->choices.size() - 1), 100),
                           choice->choices[index]) << name;
        }
        else
        {
            // ...and shows plain values in the parameter's own units
            const auto& range = own.getNormalisableRange();
            EXPECT_NEAR (theirs.getText (0.0f, 100).getFloatValue(), range.start, 1.0e-5f) << name;
            EXPECT_NEAR (theirs.getText (1.0f, 100).getFloatValue(), range.end, 1.0e-5f) << name;
            // Each side turns its own normalised default into plain units before the comparison,
            // so the host's mapping from 0 to 1 need not be the same as ours.
            EXPECT_NEAR (theirs.getText (theirs.getDefaultValue(), 100).getFloatValue(),
                         range.convertFrom0to1 (own.getDefaultValue()), 1.0e-5f) << name;
        }
    }

    EXPECT_EQ (parameter (*plugin, "type").getText (0.0f, 100), "Trompete");
    // The name is spelled out as UTF-8 bytes, so the check does not depend on the encoding the
    // compiler assumes for the source, and it shows whether the umlaut survives the trip through
    // the format.
    EXPECT_EQ (parameter (*plugin, "gain").getName (100), juce::String (juce::CharPointer_UTF8 ("Lautst\xc3\xa4rke")));
}

TEST_P (HostedPlugin, PlaysNotesAndFollowsWheelsAndParameters)
{
    // Uses a new instance for every take, so no take inherits notes, wheels or settings from
    // another. Changes made by prepare are settled before the score starts. A failed load gives an
    // empty buffer, which the channel count assertion below catches for the plain take.
    const auto played = [this] (const Score& score, std::function<void (juce::AudioPluginInstance&)> prepare = {})
    {
        auto plugin = instantiate();

        if (plugin == nullptr)
            return juce::AudioBuffer<float>();

        if (prepare)
        {
            prepare (*plugin);
            settle (*plugin);
        }

        return render (*plugin, score);
    };

    const auto withFirst = [] (const juce::MidiMessage& message)
    {
        auto score = note;
        // Goes in front of the note-on, which is at position 0 too, so that the note starts with
        // the wheel already moved.
        score.events.insert (score.events.begin(), { 0, message });
        return score;
    };

    const auto plain = played (note);
    const auto again = played (note);
    const auto bent = played (withFirst (juce::MidiMessage::pitchWheel (1, 16383)));
    const auto wheeled = played (withFirst (juce::MidiMessage::controllerEvent (1, 1, 127)));
    const auto quiet = played (note, [this] (juce::AudioPluginInstance& plugin) { parameter (plugin, "gain").setValueNotifyingHost (0.0f); });

    ASSERT_EQ (plain.getNumChannels(), 2);
    EXPECT_GT (rms (plain), 0.01);

    const auto differs = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The largest difference between two samples, so 0 means that the takes are equal
        // throughout. Both buffers must have the same size, which holds for takes of equally long
        // scores.
        auto difference = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return difference;
    };

    EXPECT_EQ (differs (plain, again), 0.0f);     // a fresh instance plays the same
    EXPECT_GT (differs (plain, bent), 1.0e-3f);   // pitch wheel
    EXPECT_GT (differs (plain, wheeled), 1.0e-3f); // mod wheel
    // The drop is smaller than the nominal 24 dB, because the tanh at the output compresses the
    // louder take more than the quiet one; hence the wide margin.
    EXPECT_LT (juce::Decibels::gainToDecibels (rms (quiet) / rms (plain)), -12.0); // "Lautstärke" at -24 dB
}

TEST_P (HostedPlugin, RoundTripsItsStateIntoASecondInstance)
{
    const auto first = instantiate();
    const auto second = instantiate();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    parameter (*first, "type").setValueNotifyingHost (1.0f); // "Feuchter"
    parameter (*first, "mode").setValueNotifyingHost (1.0f); // "Einmalig"
    parameter (*first, "gain").setValueNotifyingHost (0.5f);

    // A VST3 host's bypass is the wrapper's own, kept in its part of the component's state
    if (! isLv2())
        first->getBypassParameter()->setValueNotifyingHost (1.0f);

    settle (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // No block runs before the values are read: hosts read them right after a load
    second->setStateInformation (state.getData(), (int) state.getSize());

    const auto ids = [this]
    {
        juce::StringArray found;

        for (auto* own : reference.getParameters())
            found.add (dynamic_cast<juce::RangedAudioParameter*> (own)->getParameterID());

        return found;
    }();
    const auto same = [&] (const juce::String& id)
    { return std::abs (parameter (*second, id).getValue() - parameter (*first, id).getValue()) <= 1.0e-3f; };

    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::all_of (ids.begin(), ids.end(), same); }));

    for (const auto& id : ids)
        EXPECT_TRUE (same (id)) << id << ": " << parameter (*second, id).getValue() << " for " << parameter (*first, id).getValue();

    EXPECT_EQ (parameter (*second, "type").getCurrentValueAsText(), "Feuchter");
    EXPECT_EQ (parameter (*second, "mode").getCurrentValueAsText(), "Einmalig");

    if (! isLv2())
    {
        EXPECT_TRUE (pumpMessagesUntil ([&] { return second->getBypassParameter()->getValue() == 1.0f; }));
    }
}

// A choice a host sets between its steps travels in the state at the step the plug-in snapped it to
TEST_P (HostedPlugin, AChoiceSetBetweenItsStepsLoadsAtTheNearestStep)
{
    const auto first = instantiate();
    const auto second = instantiate();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    parameter (*first, "type").setValueNotifyingHost (0.876f); // nearest "Feuchter"
    settle (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // An LV2 host owns its control ports and restores its own value, which the plug-in snaps as
    // it reads the port; a VST3 host reads the plug-in's value back
    const auto expected = isLv2() ? parameter (*first, "type").getValue() : 1.0f;
    auto& loaded = parameter (*second, "type");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return loaded.getValue() == expected; })) << loaded.getValue();
    EXPECT_EQ (loaded.getCurrentValueAsText(), "Feuchter");
}

// A host restores what its project holds in the format's own form: a VST3 host hands the block
// to the component, an LV2 host (through lilv) the block's text under the plug-in's state key.
// Crafted ones leave the plug-in running, with its state as it was.
TEST_P (HostedPlugin, IgnoresCraftedStatesFromTheHost)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    parameter (*plugin, "gain").setValueNotifyingHost (0.25f);
    settle (*plugin);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto gain = parameter (*plugin, "gain").getValue();

    // The host's saved project with the plug-in's own block, in its text form, replaced; an LV2
    // host saves the parameters' ports beside it, and the one for "gain" can be given too
    const auto hostStateWith = [&] (const juce::String& text, std::optional<float> gainPort = {})
    {
        if (isLv2())
        {
            auto turtle = saved.toString();

            const auto replace = [&turtle] (const juce::String& key, juce::juce_wchar end, const juce::String& by)
            {
                const auto start = turtle.indexOf (key);
                EXPECT_GE (start, 0) << key << " in " << turtle;
                const auto stop = turtle.indexOfChar (start + key.length(), end);
                turtle = turtle.substring (0, start + key.length()) + by + turtle.substring (stop);
            };

            replace (juce::String ("<") + lv2Uri + ":StateString> \"", '"', text);

            if (gainPort)
                replace ("lv2:symbol \"gain\" ;\n\t\tpset:value ", '\n', juce::String (*gainPort));

            return juce::MemoryBlock (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
        }

        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (text);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        return block;
    };

    juce::MemoryBlock louder;
    {
        TuutomatProcessor own;
        own.apvts.getParameter ("gain")->setValueNotifyingHost (0.75f);
        own.getStateInformation (louder);
    }

    // Texts whose size the framework's decoder would take as it stands (an LV2 host keeps the
    // text), and component states whose sizes the VST3 wrapper would
    std::vector<std::pair<juce::String, juce::String>> cases;

    if (isLv2())
        cases = { { "a size of -1", "-1.AAAA" }, { "a size of 3 GB", "3000000000.AAAA" },
                  { "a size of 2 GB", "2147483647.AAAA" }, { "no size", ".AAAA" } };
    else
        for (const auto& [name, component] : craftedComponentStates (louder))
            cases.emplace_back (name, component.toBase64Encoding());

    for (const auto& [name, block] : stateblocks::hostile())
        cases.emplace_back (name, block.toBase64Encoding());

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto state = hostStateWith (text);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        settle (*plugin);
        EXPECT_EQ (parameter (*plugin, "gain").getValue(), gain);
    }

    // ...while a usable block in the same form loads
    const auto state = hostStateWith (louder.toBase64Encoding(), reference.apvts.getParameter ("gain")->convertFrom0to1 (0.75f));
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    settle (*plugin);
    EXPECT_NEAR (parameter (*plugin, "gain").getValue(), 0.75f, 1.0e-3f);
}

TEST_P (HostedPlugin, OpensAndClosesItsEditorRepeatedly)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    countXErrors();

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;

        editor->setVisible (true);
        editor->addToDesktop (0);
        ASSERT_NE (editor->getPeer(), nullptr) << "round " << round;
        const auto window = (unsigned long) editor->getPeer()->getNativeHandle();
        EXPECT_TRUE (pumpMessagesUntil ([window] { return showsAWindowInside (window); }))
            << "the plug-in's window did not show, round " << round;

        EXPECT_GE (editor->getWidth(), 735) << "round " << round;
        EXPECT_GE (editor->getHeight(), 510) << "round " << round;

        editor.reset();
        EXPECT_TRUE (pumpMessagesUntil ([&plugin] { return plugin->getActiveEditor() == nullptr; })) << "round " << round;
    }

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
    EXPECT_EQ (xErrorCount(), 0);
}

// The bundle's presets are what a host lists by name; each one loads the table's twelve values
using HostedLv2 = HostedPlugin;

TEST_P (HostedLv2, OffersTheFactoryBankAsPresets)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    for (const auto& preset : bank::factoryPresets())
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (preset.name));
        const auto program = names.indexOf (name);
        ASSERT_GE (program, 0) << name << " is not among " << names.joinIntoString (", ");

        plugin->setCurrentProgram (program);
        settle (*plugin);

        const auto own = [this] (size_t i) -> const juce::RangedAudioParameter&
        { return *dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[(int) i]); };
        const auto shown = [&] (size_t i) { return parameter (*plugin, own (i).getParameterID()).getCurrentValueAsText(); };

        // Choices show their names, other parameters their plain values
        const auto shows = [&] (size_t i)
        {
            if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&own (i)))
                return shown (i) == choice->choices[(int) preset.value (own (i).getParameterID())];

            return std::abs (shown (i).getFloatValue() - preset.value (own (i).getParameterID())) <= 1.0e-4f;
        };
        const auto showsAll = [&]
        {
            for (size_t i = 0; i < (size_t) reference.getParameters().size(); ++i)
                if (! shows (i))
                    return false;

            return true;
        };

        EXPECT_TRUE (pumpMessagesUntil (showsAll)) << name;

        for (size_t i = 0; i < (size_t) reference.getParameters().size(); ++i)
            EXPECT_TRUE (shows (i)) << name << ": " << own (i).getParameterID() << " shows " << shown (i);
    }
}

// The generator turns the parameter into the test name, which has to be unique within the suite
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Lv2, HostedLv2, testing::Values ("LV2"),
                          [] (const auto& testInfo) { return std::string (testInfo.param); });

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::Values ("VST3", "LV2"),
                          [] (const auto& testInfo) { return std::string (testInfo.param); });
} // namespace
