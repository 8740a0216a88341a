// Plays notes into a JACK client's MIDI input and listens to its first audio output, through two
// clients of its own, "keys" and "ears", so that in every cycle the notes, the client under test
// and the listening run in that order. For each note it prints the samples from the note-on's
// frame to the first frame of sound:
//   latency OFFSET SAMPLES
// Each note-on sits OFFSET samples into its cycle and starts once the output has been exactly
// silent for a second. Exit status 0 when every note was heard, within a minute in all.
// Usage: jack-midi-latency CLIENT OFFSET...
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr jack_nframes_t noFrame = 0;

    struct Probe
    {
        jack_client_t* keys = nullptr;
        jack_client_t* ears = nullptr;
        jack_port_t* midiOut = nullptr;
        jack_port_t* audioIn = nullptr;

        // Set by the main thread: the next note's offset within its cycle, or -1
        std::atomic<int> requestedOffset { -1 };
        // Set by the keys: the frame of the note-on, and when its note-off is due
        std::atomic<jack_nframes_t> noteOnFrame { noFrame };
        jack_nframes_t noteOffFrame = noFrame;
        // Set by the ears: the first sounding frame from the note-on on, and the run of silence
        std::atomic<jack_nframes_t> soundFrame { noFrame };
        std::atomic<jack_nframes_t> silentFrames { 0 };
    };

    int playKeys (jack_nframes_t numFrames, void* argument)
    {
        auto& probe = *static_cast<Probe*> (argument);
        auto* buffer = jack_port_get_buffer (probe.midiOut, numFrames);
        jack_midi_clear_buffer (buffer);
        const auto cycleStart = jack_last_frame_time (probe.keys);

        if (const auto offset = probe.requestedOffset.load(); offset >= 0 && (jack_nframes_t) offset < numFrames)
        {
            const unsigned char noteOn[] { 0x90, 60, 100 };
            jack_midi_event_write (buffer, (jack_nframes_t) offset, noteOn, sizeof (noteOn));
            probe.noteOffFrame = cycleStart + (jack_nframes_t) offset + 4800;
            probe.soundFrame = noFrame;
            probe.noteOnFrame = cycleStart + (jack_nframes_t) offset;
            probe.requestedOffset = -1;
        }
        else if (probe.noteOffFrame != noFrame && probe.noteOffFrame - cycleStart < numFrames)
        {
            const unsigned char noteOff[] { 0x80, 60, 0 };
            jack_midi_event_write (buffer, probe.noteOffFrame - cycleStart, noteOff, sizeof (noteOff));
            probe.noteOffFrame = noFrame;
        }

        return 0;
    }

    int listen (jack_nframes_t numFrames, void* argument)
    {
        auto& probe = *static_cast<Probe*> (argument);
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (probe.audioIn, numFrames));
        const auto cycleStart = jack_last_frame_time (probe.ears);
        const auto noteOn = probe.noteOnFrame.load();
        auto silent = probe.silentFrames.load();

        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            if (samples[i] == 0.0f)
            {
                ++silent;
                continue;
            }

            silent = 0;

            if (noteOn != noFrame && probe.soundFrame.load() == noFrame && (int32_t) (cycleStart + i - noteOn) >= 0)
                probe.soundFrame = cycleStart + i;
        }

        probe.silentFrames = silent;
        return 0;
    }

    template <typename Condition>
    bool waitFor (Condition condition, std::chrono::steady_clock::time_point deadline)
    {
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    }
}

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: jack-midi-latency CLIENT OFFSET...\n");
        return 2;
    }

    const std::string client = argv[1];
    Probe probe;
    const auto options = static_cast<jack_options_t> (JackNoStartServer | JackUseExactName);
    probe.keys = jack_client_open ("keys", options, nullptr);
    probe.ears = jack_client_open ("ears", options, nullptr);

    if (probe.keys == nullptr || probe.ears == nullptr)
    {
        std::fprintf (stderr, "jack-midi-latency: no JACK server to play into\n");
        return 1;
    }

    probe.midiOut = jack_port_register (probe.keys, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    probe.audioIn = jack_port_register (probe.ears, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (probe.keys, playKeys, &probe);
    jack_set_process_callback (probe.ears, listen, &probe);

    if (probe.midiOut == nullptr || probe.audioIn == nullptr || jack_activate (probe.keys) != 0
        || jack_activate (probe.ears) != 0
        || jack_connect (probe.keys, "keys:out", (client + ":midi_in").c_str()) != 0
        || jack_connect (probe.ears, (client + ":out_1").c_str(), "ears:in") != 0)
    {
        std::fprintf (stderr, "jack-midi-latency: cannot connect to %s:midi_in and %s:out_1\n", client.c_str(), client.c_str());
        return 1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    const auto second = jack_get_sample_rate (probe.keys);
    int heard = 0;

    for (int i = 2; i < argc; ++i)
    {
        const auto offset = std::atoi (argv[i]);

        if (! waitFor ([&] { return probe.silentFrames.load() >= second; }, deadline))
            break;

        probe.noteOnFrame = noFrame;
        probe.requestedOffset = offset;

        if (! waitFor ([&] { return probe.noteOnFrame.load() != noFrame && probe.soundFrame.load() != noFrame; }, deadline))
            break;

        std::printf ("latency %d %d\n", offset, (int) (probe.soundFrame.load() - probe.noteOnFrame.load()));
        ++heard;
    }

    jack_client_close (probe.keys);
    jack_client_close (probe.ears);
    return heard == argc - 2 ? 0 : 1;
}
