// Plays held notes of one sound type at 48 kHz, for counting instructions under callgrind:
//     engine-note <type 0..3> <seconds> [note] [voices]
// More voices play the same note, each with its own seed; they render in groups as the
// synthesiser renders them, one voice alone included.
#include <engine/VoiceGroup.h>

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

    auto sum = 0.0f;
    tuut::VoiceGroup group;

    for (long done = 0; done < samples; done += tuut::VoiceGroup::maxSamples)
    {
        const auto blockSize = (int) std::min<long> (tuut::VoiceGroup::maxSamples, samples - done);

        for (int first = 0; first < numVoices; first += tuut::VoiceGroup::maxVoices)
        {
            tuut::Voice* lanes[tuut::VoiceGroup::maxVoices];
            const auto numLanes = std::min (tuut::VoiceGroup::maxVoices, numVoices - first);

            for (int lane = 0; lane < numLanes; ++lane)
                lanes[lane] = &voices[(size_t) (first + lane)];

            group.render (lanes, numLanes, blockSize);
            sum += group.sample (0, blockSize - 1);
        }
    }

    std::printf ("%g\n", static_cast<double> (sum));
    return 0;
}
