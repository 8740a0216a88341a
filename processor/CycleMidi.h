#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tuut
{
    // MIDI that an audio device delivers inside its own cycle at exact sample positions (the
    // standalone's JACK MIDI port). The device fills it on the audio thread before it calls the
    // audio callback; each block the processor then renders takes the events of the part of the
    // cycle that block covers, so a cycle split into several blocks still places every event at
    // its own sample. Neither side allocates or locks: the storage is reserved up front, and what
    // a cycle brings beyond it is dropped.
    class CycleMidi
    {
    public:
        explicit CycleMidi (int maxBytes);

        // The device's side, once per cycle: forget the last cycle, then add this one's events.
        void beginCycle() noexcept;
        bool add (const juce::uint8* data, int numBytes, int samplePosition) noexcept;

        // The processor's side: the events of the cycle's next numSamples, placed from sample 0
        // of the block. The destination must have room reserved for a whole cycle's bytes.
        void takeBlock (juce::MidiBuffer& destination, int numSamples) noexcept;

        // The cycle of the device that runs, if any: set before its first cycle and cleared after
        // its last.
        static std::atomic<CycleMidi*> active;

    private:
        juce::MidiBuffer events;
        const int capacity;
        int position = 0;

        JUCE_DECLARE_NON_COPYABLE (CycleMidi)
    };
}
