/*
 * Feeds the processor generated MIDI, on-screen keyboard notes, parameter changes and LV2 port
 * values, and checks that handling them makes no heap call on the calling thread. The counter
 * takes a baseline from the guard's record and watches the thread for its own scope, so buffers
 * and events are built before it starts. The fixture prepares a processor at 48 kHz with blocks of
 * 256 samples for each test. The first test shows that the counter does register allocations,
 * without which the zeros expected elsewhere would prove nothing. The random source has a fixed
 * seed, so a failing block number can be reproduced.
 */
#include "ProcessorProbe.h"

#include <processor/Lv2ParameterPorts.h>

#include <gtest/gtest.h>

#include <tests/reliability/AudioThreadGuard.h>

// The reliability suite's guard replaces the C allocator, which JUCE's containers and operator
// new go through, and counts the heap calls of the threads it watches.
namespace
{

// Counts the heap calls this thread makes while it lives.
struct HeapCallCounter
{
    // The guard's record keeps its count from before, so a reading is the difference from the
    // baseline: 12 at the start and 15 now gives 3.
    int calls() const { return reliability::audioThreadGuard::record().heapCalls.load() - before; }

    // Members are initialised in the order they are declared, so the baseline is read before the
    // scope starts watching.
    const int before = reliability::audioThreadGuard::record().heapCalls.load();
    const reliability::audioThreadGuard::Scope watching;
};

struct AnySound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Starting a note does nothing here and stopNote is what clears it, so a voice stays busy until it
// is stopped or stolen.
struct HeldVoice : public juce::SynthesiserVoice
{
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
};

struct AllocationFreeAudio : public testing::Test
{
    // The note length is set before preparing, and whatever prepareToPlay allocates falls outside
    // the counters.
    void SetUp() override
    {
        setParameter (processor, "length", 8.0f);
        processor.prepareToPlay (48000.0, 256);
    }

    int processCountingHeapCalls (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const HeapCallCounter counter;
        processor.processBlock (buffer, midi);
        return counter.calls();
    }

    int activeVoices()
    {
        auto& synth = TuutomatProcessorProbe::synth (processor);
        int active = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            active += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

        return active;
    }

    TuutomatProcessor processor;
    juce::Random random { 7 };
};

// The counter sees what it must: the framework's own stealing and a host buffer growing.
TEST_F (AllocationFreeAudio, TheCounterCatchesTheFrameworksAllocations)
{
    juce::Synthesiser stock;

    // Four voices and four different held notes leave none free, so the fifth note-on below has to
    // steal one. The synthesiser takes ownership of the voices.
    for (int i = 0; i < 4; ++i)
        stock.addVoice (new HeldVoice());

    stock.addSound (new AnySound());
    stock.setNoteStealingEnabled (true);
    stock.setCurrentPlaybackSampleRate (48000.0);

    for (int note = 0; note < 4; ++note)
        stock.noteOn (1, 60 + note, 1.0f);

    {
        const HeapCallCounter counter;
        stock.noteOn (1, 70, 1.0f);
        EXPECT_GT (counter.calls(), 0) << "the framework's stealing no longer allocates";
    }

    // Notes 0 to 127 and then 0 to 71 again queue 200 events, and hostMidi starts without storage,
    // so merging them has to grow it.
    for (int note = 0; note < 200; ++note)
        processor.keyboardState.noteOn (1, note % 128, 1.0f);

    juce::MidiBuffer hostMidi;
    const HeapCallCounter counter;
    processor.keyboardState.processNextMidiBuffer (hostMidi, 0, 256, true);
    EXPECT_GT (counter.calls(), 0) << "merging into a small buffer no longer grows it";
}

TEST_F (AllocationFreeAudio, ProcessBlockNeverTouchesTheHeap)
{
    int maxActive = 0;
    int stealingNoteOns = 0;

    for (int block = 0; block < 4000; ++block)
    {
        // What hosts, automation and the on-screen keyboard do between blocks
        juce::MidiBuffer midi;
        const auto numEvents = random.nextInt (block % 50 == 0 ? 200 : 12);
        // Read once, before the block's events are made: a note-on counts as stealing if 32 voices
        // were active when the block began.
        bool allBusy = activeVoices() == 32;

        for (int i = 0; i < numEvents; ++i)
        {
            const auto position = random.nextInt (256);
            const auto note = 24 + random.nextInt (72);
            // Of 100 draws on average 55 are note-ons, 25 note-offs, 8 modulation wheel, 7 pitch
            // wheel, 3 sustain pedal and 2 all notes off.
            const auto kind = random.nextInt (100);

            if (kind < 55)
            {
                // The velocity starts at 1 because MIDI reads a note-on with velocity 0 as a
                // note-off.
                midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), note, (juce::uint8) (1 + random.nextInt (127))), position);
                stealingNoteOns += allBusy ? 1 : 0;
            }
            else if (kind < 80)
                midi.addEvent (juce::MidiMessage::noteOff (1 + random.nextInt (16), note), position);
            else if (kind < 88)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), position);
            else if (kind < 95)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), position);
            else if (kind < 98)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), position);
            else
                midi.addEvent (juce::MidiMessage::allNotesOff (1), position);
        }

        if (block % 7 == 0)
        {
            for (int i = 0; i < random.nextInt (block % 70 == 0 ? 300 : 10); ++i)
            {
                if (random.nextBool())
                    processor.keyboardState.noteOn (1, 36 + random.nextInt (73), random.nextFloat());
                else
                    processor.keyboardState.noteOff (1, 36 + random.nextInt (73), 0.0f);
            }
        }

        // This randomises the length as well, until the next block divisible by 3 sets it back:
        // block 25 draws it, block 27 restores 8.
        if (block % 25 == 0)
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

        if (block % 3 == 0)
            setParameter (processor, "length", 8.0f); // keeps many voices held

        juce::AudioBuffer<float> buffer (block % 11 == 0 ? 1 : 2, 256);
        ASSERT_EQ (processCountingHeapCalls (buffer, midi), 0) << "block " << block;
        maxActive = std::max (maxActive, activeVoices());
    }

    // Both checks show that the run reached a full set of voices and stole from it; without that,
    // zero heap calls would say little.
    EXPECT_EQ (maxActive, 32);
    EXPECT_GT (stealingNoteOns, 500);
}

// A host block of thousands of events at one instant, beside a note from the on-screen keyboard:
// one the processor can copy, and one too large, after which the keyboard's note comes a block
// later. Neither touches the heap, and the note plays.
TEST_F (AllocationFreeAudio, DenseHostBlocksTakeTheKeyboardsNotesWithoutTheHeap)
{
    auto& synth = TuutomatProcessorProbe::synth (processor);
    const auto plays = [&synth] (int note)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->getCurrentlyPlayingNote() == note)
                return true;

        return false;
    };

    for (const auto numEvents : { 5000, 10000 })
    {
        SCOPED_TRACE (numEvents);
        juce::MidiBuffer dense;

        for (int i = 0; i < numEvents; ++i)
            dense.addEvent (juce::MidiMessage::controllerEvent (1, 2, i % 128), 0);

        processor.keyboardState.noteOn (1, 90, 1.0f);
        juce::AudioBuffer<float> buffer (2, 256);
        EXPECT_EQ (processCountingHeapCalls (buffer, dense), 0);

        // The empty second block gives a note held back by the oversized one its chance to start,
        // so the check for note 90 comes after it in both rounds.
        juce::MidiBuffer none;
        EXPECT_EQ (processCountingHeapCalls (buffer, none), 0);
        EXPECT_TRUE (plays (90));

        processor.keyboardState.noteOff (1, 90, 0.0f);
        EXPECT_EQ (processCountingHeapCalls (buffer, none), 0);
    }
}

// An LV2 host's control ports change every parameter before each block, as automation does
TEST_F (AllocationFreeAudio, HostPortChangesTouchNoHeap)
{
    Lv2ParameterPorts ports (processor, 7);
    std::vector<float> values ((size_t) processor.getParameters().size(), 0.0f);

    // The ports are given the addresses of the vector's elements, so the vector has its full size
    // beforehand and must not be resized while they are in use.
    for (size_t i = 0; i < values.size(); ++i)
        ports.connect (7 + (std::uint32_t) i, &values[i]);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer none;

    for (int block = 0; block < 200; ++block)
    {
        // Draws from -2 up to just below 2, so negative values and values above 1 reach the ports
        // too.
        for (auto& value : values)
            value = random.nextFloat() * 4.0f - 2.0f;

        const HeapCallCounter counter;
        ports.takeHostValues();
        processor.processBlock (buffer, none);
        EXPECT_EQ (counter.calls(), 0) << "block " << block;
    }
}

} // namespace
