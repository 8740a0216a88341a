// Plays held notes of one sound type through the whole audio path at 48 kHz in blocks of 256, for
// counting instructions under callgrind (as processBlockHeldVoices holds them):
//     processor-notes <voices> <type 0..3> <blocks>
#include <processor/TuutomatProcessor.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <voices> <type 0..3> <blocks>\n", argv[0]);
        return 1;
    }

    const auto numVoices = std::atoi (argv[1]);
    const auto numBlocks = std::atoi (argv[3]);

    TuutomatProcessor processor;

    for (const auto& [id, value] : { std::pair { "type", static_cast<float> (std::atoi (argv[2])) },
                                     std::pair { "length", 8.0f } })
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < numVoices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i * 2, (juce::uint8) 100), 0);

    auto sum = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        processor.processBlock (buffer, midi);
        sum += buffer.getSample (0, 255);
    }

    std::printf ("%g\n", static_cast<double> (sum));
    return 0;
}
