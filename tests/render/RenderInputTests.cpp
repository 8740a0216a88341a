// Input the renderer must refuse with a reason, without writing a file: broken tracks, and
// renders too long to make.

#include <tools/render/RenderOptions.h>

#include "RenderTool.h"

#include <unistd.h>

#include <string>

namespace
{
using namespace rendertest;
using Bytes = std::string;

// The bytes of a literal, zeros included
template <size_t size>
Bytes raw (const char (&text)[size])
{
    // The array size counts the literal's closing zero, which size - 1 drops. Building Bytes from
    // the pointer alone would stop at the first zero byte, so endOfTrack, which begins with one,
    // would come out empty.
    return Bytes (text, size - 1);
}

// Big-endian, as MIDI files store their numbers: the highest of the numBytes bytes goes first, so
// number (480, 2) gives 01 e0. Bits above numBytes are dropped.
Bytes number (juce::uint32 value, int numBytes)
{
    Bytes bytes;

    while (--numBytes >= 0)
        bytes += (char) ((value >> (8 * numBytes)) & 0xff);

    return bytes;
}

// Seven bits a byte, highest group first, with the top bit set on all bytes but the last. It is
// built from the end: 200 starts as 48, then 81 is put in front, giving 81 48. Zero still gives
// one byte.
Bytes variableLength (juce::uint32 value)
{
    Bytes bytes (1, (char) (value & 0x7f));

    while ((value >>= 7) != 0)
        bytes.insert (bytes.begin(), (char) ((value & 0x7f) | 0x80));

    return bytes;
}

Bytes track (const Bytes& events)
{
    // The length is that of the events given, so a case that needs a wrong one writes its "MTrk"
    // header itself.
    return "MTrk" + number ((juce::uint32) events.size(), 4) + events;
}

// numTracks goes into the header unchecked against the tracks that follow, which lets a case
// announce three and supply two. One track or none makes a type 0 file, so the case of a type 1
// file without tracks spells out its own header.
Bytes midiFile (int numTracks, int ticksPerQuarter, const Bytes& tracks)
{
    return "MThd" + number (6, 4) + number (numTracks > 1 ? 1 : 0, 2) + number ((juce::uint32) numTracks, 2)
         + number ((juce::uint32) ticksPerQuarter, 2) + tracks;
}

const Bytes endOfTrack = raw ("\x00\xff\x2f\x00");
// After a delta of 0, a note-on on channel 1 for note 60 at velocity 64. Nothing ends the note;
// cases that need a note-off add it.
const Bytes note = raw ("\x00\x90\x3c\x40");

Bytes repeated (const Bytes& bytes, int count)
{
    Bytes result;

    for (int i = 0; i < count; ++i)
        result += bytes;

    return result;
}

struct InputCase
{
    const char* what;
    Bytes midi;                // written as the --midi file
    juce::StringArray options; // besides --midi and --out
    // A part of the message expected on stderr, not the whole of it.
    const char* says;
};

TEST_F (RenderTool, RefusesInputItCannotRenderWithTheReason)
{
    // 268,435,455 ticks, the most that four bytes of seven bits hold.
    const auto hugeDelta = variableLength (0x0fffffff);
    // 16,777,215 microseconds a quarter note, the largest value of the event's three bytes. At 1
    // tick a quarter note, hugeDelta then lasts about 4.5e9 seconds.
    const auto slowestTempo = raw ("\x00\xff\x51\x03\xff\xff\xff");

    // The first cases are well-formed files that are only too long; 50,000 of the longest deltas
    // add up to about 1.3e13 ticks, far more than 32 bits hold. The later ones break the track
    // data or the header, one fault in each.
    const std::vector<InputCase> cases {
        { "the slowest tempo, 1 tick a quarter note and the longest delta",
          midiFile (1, 1, track (slowestTempo + hugeDelta + raw ("\x90\x3c\x40") + endOfTrack)), {}, "--max-seconds" },
        { "50,000 of the longest deltas", midiFile (1, 1, track (repeated (hugeDelta + raw ("\x90\x3c\x40"), 50000) + endOfTrack)),
          {}, "--max-seconds" },
        { "a tail of 1e9 s", midiFile (1, 480, track (note + endOfTrack)), { "--tail", "1e9" }, "--max-seconds" },
        { "a tail of 1e15 s", midiFile (1, 480, track (note + endOfTrack)), { "--tail", "1e15" }, "--max-seconds" },
        { "a render just over an hour", midiFile (1, 480, track (note + endOfTrack)), { "--tail", "3600.1" },
          "more than the 3600 s that --max-seconds allows" },
        { "a render beyond a lower limit", midiFile (1, 480, track (note + endOfTrack)),
          { "--tail", "5", "--max-seconds", "4" }, "more than the 4 s that --max-seconds allows" },
        { "nothing to render", midiFile (1, 480, track (endOfTrack)), { "--tail", "0" }, "nothing to render" },
        { "running status before any status byte", midiFile (1, 480, track (raw ("\x00\x3c\x40") + endOfTrack)), {},
          "track 1 of '" },
        { "a time of five bytes", midiFile (1, 480, track (note + raw ("\x81\x80\x80\x80\x00\x80\x3c\x40") + endOfTrack)), {},
          "track 1 of '" },
        { "a meta event length of five bytes", midiFile (1, 480, track (raw ("\x00\xff\x01\x81\x80\x80\x80\x00") + endOfTrack)),
          {}, "has a length longer than four bytes" },
        { "a meta event longer than its track", midiFile (1, 480, track (raw ("\x00\xff\x01\x40") + raw ("Pups"))), {},
          "has an event longer than the track" },
        { "a note cut short", midiFile (1, 480, track (note + raw ("\x00\x80\x3c"))), {}, "ends inside an event" },
        { "a track longer than the file", midiFile (1, 480, "MTrk" + number (1000, 4) + note + endOfTrack), {},
          "track 1 of '" },
        { "a broken second track", midiFile (2, 480, track (note + endOfTrack) + track (raw ("\x00\x3c"))), {},
          "track 2 of '" },
        { "a missing track", midiFile (3, 480, track (note + endOfTrack) + track (endOfTrack)), {},
          "ends before track 3 of its 3" },
        { "a type 1 file without tracks", "MThd" + number (6, 4) + number (1, 2) + number (0, 2) + number (480, 2), {},
          "has no tracks" },
        { "40,000 tracks", midiFile (40000, 480, repeated (track (endOfTrack), 40000)), {},
          "has 40000 tracks; at most 32767 can be read" },
    };

    for (const auto& input : cases)
    {
        // Each case overwrites the same input.mid, so the number of files in the folder stays the
        // same from case to case.
        ASSERT_TRUE (file ("input.mid").replaceWithData (input.midi.data(), input.midi.size()));

        auto arguments = input.options;
        arguments.addArray ({ "--midi", path ("input.mid"), "--out", path ("out.wav"), "--quiet" });
        const auto result = run (arguments);

        EXPECT_EQ (result.exitCode, 1) << input.what << ": " << result.err;
        EXPECT_TRUE (result.err.startsWith ("tuutomat-render: ")) << input.what << ": " << result.err;
        EXPECT_TRUE (result.err.contains (input.says)) << input.what << ": " << result.err;
        // The first newline is also the last character, so the message is a single line. Empty
        // output would pass here, with -1 on both sides, but fails the check of the prefix above.
        EXPECT_EQ (result.err.indexOfChar ('\n'), result.err.length() - 1) << input.what;
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4)
            << input.what; // song, input, stdout, stderr: no output and no temporary file
    }
}

TEST_F (RenderTool, ReadsAtMostSixteenMegabytesOfMidi)
{
    ASSERT_TRUE (file ("big.mid").create());
    // Extends the empty file with zeros to 16,777,217 bytes, one more than the limit. Zeros are no
    // MIDI header, so the expected message also shows that the size is judged before the content.
    ASSERT_EQ (truncate (path ("big.mid").toRawUTF8(), (16 << 20) + 1), 0);

    const auto result = run ({ "--midi", path ("big.mid"), "--out", path ("out.wav") });

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.err.contains ("larger than 16 MB")) << result.err;
}

// A file name may begin with '~', which only the shell expands
TEST_F (RenderTool, ATildeBeginsAFileName)
{
    // Only the options are parsed here; no renderer runs and no file is made.
    render::RenderOptions options;
    ASSERT_TRUE (render::parseRenderOptions ({ "--midi", "~song.mid", "--out", "~draft.wav" }, options));

    const auto here = juce::File::getCurrentWorkingDirectory();
    // A juce::File made straight from a path that begins with '~' would lead to the home folder,
    // so the name has to be resolved against the working directory instead.
    EXPECT_EQ (options.midiFile.getFullPathName(), here.getFullPathName() + "/~song.mid");
    EXPECT_EQ (options.outFile.getParentDirectory(), here);
    EXPECT_EQ (options.outFile.getFileName(), "~draft.wav");
}

// The limit itself is still allowed: a render of exactly 4 s passes with --max-seconds 4. A limit
// above the default 3600 s is only parsed, as rendering that long would take too much time for a
// test.
TEST_F (RenderTool, MaxSecondsSetsTheLimit)
{
    // The song's last event is at 4.0 s
    EXPECT_EQ (render ("short.wav", { "--tail", "0", "--max-seconds", "4" }).samples.getNumSamples(), (int) (4.0 * rate));

    render::RenderOptions options;
    ASSERT_TRUE (render::parseRenderOptions ({ "--midi", "a.mid", "--out", "a.wav", "--max-seconds", "7200" }, options));
    EXPECT_EQ (options.maxSeconds, 7200.0);
}

} // namespace
