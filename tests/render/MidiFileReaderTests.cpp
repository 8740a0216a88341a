// The renderer's MIDI file reader against JUCE 7.0.5's MidiFile reader, which it replaced for speed
// and whose results it keeps on every JUCE.

#include <tools/render/MidiFileReader.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// JUCE 7.0.5's order of a track or a score: by time, note-offs before note-ons at the same time
bool juce7Order (const juce::MidiMessageSequence::MidiEventHolder* a, const juce::MidiMessageSequence::MidiEventHolder* b)
{
    const auto timeA = a->message.getTimeStamp();
    const auto timeB = b->message.getTimeStamp();
    return timeA != timeB ? timeA < timeB : a->message.isNoteOff() && b->message.isNoteOn();
}

// How the renderer read files before, through JUCE 7.0.5's reader: each track as written, closed by
// its end-of-track event, in that order, with a note-off added where a sounding note starts again;
// the tracks merged, note-offs first. (JUCE 8's reader orders the notes of one time another way, so
// the tracks come from the file before it was written.)
render::Score readAsJuce7 (const juce::MidiFile& written)
{
    juce::MidiFile midiFile (written);
    midiFile.clear();
    render::Score score;

    for (int track = 0; track < written.getNumTracks(); ++track)
    {
        juce::MidiMessageSequence events (*written.getTrack (track));
        events.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (events.getEndTime()));
        std::stable_sort (events.begin(), events.end(), juce7Order);
        events.updateMatchedPairs();
        midiFile.addTrack (events);
    }

    midiFile.convertTimestampTicksToSeconds();

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        score.events.addSequence (*midiFile.getTrack (track), 0.0);

    std::stable_sort (score.events.begin(), score.events.end(), juce7Order);
    return score;
}

// Files with what makes the order and the times hard: notes that end and start at the same tick
// in one track and across tracks, notes started again while they sound, note-ons of velocity 0,
// controllers at the times of notes, tempo and time signature changes in several tracks, and
// system exclusive and text events
juce::MidiFile randomFile (juce::Random& random, int numTracks, short timeFormat)
{
    juce::MidiFile file;
    const auto at = [] (juce::MidiMessage message, int tick)
    {
        message.setTimeStamp (tick);
        return message;
    };

    for (int track = 0; track < numTracks; ++track)
    {
        juce::MidiMessageSequence events;
        const auto channel = 1 + random.nextInt (3);
        const auto tick = [&random] { return 120 * random.nextInt (24); };

        for (int i = random.nextInt (40); --i >= 0;)
        {
            const auto note = 60 + random.nextInt (6);
            const auto start = tick();
            events.addEvent (at (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))), start));
            events.addEvent (at (random.nextBool() ? juce::MidiMessage::noteOff (channel, note)
                                                   : juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0),
                                 start + 120 * random.nextInt (6)));

            if (random.nextInt (4) == 0)
                events.addEvent (at (juce::MidiMessage::controllerEvent (channel, 1, random.nextInt (128)), tick()));

            if (random.nextInt (5) == 0)
                events.addEvent (at (juce::MidiMessage::tempoMetaEvent (200000 + random.nextInt (1000000)), tick()));

            if (random.nextInt (9) == 0)
                events.addEvent (at (juce::MidiMessage::timeSignatureMetaEvent (3, 4), tick()));

            if (random.nextInt (9) == 0)
                events.addEvent (at (juce::MidiMessage::textMetaEvent (1, "Pups"), tick()));

            if (random.nextInt (9) == 0)
            {
                const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x09, 0x01 };
                events.addEvent (at (juce::MidiMessage::createSysExMessage (sysex, 4), tick()));
            }
        }

        file.addTrack (events);
    }

    file.setTicksPerQuarterNote (timeFormat); // negative: frames a second and ticks a frame
    return file;
}

TEST (MidiFileReader, GivesTheEventsTimesAndOrderOfJuce7sReader)
{
    constexpr short smpte25Frames40Ticks = (short) 0xe728;
    juce::Random random (12);

    for (int i = 0; i < 60; ++i)
    {
        const auto file = randomFile (random, 1 + i % 6, i % 10 == 9 ? smpte25Frames40Ticks : (short) (i % 2 == 0 ? 480 : 96));
        juce::MemoryOutputStream out;
        file.writeTo (out, 1);
        const auto data = out.getMemoryBlock();
        const auto expected = readAsJuce7 (file);
        render::Score score;

        ASSERT_TRUE (render::readScore (data.getData(), data.getSize(), "'test.mid'", score).wasOk()) << i;
        ASSERT_EQ (score.events.getNumEvents(), expected.events.getNumEvents()) << i;

        for (int e = 0; e < score.events.getNumEvents(); ++e)
        {
            const auto& message = score.events.getEventPointer (e)->message;
            const auto& wanted = expected.events.getEventPointer (e)->message;

            ASSERT_EQ (message.getTimeStamp(), wanted.getTimeStamp()) << i << ", event " << e;
            ASSERT_EQ (message.getDescription(), wanted.getDescription()) << i << ", event " << e;
            ASSERT_EQ (message.getRawDataSize(), wanted.getRawDataSize()) << i << ", event " << e;
            ASSERT_EQ (std::memcmp (message.getRawData(), wanted.getRawData(), (size_t) message.getRawDataSize()), 0);
        }

        EXPECT_EQ (score.endSeconds, expected.events.getEndTime()) << i;
    }
}
// A message longer than a MIDI block carries never reaches the instrument, and is not kept: the
// framework's messages would take its size unchecked where memory is short
TEST (MidiFileReader, LeavesOutMessagesNoMidiBlockCarries)
{
    juce::MidiMessageSequence events;
    const std::vector<juce::uint8> shortSysEx (60000, 0x7d), longSysEx (70000, 0x7d);
    events.addEvent (juce::MidiMessage::createSysExMessage (shortSysEx.data(), (int) shortSysEx.size()), 0);
    events.addEvent (juce::MidiMessage::createSysExMessage (longSysEx.data(), (int) longSysEx.size()), 0);
    events.addEvent (juce::MidiMessage::textMetaEvent (1, juce::String::repeatedString ("x", 70000)), 0);
    events.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    events.addEvent (juce::MidiMessage::noteOff (1, 60), 480);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (events);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);

    render::Score score;
    ASSERT_TRUE (render::readScore (out.getData(), out.getDataSize(), "'test.mid'", score).wasOk());

    int sysExKept = 0, notes = 0;

    for (const auto* event : score.events)
    {
        EXPECT_LE (event->message.getRawDataSize(), 0xffff);
        sysExKept += event->message.isSysEx() ? 1 : 0;
        notes += event->message.isNoteOnOrOff() ? 1 : 0;
    }

    EXPECT_EQ (sysExKept, 1);
    EXPECT_EQ (notes, 2);
}
} // namespace
