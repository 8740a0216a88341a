// Plays one held note of one sound type at 48 kHz, for counting instructions under callgrind:
//     engine-note <type 0..3> <seconds> [note]
#include <engine/Voice.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <type 0..3> <seconds> [note]\n", argv[0]);
        return 1;
    }

    tuut::VoiceInputs inputs;
    inputs.params.type = static_cast<tuut::Type> (std::atoi (argv[1]));
    inputs.params.length = tuut::kEndlessLength;

    constexpr float sampleRate = 48000.0f;
    const auto samples = static_cast<long> (std::atof (argv[2]) * sampleRate);
    const auto note = argc > 3 ? std::atoi (argv[3]) : 48;

    tuut::Voice voice;
    voice.start (inputs, note, 0.8f, 0.0f, sampleRate, 1);

    auto sum = 0.0f;

    for (long i = 0; i < samples; ++i)
        sum += voice.nextSample();

    std::printf ("%g\n", static_cast<double> (sum));
    return 0;
}
