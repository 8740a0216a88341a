#include "FuzzChecks.h"

#include <processor/PlainXml.h>
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>

#include <cmath>
#include <cstdint>

// Any block of bytes as a saved state. The state decoder (which the renderer's --state uses
// directly) either refuses it, or gives an element nested no deeper than its limit that the
// framework's own reading of the block, safe once the decoder has passed it, agrees with. Loaded
// into the processor, every parameter is afterwards finite and in its range, and a short note
// rendered with those settings is finite and below 1 in magnitude.

// The voices are the processor's own; the fuzzer silences them between inputs through the
// friend the processor grants its tests.
struct TuutomatProcessorProbe
{
    static juce::Synthesiser& synth (TuutomatProcessor& processor) { return processor.synth; }
};

namespace
{
    using fuzzing::fail;

    // One processor for the whole run, as a host keeps one while it loads preset after preset.
    struct Rig
    {
        Rig()
        {
            processor.setPlayConfigDetails (0, 2, 48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
        }

        static constexpr int blockSize = 64;

        // The XML parser checks each tag and attribute name it reads, then keeps it all the same.
        fuzzing::AssertionLogger logger { "juce_XmlElement.cpp:72", "juce_XmlElement.cpp:103" };
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        TuutomatProcessor processor;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    Rig& rig()
    {
        static Rig instance;
        return instance;
    }

    int depthOf (const juce::XmlElement& element)
    {
        int deepest = 0;

        for (auto* child : element.getChildIterator())
            deepest = juce::jmax (deepest, depthOf (*child));

        return deepest + (element.isTextElement() ? 0 : 1);
    }

    void checkDecoder (const std::uint8_t* data, std::size_t size)
    {
        const auto xml = tuut::decodeStateBlock (data, size);

        if (xml == nullptr)
            return;

        if (size > tuut::kMaxStateBlockSize || depthOf (*xml) > tuut::kMaxXmlDepth)
            fail ("decoder took a block beyond its limits", juce::String (size) + " bytes");

        const auto framework = juce::AudioProcessor::getXmlFromBinary (data, (int) size);

        if (framework == nullptr || ! framework->isEquivalentTo (xml.get(), false))
            fail ("decoder and framework read the block differently", xml->toString());
    }

    void checkParameters (TuutomatProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& range = ranged->getNormalisableRange();
            const auto value = processor.apvts.getRawParameterValue (ranged->paramID)->load();

            if (! std::isfinite (value) || value < range.start || value > range.end)
                fail ("parameter out of range", ranged->paramID + " = " + juce::String (value));
        }
    }

    void checkRender (Rig& r)
    {
        r.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);

        for (int block = 0; block < 2; ++block)
        {
            r.processor.processBlock (r.buffer, r.midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < Rig::blockSize; ++i)
                    if (const auto x = r.buffer.getSample (channel, i); ! std::isfinite (x) || std::abs (x) >= 1.0f)
                        fail ("bad sample", juce::String (x));
        }

        TuutomatProcessorProbe::synth (r.processor).allNotesOff (0, false);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& r = rig();
    checkDecoder (data, size);
    r.processor.setStateInformation (data, (int) size);
    checkParameters (r.processor);
    checkRender (r);
    return 0;
}
