#include <tools/render/MidiFileReader.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace render
{
namespace
{
    // Reads forwards through bytes and never beyond their end
    class Bytes
    {
    public:
        Bytes (const juce::uint8* start, size_t size) : next (start), end (start + size) {}

        size_t remaining() const { return (size_t) (end - next); }
        const juce::uint8* position() const { return next; }
        juce::uint8 peek() const { return *next; }
        void skip (size_t count) { next += count; }

        std::optional<juce::uint32> readBigEndian (size_t numBytes)
        {
            if (remaining() < numBytes)
                return std::nullopt;

            juce::uint32 value = 0;

            for (size_t i = 0; i < numBytes; ++i)
                value = (value << 8) | *next++;

            return value;
        }

        // A variable-length quantity of at most four bytes, as the format allows
        std::optional<juce::uint32> readVariableLength()
        {
            const auto value = juce::MidiMessage::readVariableLengthValue (next, (int) std::min<size_t> (remaining(), 4));

            if (! value.isValid())
                return std::nullopt;

            next += value.bytesUsed;
            return (juce::uint32) value.value;
        }

    private:
        const juce::uint8* next;
        const juce::uint8* const end;
    };

    struct Event
    {
        juce::int64 tick = 0;
        juce::MidiMessage message;
    };

    // The longest message a MIDI buffer takes
    constexpr size_t maxMessageBytes = 0xffff;

    // The status byte and the message's bytes after the length, as the message goes out
    juce::MidiMessage systemExclusive (const juce::uint8* data, size_t length)
    {
        std::vector<juce::uint8> bytes { 0xf0 };
        bytes.insert (bytes.end(), data, data + length);
        return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0);
    }

    // Gives what is wrong with the track, if anything
    std::optional<juce::String> readTrack (Bytes track, std::vector<Event>& events)
    {
        juce::int64 tick = 0;
        juce::uint8 runningStatus = 0;

        const auto needs = [&track] (size_t count) { return track.remaining() >= count; };
        const auto endsInside = juce::String ("ends inside an event");

        while (track.remaining() > 0)
        {
            const auto delta = track.readVariableLength();

            if (! delta.has_value())
                return needs (4) ? "has a time longer than four bytes" : "ends inside an event's time";

            tick += *delta;

            if (! needs (1))
                return endsInside;

            const auto* start = track.position();
            auto status = track.peek();

            if (status < 0x80)
            {
                if (runningStatus == 0)
                    return "has an event without a status byte (running status before any status)";

                status = runningStatus;
            }
            else
            {
                track.skip (1);
            }

            if (status == 0xf0 || status == 0xf7 || status == 0xff)
            {
                const auto type = status == 0xff ? track.readBigEndian (1) : std::optional<juce::uint32> (0);
                const auto length = track.readVariableLength();

                if (! type.has_value() || ! length.has_value())
                    return needs (4) ? "has a length longer than four bytes" : endsInside;

                if (! needs (*length))
                    return "has an event longer than the track";

                track.skip (*length);

                // A MIDI block carries no longer message, so one never reaches the instrument; and
                // the framework's messages do not check their allocation, which would fail for a
                // huge one where memory is short
                const auto carried = (size_t) (track.position() - start) <= maxMessageBytes;

                if (status == 0xff && carried) // meta events keep their whole form
                    events.push_back ({ tick, juce::MidiMessage (start, (int) (track.position() - start), 0.0) });
                else if (status == 0xf0 && carried) // a system exclusive message; an escape (f7) is not one
                    events.push_back ({ tick, systemExclusive (track.position() - *length, *length) });

                if (status == 0xff && *type == 0x2f) // end of track
                    break;

                continue;
            }

            const auto numDataBytes = (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (status) - 1;

            if (! needs (numDataBytes))
                return endsInside;

            juce::uint8 bytes[3] = { status, 0, 0 };
            std::copy_n (track.position(), numDataBytes, bytes + 1);
            track.skip (numDataBytes);
            events.push_back ({ tick, juce::MidiMessage (bytes, (int) numDataBytes + 1, 0.0) });

            if (status < 0xf0)
                runningStatus = status;
        }

        return std::nullopt;
    }

    // JUCE's MidiFile puts note-offs before note-ons of the same time within a track (its order
    // is not a strict one, so the same sort gives the same result), and ends a note that starts
    // again while it sounds with a note-off just before the new note-on.
    bool noteOffBeforeNoteOn (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        return a.isNoteOff() && b.isNoteOn();
    }

    void sortTrack (std::vector<Event>& track)
    {
        std::stable_sort (track.begin(), track.end(), [] (const Event& a, const Event& b)
        {
            if (a.tick != b.tick)
                return a.tick < b.tick;

            return noteOffBeforeNoteOn (a.message, b.message);
        });
    }

    void endRestartedNotes (const std::vector<Event>& track, std::vector<Event>& events)
    {
        // Indexed by the whole byte: a file can hold note numbers above 127, which JUCE takes too
        std::array<std::array<bool, 256>, 16> sounding {};

        for (const auto& event : track)
        {
            const auto& message = event.message;

            if (message.isNoteOn() || message.isNoteOff())
            {
                auto& on = sounding[(size_t) message.getChannel() - 1][(size_t) message.getNoteNumber()];

                if (message.isNoteOn() && on)
                    events.push_back ({ event.tick, juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber()) });

                on = message.isNoteOn();
            }

            events.push_back (event);
        }
    }

    // Seconds from ticks by the tempo map, to the bit what JUCE's MidiFile gives: its tempo and
    // time signature events are the points where the time is summed up
    class TempoMap
    {
    public:
        TempoMap (short timeFormat, const std::vector<Event>& events) : format (timeFormat)
        {
            std::vector<const Event*> points;

            for (const auto& event : events)
                if (event.message.isTempoMetaEvent() || event.message.isTimeSignatureMetaEvent())
                    points.push_back (&event);

            std::stable_sort (points.begin(), points.end(), [] (const auto* a, const auto* b) { return a->tick < b->tick; });

            const auto tickLength = 1.0 / (timeFormat & 0x7fff);
            changes.push_back ({ 0, 0.0, 0.5 * tickLength }); // 120 bpm until a tempo is set

            for (const auto* point : points)
            {
                if (const auto last = changes.back(); point->tick != last.tick || changes.size() == 1)
                    changes.push_back ({ point->tick, last.seconds + (double) (point->tick - last.tick) * last.secondsPerTick,
                                         last.secondsPerTick });

                if (point->message.isTempoMetaEvent() && point->message.getMetaEventLength() >= 3)
                    changes.back().secondsPerTick = tickLength * point->message.getTempoSecondsPerQuarterNote();
            }
        }

        double toSeconds (juce::int64 tick) const
        {
            if (format < 0)
                return (double) tick / (-(format >> 8) * (format & 0xff));

            // The last change before the tick: one at the tick itself counts from there on
            const auto after = std::lower_bound (changes.begin() + 1, changes.end(), tick,
                                                 [] (const Change& change, juce::int64 t) { return change.tick < t; });
            const auto& change = *(after - 1);
            return change.seconds + (double) (tick - change.tick) * change.secondsPerTick;
        }

    private:
        struct Change
        {
            juce::int64 tick = 0;
            double seconds = 0.0;
            double secondsPerTick = 0.0; // from this tick on
        };

        const short format;
        std::vector<Change> changes;
    };
} // namespace

juce::Result readScore (const void* data, size_t size, const juce::String& name, Score& score)
{
    Bytes file (static_cast<const juce::uint8*> (data), size);
    const auto notMidi = juce::Result::fail (name + " is not a Standard MIDI File");

    // A RIFF MIDI file holds the standard file a few words in
    auto chunkType = file.readBigEndian (4);

    for (int word = 0; word < 8 && chunkType == juce::ByteOrder::bigEndianInt ("RIFF"); ++word)
        if (const auto next = file.readBigEndian (4); next == juce::ByteOrder::bigEndianInt ("MThd"))
            chunkType = next;

    const auto headerLength = file.readBigEndian (4);

    if (chunkType != juce::ByteOrder::bigEndianInt ("MThd") || ! headerLength.has_value() || *headerLength < 6
        || file.remaining() < *headerLength)
        return notMidi;

    const auto fileType = *file.readBigEndian (2);
    const auto numTracks = (int) *file.readBigEndian (2);
    const auto timeFormat = (short) *file.readBigEndian (2);
    file.skip (*headerLength - 6);

    if (fileType > 2 || (fileType == 0 && numTracks != 1))
        return notMidi;

    if (numTracks == 0)
        return juce::Result::fail (name + " has no tracks: it plays nothing");

    if (numTracks > maxTracks)
        return juce::Result::fail (name + " has " + juce::String (numTracks) + " tracks; at most "
                                   + juce::String (maxTracks) + " can be read");

    // A division of 0 ticks (per quarter note or per SMPTE frame) gives no time at all
    if ((timeFormat >= 0 ? timeFormat : (timeFormat & 0xff)) == 0)
        return juce::Result::fail (name + " has a time division of 0 ticks");

    // Type 2 holds independent patterns that must not sound at once
    if (fileType != 0 && fileType != 1)
        return juce::Result::fail (name + " is a type " + juce::String (fileType)
                                   + " MIDI file; only types 0 and 1 can be rendered");

    std::vector<Event> events;

    for (int track = 1; track <= numTracks;)
    {
        const auto type = file.readBigEndian (4);
        const auto length = file.readBigEndian (4);
        const auto trackName = "track " + juce::String (track) + " of " + name;

        if (! type.has_value() || ! length.has_value())
            return juce::Result::fail (name + " ends before track " + juce::String (track) + " of its "
                                       + juce::String (numTracks));

        if (file.remaining() < *length)
            return juce::Result::fail (trackName + " is longer than the file (" + juce::String (*length)
                                       + " bytes, " + juce::String (file.remaining()) + " left)");

        const Bytes chunk (file.position(), *length);
        file.skip (*length);

        if (*type != juce::ByteOrder::bigEndianInt ("MTrk")) // a chunk of another kind, to be skipped
            continue;

        std::vector<Event> trackEvents;

        if (const auto error = readTrack (chunk, trackEvents); error.has_value())
            return juce::Result::fail (trackName + " " + *error);

        sortTrack (trackEvents);
        endRestartedNotes (trackEvents, events);
        ++track;
    }

    const TempoMap tempo (timeFormat, events);

    for (auto& event : events)
        event.message.setTimeStamp (tempo.toSeconds (event.tick));

    // All tracks on one time line, then note-offs before note-ons of the same time across tracks
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
    {
        return a.message.getTimeStamp() < b.message.getTimeStamp();
    });

    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
    {
        const auto timeA = a.message.getTimeStamp();
        const auto timeB = b.message.getTimeStamp();
        return timeA != timeB ? timeA < timeB : noteOffBeforeNoteOn (a.message, b.message);
    });

    score = {};

    for (const auto& event : events)
        score.events.addEvent (event.message);

    score.endSeconds = score.events.getEndTime();
    return juce::Result::ok();
}
} // namespace render
