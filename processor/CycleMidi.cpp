/*
 * Keeps one device cycle's MIDI in a reserved buffer and hands it out block by block. beginCycle
 * resets position and each takeBlock moves it on, so blocks must be taken in playing order.
 */
#include <processor/CycleMidi.h>

namespace tuut
{
    namespace
    {
        // What a MidiBuffer keeps of each event besides its bytes: its sample position and size
        constexpr int eventHeaderBytes = (int) (sizeof (int32_t) + sizeof (uint16_t));
    }

    std::atomic<CycleMidi*> CycleMidi::active { nullptr };

    CycleMidi::CycleMidi (int maxBytes) : capacity (maxBytes)
    {
        events.ensureSize ((size_t) maxBytes);
    }

    void CycleMidi::beginCycle() noexcept
    {
        events.clear();
        position = 0;
    }

    bool CycleMidi::add (const juce::uint8* data, int numBytes, int samplePosition) noexcept
    {
        // The header counts too, so the reservation is never outgrown: a 3-byte message takes 9
        // bytes of capacity.
        if (numBytes <= 0 || events.data.size() + eventHeaderBytes + numBytes > capacity)
            return false;

        events.addEvent (data, numBytes, samplePosition);
        return true;
    }

    void CycleMidi::takeBlock (juce::MidiBuffer& destination, int numSamples) noexcept
    {
        const auto end = position + numSamples;

        for (auto it = events.findNextSamplePosition (position); it != events.cend(); ++it)
        {
            const auto metadata = *it;

            // The end is exclusive: from position 64, a 64-sample block leaves an event at 128 for
            // the next.
            if (metadata.samplePosition >= end)
                break;

            destination.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - position);
        }

        position = end;
    }
}
