/*
 * Renders fixed musical input through a fresh TuutomatProcessor and folds the bits of its output
 * into one 64-bit hash, which has to equal a recorded one, so a difference in a single bit shows.
 * Two renderings share hashOfRendering: a dense session, run for many combinations of rate, block
 * size and layout, and a row of chords, run for the default settings and each factory preset. Each
 * supplies a callback that turns its timetable into the parameter changes and MIDI of one block,
 * just before that block is processed. Timetable, block grid and hashing order all shape the
 * hashes, so a change to them calls for new recordings.
 */
#include "ProcessorProbe.h"
#include "../RecordedValues.h"

#include <processor/FactoryBank.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// Half a second (at 48 kHz) of busy playing: forty notes on three channels (the last eight steal), pitch and
// mod wheels, the sustain pedal, releases that end inside blocks, an all-notes-off, and every
// setting moving, the sound type and the play mode included.
struct TimedMidi
{
    // On the session's own clock of 48000 samples a second, not that of the rate under test: 0.05
    // is sample 2400 at 8000 Hz and at 384000 Hz alike.
    double seconds;
    juce::MidiMessage message;
};

// A setting acts from the start of the block its time falls in, unlike a MIDI message, which keeps
// its exact sample within the block.
struct TimedSetting
{
    double seconds;
    const char* id;
    float value;
};

// The list is not in time order and need not be: renderSession scans all of it for every block,
// and juce::MidiBuffer sorts by sample position. Events on the same sample keep the order they
// have here, so moving an entry can alter the rendering.
std::vector<TimedMidi> sessionMidi()
{
    std::vector<TimedMidi> events;

    for (int i = 0; i < 40; ++i)
    {
        // Channels go round 1, 2, 3 while the notes climb by 7 and wrap within 24 to 103: i = 11
        // gives note 101 on channel 3, i = 12 note 28 on channel 1.
        const auto channel = 1 + i % 3;
        const auto note = 24 + (i * 7) % 80;
        events.push_back ({ 0.004 * i, juce::MidiMessage::noteOn (channel, note, (juce::uint8) (20 + i * 3)) });

        // Every fourth note gets a note-off of its own, 70 - i ms after its start: 69 ms for i =
        // 1, 33 ms for i = 37. Those on channel 1 (i = 9, 21 and 33) come at 97, 133 and 169 ms,
        // while that channel's sustain pedal is down (60 to 180 ms).
        if (i % 4 == 1)
            events.push_back ({ 0.07 + 0.003 * i, juce::MidiMessage::noteOff (channel, note) });
    }

    events.push_back ({ 0.03, juce::MidiMessage::controllerEvent (1, 1, 64) });
    events.push_back ({ 0.05, juce::MidiMessage::pitchWheel (1, 3000) });
    events.push_back ({ 0.06, juce::MidiMessage::controllerEvent (1, 64, 127) });
    events.push_back ({ 0.12, juce::MidiMessage::pitchWheel (2, 14000) });
    events.push_back ({ 0.18, juce::MidiMessage::controllerEvent (1, 64, 0) });
    events.push_back ({ 0.2, juce::MidiMessage::controllerEvent (1, 1, 127) });

    // Late starts at 260 to 300 ms, after the pedal has gone up; channel 1's all-notes-off at 360
    // ms reaches them 100 to 60 ms into the note.
    for (int i = 0; i < 6; ++i)
        events.push_back ({ 0.26 + 0.008 * i, juce::MidiMessage::noteOn (1, 40 + i * 5, (juce::uint8) 90) });

    // Channel 3 gets no such message: its notes without a note-off of their own receive no release
    // before the rendering stops.
    events.push_back ({ 0.33, juce::MidiMessage::allNotesOff (2) });
    events.push_back ({ 0.36, juce::MidiMessage::allNotesOff (1) });
    return events;
}

// The times are spread so that even blocks of 4096 take the three type changes one by one: samples
// 3840, 6720 and 9600 fall in the first, second and third block. Two changes of one parameter
// within a block would both be made before it is rendered, and only the later would be heard.
const TimedSetting sessionSettings[] = {
    { 0.0, "wetness", 0.8f },  { 0.0, "flutter", 0.9f }, { 0.0, "length", 0.25f }, { 0.0, "release", 0.02f },
    { 0.0, "cabin", 0.3f },    { 0.05, "pressure", 1.0f }, { 0.08, "type", 1.0f }, { 0.1, "mode", 1.0f },
    { 0.12, "cheeks", -0.6f }, { 0.14, "type", 2.0f },   { 0.16, "tension", 0.9f }, { 0.2, "type", 3.0f },
    { 0.22, "gain", -6.0f },   { 0.24, "sag", 1.0f },    { 0.25, "cabin", 0.8f },  { 0.3, "mode", 0.0f },
};

// Times count samples as at 48 kHz at every rate, so each case renders the same 24000 samples.
constexpr double timeScale = 48000.0;
// As samples, 24000 of them: 3 s of sound at 8000 Hz, but 62.5 ms at 384000 Hz.
constexpr double sessionSeconds = 0.5;

// FNV-1a over the bits of every output sample, block by block, channel by channel, of
// totalSamples rendered in blocks; eventsOf (start, end, midi) adds a block's events.
template <typename EventsOf>
std::uint64_t hashOfRendering (TuutomatProcessor& processor, int blockSize, int numChannels, std::int64_t totalSamples,
                               EventsOf&& eventsOf)
{
    // One buffer pair serves the whole rendering, and the loop clears neither: what processBlock
    // leaves in them is what the next block starts with.
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer blockMidi;
    std::uint64_t hash = 1469598103934665603ull;

    // Only whole blocks are rendered, and what runs past totalSamples is hashed too: for 24000
    // samples, blocks of 512 give 47 blocks or 24064 samples, blocks of 4096 give 6 or 24576.
    for (std::int64_t start = 0; start < totalSamples; start += blockSize)
    {
        eventsOf (start, start + blockSize, blockMidi);
        processor.processBlock (buffer, blockMidi);

        // A channel's whole block is hashed before the next channel's, so in stereo the order of
        // the samples depends on the block size. That alone makes stereo hashes differ where the
        // samples agree; the recorded mono hashes for blocks of 1 and 16 are equal at each rate.
        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                std::uint32_t bits;
                // Copying the bits is the defined way to read a float as an integer, and it tells
                // apart values that compare equal, such as 0.0 and -0.0.
                std::memcpy (&bits, &sample, sizeof (bits));
                // Each step takes a whole 32-bit sample, not a byte, and the unsigned product
                // wraps at 64 bits by definition. The step size, the start value and the
                // multiplier are all part of what the recorded hashes mean.
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    return hash;
}

std::uint64_t renderSession (double rate, int blockSize, int numChannels)
{
    TuutomatProcessor processor;

    // The processor starts out stereo, so only mono has to be requested. It comes before
    // prepareToPlay, so that the processor is prepared with the channel count the buffer will
    // have.
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (layout);
    }

    processor.prepareToPlay (rate, blockSize);

    const auto midi = sessionMidi();
    // The cast drops the fraction, so a time between two samples goes to the earlier one.
    const auto sampleAt = [] (double seconds) { return static_cast<std::int64_t> (seconds * timeScale); };

    return hashOfRendering (processor, blockSize, numChannels, sampleAt (sessionSeconds),
                            [&] (std::int64_t start, std::int64_t end, juce::MidiBuffer& blockMidi)
                            {
                                // The window includes start but not end, so a setting on a block
                                // boundary is made once. With blocks of 64, the setting for sample
                                // 2400 falls in the block from 2368 and acts 32 samples early;
                                // with blocks of 1 or 16 every setting falls on a block's start.
                                for (const auto& setting : sessionSettings)
                                    if (sampleAt (setting.seconds) >= start && sampleAt (setting.seconds) < end)
                                        setParameter (processor, setting.id, setting.value);

                                // A message's position counts from the block's start: the pitch
                                // wheel at sample 2400 gets 352 in the 512-sample block that
                                // starts at 2048.
                                for (const auto& event : midi)
                                    if (sampleAt (event.seconds) >= start && sampleAt (event.seconds) < end)
                                        blockMidi.addEvent (event.message, static_cast<int> (sampleAt (event.seconds) - start));
                            });
}

// Chords of three and four notes, each held half a second, then 1.5 s for the tails, at 48 kHz
// in blocks of 256: the sound as a user's MIDI file of chords plays it, from the settings as
// they are.
std::uint64_t renderChords (TuutomatProcessor& processor)
{
    constexpr int blockSize = 256;
    // A 0 ends a chord of three notes. A chord of four has no such end mark, so the loop below
    // must test i < 4 before it reads the note.
    constexpr int notes[][4] = { { 48, 52, 55, 0 }, { 50, 53, 57, 0 }, { 43, 47, 50, 53 }, { 60, 64, 67, 72 } };
    constexpr std::int64_t chordSamples = 24000;
    // No parameter is set in here, so whatever the caller applied beforehand is what sounds.
    processor.prepareToPlay (48000.0, blockSize);

    // Four chords and 72000 samples of tail make 168000 samples, which take 657 blocks.
    return hashOfRendering (processor, blockSize, 2, 4 * chordSamples + 72000,
                            [&] (std::int64_t start, std::int64_t end, juce::MidiBuffer& blockMidi)
                            {
                                for (std::int64_t chord = 0; chord < 4; ++chord)
                                {
                                    for (int i = 0; i < 4 && notes[chord][i] != 0; ++i)
                                    {
                                        const auto note = notes[chord][i];
                                        // Each chord is released 2400 samples (50 ms) before the
                                        // next begins: the second starts at 24000 and ends at
                                        // 45600, the third starts at 48000.
                                        const auto on = chord * chordSamples, off = on + chordSamples - 2400;

                                        if (on >= start && on < end)
                                            blockMidi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (70 + 10 * i)), (int) (on - start));
                                        if (off >= start && off < end)
                                            blockMidi.addEvent (juce::MidiMessage::noteOff (1, note), (int) (off - start));
                                    }
                                }
                            });
}

using Case = std::tuple<double, int, int, std::uint64_t>; // rate, block size, channels, hash

// GoogleTest registers the TEST_P cases as RatesSizesLayouts/OutputBits, so the plain TEST named
// OutputBits below forms a suite of its own and does not use this class.
class OutputBits : public testing::TestWithParam<Case> {};

} // namespace

// The hashes were recorded from the synthesiser rendering its voices one after the other, each
// with tuut::Voice::nextSample: any faster rendering has to give the very same bits.
TEST_P (OutputBits, MatchTheRecordedRendering)
{
    const auto [rate, blockSize, channels, expected] = GetParam();
    const auto hash = renderSession (rate, blockSize, channels);
    EXPECT_EQ (hash, expected) << std::hex << "0x" << hash << "ull";
    std::ostringstream line;
    // Hex is switched on only after the block size and channels, or 64 would print as 40. A line
    // reads "output 48000.0, 64, 1 0x6e4860433a786a2bull", close to the form of a table row.
    line << "output " << std::fixed << std::setprecision (1) << rate << ", " << blockSize << ", " << channels
         << " 0x" << std::hex << hash << "ull";
    // EXPECT_EQ does not end the test, so the new hash is reported after a mismatch as well.
    reportRecorded (line.str());
}

// The factory sounds and the default settings, whichever release of the compiler, JUCE and the
// C library built and runs them.
TEST (OutputBits, OfChordsMatchTheRecordingForEachFactorySoundAndTheDefaults)
{
    // The defaults first, then the bank in its order
    const std::uint64_t expected[] = {
        0x73d14bfcfab50ae8ull, 0xf59da05a1d782bd6ull, 0x652ff137183f0939ull, 0x90d30446d46a219ull,
        0x875f69ecb2ac4700ull, 0x33cb08a5e251760ull, 0xf45565bec82436b6ull, 0x2829dd41d1c274cbull,
        0xb3d9a8a12a1716acull, 0x9bc673be76d005a8ull, 0xaca50e2bb2aed908ull, 0x8f5c07bb8bf6e898ull,
        0x4a52b0b037925c8dull
    };
    std::vector<std::uint64_t> hashes;

    {
        // A new processor for each sound keeps held voices and settings of one rendering out of
        // the next.
        TuutomatProcessor processor;
        hashes.push_back (renderChords (processor));
    }

    for (const auto& preset : bank::factoryPresets())
    {
        TuutomatProcessor processor;
        bank::applyPreset (preset, processor);
        hashes.push_back (renderChords (processor));
    }

    std::ostringstream all;

    for (const auto hash : hashes)
        all << " 0x" << std::hex << hash << "ull";

    // With both ends given, std::equal compares the lengths too: a factory sound added or removed
    // fails here even if the other hashes still match. A failure lists all the hashes, in the
    // order of the table.
    EXPECT_TRUE (std::equal (hashes.begin(), hashes.end(), std::begin (expected), std::end (expected))) << all.str();
    reportRecorded ("chords" + all.str());
}

namespace
{

// Every rate, block size and layout of the reliability matrix.
const Case recorded[] = {
    Case { 8000.0, 1, 1, 0xbb94d075223f3d9cull },
    Case { 8000.0, 1, 2, 0x5b1e26c4f8b2f413ull },
    Case { 8000.0, 16, 1, 0xbb94d075223f3d9cull },
    Case { 8000.0, 16, 2, 0x56888a4090c7ff15ull },
    Case { 8000.0, 31, 1, 0xea5c01cb167e2891ull },
    Case { 8000.0, 31, 2, 0x118a5a2f2a39ae29ull },
    Case { 8000.0, 64, 1, 0xa784461fb44a0ed4ull },
    Case { 8000.0, 64, 2, 0xa76b2689b21b5daull },
    Case { 8000.0, 512, 1, 0x24c14c81d2075d11ull },
    Case { 8000.0, 512, 2, 0x69ba2a46743a6195ull },
    Case { 8000.0, 1024, 1, 0x7a8c29080802a478ull },
    Case { 8000.0, 1024, 2, 0x949e54bee823d5feull },
    Case { 8000.0, 4096, 1, 0x23fd102dd2167f1bull },
    Case { 8000.0, 4096, 2, 0x22cfeffd74e92313ull },
    Case { 22050.0, 1, 1, 0xc4e85e0bfd670f50ull },
    Case { 22050.0, 1, 2, 0xbc6784b816ca3f89ull },
    Case { 22050.0, 16, 1, 0xc4e85e0bfd670f50ull },
    Case { 22050.0, 16, 2, 0xc8b44d7f69193a79ull },
    Case { 22050.0, 31, 1, 0xeffe6cc7341a53ffull },
    Case { 22050.0, 31, 2, 0xd5478bdc75720ad1ull },
    Case { 22050.0, 64, 1, 0xca6ab6b0020b2234ull },
    Case { 22050.0, 64, 2, 0x97c04f4905f25ea5ull },
    Case { 22050.0, 512, 1, 0x18c31352275ac614ull },
    Case { 22050.0, 512, 2, 0x1e30eea98d96b87eull },
    Case { 22050.0, 1024, 1, 0x3ae5f16f8642a6b8ull },
    Case { 22050.0, 1024, 2, 0x72cbcb1b625f8a2dull },
    Case { 22050.0, 4096, 1, 0xe302e4b3d07abc35ull },
    Case { 22050.0, 4096, 2, 0xeab0aa9202e8bcf0ull },
    Case { 44100.0, 1, 1, 0x3d121a68d0086675ull },
    Case { 44100.0, 1, 2, 0xce174d517e037ebbull },
    Case { 44100.0, 16, 1, 0x3d121a68d0086675ull },
    Case { 44100.0, 16, 2, 0x3c7f4f3c4a1320efull },
    Case { 44100.0, 31, 1, 0xabfdd2e7eeba95e1ull },
    Case { 44100.0, 31, 2, 0x57caf43fe4548847ull },
    Case { 44100.0, 64, 1, 0xe599acd3ef1499baull },
    Case { 44100.0, 64, 2, 0x57f821517695b75full },
    Case { 44100.0, 512, 1, 0xd5ef7d61c7536bf4ull },
    Case { 44100.0, 512, 2, 0xfb87cef55e828607ull },
    Case { 44100.0, 1024, 1, 0xe5d217aaeeb4ea03ull },
    Case { 44100.0, 1024, 2, 0x974658429cacbb83ull },
    Case { 44100.0, 4096, 1, 0x3d19660db10c507dull },
    Case { 44100.0, 4096, 2, 0xcd36e9a202cf6f9ull },
    Case { 48000.0, 1, 1, 0xdf5fd182e65cb81aull },
    Case { 48000.0, 1, 2, 0x48e3d806f6de542bull },
    Case { 48000.0, 16, 1, 0xdf5fd182e65cb81aull },
    Case { 48000.0, 16, 2, 0x3c16632d3f7413d9ull },
    Case { 48000.0, 31, 1, 0xc84cdec535bcb2efull },
    Case { 48000.0, 31, 2, 0x9584ef40f87bcee7ull },
    Case { 48000.0, 64, 1, 0x6e4860433a786a2bull },
    Case { 48000.0, 64, 2, 0x2b7a5d98b13d1ef4ull },
    Case { 48000.0, 512, 1, 0x105d7c9e90414543ull },
    Case { 48000.0, 512, 2, 0x165ea5f5cbd2ef07ull },
    Case { 48000.0, 1024, 1, 0xf55df14b09a405dbull },
    Case { 48000.0, 1024, 2, 0xc1194810b25bf732ull },
    Case { 48000.0, 4096, 1, 0x329173a959f46b0dull },
    Case { 48000.0, 4096, 2, 0xd89fd09a13323f4ull },
    Case { 88200.0, 1, 1, 0xbc2468cad1b83949ull },
    Case { 88200.0, 1, 2, 0xf305c674915df59aull },
    Case { 88200.0, 16, 1, 0xbc2468cad1b83949ull },
    Case { 88200.0, 16, 2, 0xce8a3e8d03601a38ull },
    Case { 88200.0, 31, 1, 0x10d7d6e33ae6a26eull },
    Case { 88200.0, 31, 2, 0xe58a3024ee5571c9ull },
    Case { 88200.0, 64, 1, 0x30d733656a19a03ull },
    Case { 88200.0, 64, 2, 0x7e54e43d7cc11730ull },
    Case { 88200.0, 512, 1, 0xc471ad9da2eb9c0dull },
    Case { 88200.0, 512, 2, 0x302b85bb4e9da3efull },
    Case { 88200.0, 1024, 1, 0xf5b1174f7786f29ull },
    Case { 88200.0, 1024, 2, 0x39849a9f80d604d7ull },
    Case { 88200.0, 4096, 1, 0x813b06d076d0285dull },
    Case { 88200.0, 4096, 2, 0x8fc450facd9e5082ull },
    Case { 96000.0, 1, 1, 0x55848da14bf5d2ceull },
    Case { 96000.0, 1, 2, 0xd4e7c14c39ff0475ull },
    Case { 96000.0, 16, 1, 0x55848da14bf5d2ceull },
    Case { 96000.0, 16, 2, 0x848fdbe4b3f79a99ull },
    Case { 96000.0, 31, 1, 0xccab3062ec67066eull },
    Case { 96000.0, 31, 2, 0x964af31b2c0663ffull },
    Case { 96000.0, 64, 1, 0xccd46065bc1acaa1ull },
    Case { 96000.0, 64, 2, 0xadd5900f9e492943ull },
    Case { 96000.0, 512, 1, 0x7eb7ad0ad3cea95cull },
    Case { 96000.0, 512, 2, 0x2f3c64857c83abfcull },
    Case { 96000.0, 1024, 1, 0xb354333ef662bbaaull },
    Case { 96000.0, 1024, 2, 0x5edd954cd374de02ull },
    Case { 96000.0, 4096, 1, 0x26b52423ee991d3cull },
    Case { 96000.0, 4096, 2, 0xa61fca8f27828225ull },
    Case { 192000.0, 1, 1, 0x6533e92db289015full },
    Case { 192000.0, 1, 2, 0xab10aa8e3d3e0066ull },
    Case { 192000.0, 16, 1, 0x6533e92db289015full },
    Case { 192000.0, 16, 2, 0xfe968b80f1b715beull },
    Case { 192000.0, 31, 1, 0xa5895a338dac5988ull },
    Case { 192000.0, 31, 2, 0x81b254b6481f6808ull },
    Case { 192000.0, 64, 1, 0xf4a8b119f1266d46ull },
    Case { 192000.0, 64, 2, 0xba386396280891c6ull },
    Case { 192000.0, 512, 1, 0x3e0a2df64f91a2aeull },
    Case { 192000.0, 512, 2, 0x10630366282871e0ull },
    Case { 192000.0, 1024, 1, 0xa8418d60ccc6da79ull },
    Case { 192000.0, 1024, 2, 0xe53bec91f6e7ac21ull },
    Case { 192000.0, 4096, 1, 0xa8376b47fef37c44ull },
    Case { 192000.0, 4096, 2, 0x2a70c6355b38eb2bull },
    Case { 384000.0, 1, 1, 0x7ec26aadd445d3c0ull },
    Case { 384000.0, 1, 2, 0xe9645e7124123968ull },
    Case { 384000.0, 16, 1, 0x7ec26aadd445d3c0ull },
    Case { 384000.0, 16, 2, 0x6dead0c204e1a334ull },
    Case { 384000.0, 31, 1, 0x9e478b1ae098e07full },
    Case { 384000.0, 31, 2, 0xe75dc4cfad874b12ull },
    Case { 384000.0, 64, 1, 0x72abdf8ce8f98f53ull },
    Case { 384000.0, 64, 2, 0xdd958b2b43843281ull },
    Case { 384000.0, 512, 1, 0x4735da0af10a7f6bull },
    Case { 384000.0, 512, 2, 0xa0ba5e334451899eull },
    Case { 384000.0, 1024, 1, 0x92533a0d608cb22bull },
    Case { 384000.0, 1024, 2, 0x8e3524ff9571d7a2ull },
    Case { 384000.0, 4096, 1, 0xbec0b1d829cbebb9ull },
    Case { 384000.0, 4096, 2, 0x56d76bc99606fa82ull }
};

// GoogleTest allows only letters, digits and underscores in these names, so the rate loses its
// decimal point in the cast to int: "8000Hz_1_mono". Two rows with the same rate, size and layout
// would clash.
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    const auto [rate, blockSize, channels, hash] = info.param;
    return std::to_string ((int) rate) + "Hz_" + std::to_string (blockSize) + "_" + (channels == 1 ? "mono" : "stereo");
}

} // namespace

#if TUUTOMAT_OUTPUT_BITS_SAMPLED
namespace
{

// For the slow sanitizer trees, as their render matrix does: every rate twice, every block size
// and both layouts at least twice.
std::vector<Case> sampledCases()
{
    // Relies on the layout of recorded: 14 rows for each rate, the seven block sizes in rising
    // order, mono before stereo. A size added there has to be counted here too.
    constexpr size_t numBlockSizes = 7;
    std::vector<Case> cases;

    for (size_t rate = 0; rate < std::size (recorded) / (2 * numBlockSizes); ++rate)
    {
        const auto first = recorded + rate * 2 * numBlockSizes;
        // The block size moves on by one with each rate and the layout alternates. The second pick
        // is three sizes further on, in the other layout. Rate index 1 (22050 Hz) takes rows 3 and
        // 8 of its group: 16 in stereo and 512 in mono.
        cases.push_back (first[2 * (rate % numBlockSizes) + rate % 2]);
        cases.push_back (first[2 * ((rate + 3) % numBlockSizes) + 1 - rate % 2]);
    }

    return cases;
}

} // namespace

// Two cases for each of the eight rates, 16 of the 112 rows.
INSTANTIATE_TEST_SUITE_P (RatesSizesLayouts, OutputBits, testing::ValuesIn (sampledCases()), caseName);
#else
INSTANTIATE_TEST_SUITE_P (RatesSizesLayouts, OutputBits, testing::ValuesIn (recorded), caseName);
#endif
