// Plays held notes of one sound type at 48 kHz, for counting instructions under callgrind:
//     engine-note <type 0..3> <seconds> [note] [voices]
// More voices play the same note, each with its own seed, rendered as the synthesiser renders
// them.
#include "VoicesInGroups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <type 0..3> <seconds> [note] [voices]\n", argv[0]);
        return 1;
    }

    tuut::VoiceInputs inputs;
    inputs.params.type = static_cast<tuut::Type> (std::atoi (argv[1]));
    inputs.params.length = tuut::kEndlessLength;

    constexpr float sampleRate = 48000.0f;
    const auto samples = static_cast<long> (std::atof (argv[2]) * sampleRate);
    const auto note = argc > 3 ? std::atoi (argv[3]) : 48;
    const auto numVoices = argc > 4 ? std::max (1, std::atoi (argv[4])) : 1;

    std::vector<tuut::Voice> voices ((size_t) numVoices);

    for (int i = 0; i < numVoices; ++i)
        voices[(size_t) i].start (inputs, note, 0.8f, 0.0f, sampleRate, (std::uint32_t) i + 1);

    VoicesInGroups rendering (voices);
    float block[tuut::VoiceGroup::maxSamples];
    auto sum = 0.0f;

    for (long done = 0; done < samples; done += tuut::VoiceGroup::maxSamples)
    {
        const auto blockSize = (int) std::min<long> (tuut::VoiceGroup::maxSamples, samples - done);
        std::fill (block, block + blockSize, 0.0f);
        rendering.render (block, blockSize);
        sum += block[blockSize - 1];
    }

    std::printf ("%g\n", static_cast<double> (sum));
    return 0;
}
