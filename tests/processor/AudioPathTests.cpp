/*
 * Plays MIDI into the whole processor and compares its output with a tuut::Voice computed beside
 * it and put through the same pan, gain and tanh. Rig prepares a processor and renders blocks,
 * startedVoice and samplesOf give the reference, and expectChannel compares the two. A voice moves
 * on with each sample taken from it, so a test must draw as many reference samples as the rig has
 * rendered, even where it throws them away, and must change the reference at the sample where the
 * processor sees the event. The last two tests compare bits instead: two synthesisers with each
 * other, and a device cycle with ordinary block MIDI.
 */
#include "ProcessorProbe.h"

#include <engine/Voice.h>
#include <processor/CycleMidi.h>
#include <processor/FartSynthVoice.h>
#include <processor/FartSynthesiser.h>

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The sample counts below follow from this rate: 960 samples are the 20 ms of the gain ramp, 4800
// are 0.1 s
constexpr double sampleRate = 48000.0;

// juce::Reverb doubles its dry level, so at "cabin" 0 the dry path is ×2 and the wet path silent.
constexpr float dryGain = 2.0f;

// Pan gains: one channel gets cos ((1 + 0.35 × pan) × π / 4) × √2 × 0.42, with pan running from −1
// to 1. At pan 0 that is 0.42 on both sides; at −1 the left gets cos (0.65 × π / 4) × √2 × 0.42 =
// 0.518 and the right, with 1.35 in place of 0.65, gets 0.290.
constexpr float centre = 0.42f;
constexpr float panOuter = 0.51823f;
constexpr float panInner = 0.29023f;

// A processor at 48 kHz with the reverb out of the way, so that its output is
// tanh (dryGain × sum of (voice sample × pan gain) × output gain).
struct Rig
{
    // The channel count and the reverb setting must stand before prepareToPlay, which here
    // prepares for them. The constructor also renders 512 samples, so a rig is never at its very
    // first sample when a test begins.
    explicit Rig (int channels = 2) : numChannels (channels)
    {
        setParameter (processor, "cabin", 0.0f);

        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            processor.setBusesLayout (layout);
        }

        processor.prepareToPlay (sampleRate, 512);
        render (512); // the reverb's own 10 ms gain smoothing settles
    }

    // Takes the MIDI by value because processBlock empties the buffer it is given, which is
    // checked here. numSamples may exceed the 512 announced in prepareToPlay; tests render up to
    // 8192 samples in one block.
    juce::AudioBuffer<float> render (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        return buffer;
    }

    juce::SynthesiserVoice& voice (int index)
    {
        return *TuutomatProcessorProbe::synth (processor).getVoice (index);
    }

    TuutomatProcessor processor;
    int numChannels;
};

// Events at the same sample keep the order in which they are listed, so a pitch wheel written
// before a note-on at 0 reaches the processor first
juce::MidiBuffer midiOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;

    for (const auto& [message, position] : events)
        midi.addEvent (message, position);

    return midi;
}

// The velocity must stay a uint8: it selects JUCE's overload for 0 to 127, while a float would
// select the one for 0 to 1
juce::MidiMessage noteOn (int note, juce::uint8 velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, velocity);
}

// The engine voice as the processor's first free voice starts it for this note-on.
tuut::Voice startedVoice (const juce::MidiMessage& noteOnMessage, const tuut::VoiceInputs& inputs = {},
                          float bend = 0.0f, std::uint32_t startedNotes = 1)
{
    // The velocity goes in as a fraction, so 100 becomes 100 / 127. What inputs and bend hold at
    // this moment is what the note starts with; later changes are made on the returned voice.
    tuut::Voice voice;
    voice.start (inputs, noteOnMessage.getNoteNumber(), noteOnMessage.getFloatVelocity(), bend,
                 static_cast<float> (sampleRate), startedNotes);
    return voice;
}

// Advances the voice it is given, so a second call continues where the first ended. Several tests
// call it for that effect alone and drop the result, to skip what the processor has already
// played.
std::vector<float> samplesOf (tuut::Voice& voice, int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);

    for (auto& sample : samples)
        sample = voice.nextSample();

    return samples;
}

// Checks one channel against tanh (dryGain × voice × pan gain × output gain), sample by sample.
void expectChannel (const juce::AudioBuffer<float>& buffer, int channel, const std::vector<float>& voice,
                    float panGain, float outputGain = 1.0f, float tolerance = 1.0e-4f)
{
    // The sizes must match before the loop indexes both. A failed ASSERT leaves this helper but
    // not the calling test, which goes on with its next line.
    ASSERT_EQ ((size_t) buffer.getNumSamples(), voice.size());
    // Without this, a silent reference would agree with a silent processor and the comparison
    // would prove nothing
    ASSERT_GT (*std::max_element (voice.begin(), voice.end()), 0.05f) << "the voice must be audible";

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto expected = std::tanh (dryGain * voice[(size_t) i] * panGain * outputGain);
        ASSERT_NEAR (buffer.getSample (channel, i), expected, tolerance) << "channel " << channel << ", sample " << i;
    }
}

// One note with the pan gains expected in the left and right channel
struct PanCase
{
    int note;
    juce::uint8 velocity;
    float left, right;
};

// A host rate that is no number, infinite or none gives silence, never NaN, even after a good one
TEST (AudioPath, AnUnplayableHostRateGivesSilence)
{
    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -48000.0 })
    {
        SCOPED_TRACE (rate);
        TuutomatProcessor processor;
        // The good rate comes first so that the processor is ready to sound; the second prepare
        // must then undo that
        processor.prepareToPlay (48000.0, 256);
        processor.prepareToPlay (rate, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

        for (int block = 0; block < 4; ++block)
        {
            // Comparing with 0 also catches NaN, which equals nothing. The note-on is in the
            // buffer for the first block, and the blocks after it check that nothing starts late.
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (buffer.getSample (channel, i), 0.0f);
        }
    }
}

TEST (AudioPath, NotesFollowTheirVelocityAndArePannedByNoteNumber)
{
    // Notes 0 and 12 share one pair of gains, as do 108 and 127: the pan reaches its end 48
    // semitones from note 60 and stays there. Velocity 1 must still pass the audibility check in
    // expectChannel.
    const PanCase cases[] = {
        { 60, 127, centre, centre },     { 60, 40, centre, centre },      { 12, 100, panOuter, panInner },
        { 0, 100, panOuter, panInner },  { 108, 64, panInner, panOuter }, { 127, 1, panInner, panOuter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        Rig rig;
        const auto buffer = rig.render (2048, midiOf ({ { noteOn (c.note, c.velocity), 0 } }));

        auto reference = startedVoice (noteOn (c.note, c.velocity));
        const auto voice = samplesOf (reference, 2048);
        expectChannel (buffer, 0, voice, c.left);
        expectChannel (buffer, 1, voice, c.right);
    }
}

TEST (AudioPath, MonoOutputAddsEveryVoiceAtTheCentreGain)
{
    // In stereo, 12 and 108 would be panned fully to opposite sides; in mono all three notes must
    // come out at 0.42
    for (auto note : { 12, 60, 108 })
    {
        Rig rig (1);
        const auto buffer = rig.render (2048, midiOf ({ { noteOn (note), 0 } }));

        auto reference = startedVoice (noteOn (note));
        expectChannel (buffer, 0, samplesOf (reference, 2048), centre);
    }
}

TEST (AudioPath, PitchWheelBendsTwoSemitonesEachWay)
{
    // The bend is (wheel − 8192) / 8192 × 2 semitones. 4096 gives −1, and the top value 16383
    // gives 8191 / 8192 × 2 = 1.9997559, just short of 2.
    const std::pair<int, float> cases[] = { { 0, -2.0f }, { 8192, 0.0f }, { 16383, 1.9997559f }, { 4096, -1.0f } };

    for (const auto& [wheel, bend] : cases)
    {
        SCOPED_TRACE (wheel);
        Rig rig;
        const auto first = rig.render (1024, midiOf ({ { juce::MidiMessage::pitchWheel (1, wheel), 0 },
                                                       { noteOn (60), 0 } }));
        auto reference = startedVoice (noteOn (60), {}, bend);
        expectChannel (first, 0, samplesOf (reference, 1024), centre);

        // Moving the wheel during the note glides to the new bend
        const auto second = rig.render (1024, midiOf ({ { juce::MidiMessage::pitchWheel (1, 12288), 256 } }));
        // The wheel event lies at sample 256, so the reference plays 256 samples at the old bend
        // before it changes and 768 after. 12288 is (12288 − 8192) / 8192 × 2 = 1 semitone.
        auto expected = samplesOf (reference, 256);
        reference.bend = 1.0f;
        const auto rest = samplesOf (reference, 768);
        expected.insert (expected.end(), rest.begin(), rest.end());
        expectChannel (second, 1, expected, centre);
    }
}

TEST (AudioPath, TheLastModWheelOfABlockHoldsForTheWholeBlockAndAfter)
{
    Rig rig;
    // Unlike the pitch wheel, the mod wheel does not act at its own sample: the 127 at sample 512
    // counts from sample 0, and the 0 at sample 256 is never heard. The reference therefore starts
    // with the wheel fully up.
    const auto first = rig.render (1024, midiOf ({ { noteOn (60), 0 },
                                                   { juce::MidiMessage::controllerEvent (1, 1, 0), 256 },
                                                   { juce::MidiMessage::controllerEvent (1, 1, 127), 512 } }));
    const auto second = rig.render (8192);
    EXPECT_EQ (TuutomatProcessorProbe::voiceInputs (rig.processor).modWheel, 1.0f);

    tuut::VoiceInputs inputs;
    inputs.modWheel = 1.0f;
    auto reference = startedVoice (noteOn (60), inputs);
    expectChannel (first, 0, samplesOf (reference, 1024), centre);
    expectChannel (second, 0, samplesOf (reference, 8192), centre);

    // Without the wheel the same note sounds clearly different: the vibrato is audible
    auto plain = startedVoice (noteOn (60));
    // Skips the first block, so that plainSecond covers the same stretch of the note as second
    samplesOf (plain, 1024);
    const auto plainSecond = samplesOf (plain, 8192);
    float difference = 0.0f;

    for (int i = 0; i < 8192; ++i)
        difference = std::max (difference, std::abs (second.getSample (0, i) - std::tanh (dryGain * plainSecond[(size_t) i] * centre)));

    EXPECT_GT (difference, 0.05f);
}

// A play mode and the message that ends the key press; all-notes-off must act just as the note-off
// does
struct ReleaseCase
{
    bool oneShot;
    juce::MidiMessage keyUp;
};

TEST (AudioPath, HoldReleasesOnKeyUpWhileOneShotPlaysItsFullLength)
{
    const ReleaseCase cases[] = {
        { false, juce::MidiMessage::noteOff (1, 60) },
        { false, juce::MidiMessage::allNotesOff (1) },
        { true, juce::MidiMessage::noteOff (1, 60) },
        { true, juce::MidiMessage::allNotesOff (1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.oneShot ? "one-shot" : "hold");
        SCOPED_TRACE (c.keyUp.getDescription());
        Rig rig;
        setParameter (rig.processor, "mode", c.oneShot ? 1.0f : 0.0f);
        setParameter (rig.processor, "length", 0.5f);

        tuut::VoiceInputs inputs;
        inputs.params.oneShot = c.oneShot;
        inputs.params.length = 0.5f;
        auto reference = startedVoice (noteOn (60), inputs);

        expectChannel (rig.render (4800, midiOf ({ { noteOn (60), 0 } })), 0, samplesOf (reference, 4800), centre);

        const auto keyUpBlock = rig.render (4800, midiOf ({ { c.keyUp, 0 } }));
        // The key-up releases a hold voice at the first sample of this block. A one-shot voice
        // keeps the flag as it was, since the key has no say in when it ends.
        reference.released = reference.released || ! c.oneShot;
        expectChannel (keyUpBlock, 0, samplesOf (reference, 4800), centre);

        // Hold fades within its 0.15 s release; one-shot plays on to 0.5 s, then fades
        int blocksUntilSilent = 0;

        // The limit of 20 blocks, 2 s, stops the loop for a voice that never ends, which then
        // fails the check on reference.active below
        for (; blocksUntilSilent < 20 && reference.active; ++blocksUntilSilent)
        {
            const auto buffer = rig.render (4800);
            const auto expected = samplesOf (reference, 4800);

            for (int i = 0; i < 4800; ++i)
                ASSERT_NEAR (buffer.getSample (0, i), std::tanh (dryGain * expected[(size_t) i] * centre), 1.0e-4f) << "block " << blocksUntilSilent;
        }

        // Tells the modes apart by their length: one-shot must need more than 8 further blocks of
        // 0.1 s, hold at most 8
        EXPECT_EQ (blocksUntilSilent > 8, c.oneShot);
        EXPECT_FALSE (reference.active);
        EXPECT_FALSE (rig.voice (0).isVoiceActive());
    }
}

TEST (AudioPath, OneShotKeyPressedAgainStartsASecondVoiceOnTop)
{
    Rig rig;
    setParameter (rig.processor, "mode", 1.0f);
    // The note-off at 64 and the second note-on at 128 both leave the first voice playing, so the
    // second press has to take voice 1
    rig.render (512, midiOf ({ { noteOn (60), 0 }, { juce::MidiMessage::noteOff (1, 60), 64 }, { noteOn (60), 128 } }));
    EXPECT_EQ (rig.voice (0).getCurrentlyPlayingNote(), 60);
    EXPECT_EQ (rig.voice (1).getCurrentlyPlayingNote(), 60);
}

TEST (AudioPath, TheThirtyThirdNoteStealsTheOldestUnprotectedVoice)
{
    Rig rig;
    setParameter (rig.processor, "length", 8.0f);

    // One block for each note gives the voices distinct ages, 40 being the oldest. The 32 blocks
    // take 2048 samples, about 43 ms, so no note comes near its end before the 33rd arrives.
    for (int note = 40; note < 72; ++note)
        rig.render (64, midiOf ({ { noteOn (note), 0 } }));

    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (rig.voice (i).getCurrentlyPlayingNote(), 40 + i);

    // The lowest (40) and highest (71) held notes are protected; 41 is the oldest of the rest
    rig.render (64, midiOf ({ { noteOn (72), 0 } }));
    EXPECT_EQ (rig.voice (1).getCurrentlyPlayingNote(), 72);
    EXPECT_EQ (rig.voice (0).getCurrentlyPlayingNote(), 40);
    EXPECT_EQ (rig.voice (31).getCurrentlyPlayingNote(), 71);
}

TEST (AudioPath, AVoiceEndingMidBlockWritesNothingAfterwardsAndIsFree)
{
    Rig rig;
    setParameter (rig.processor, "release", 0.01f);

    tuut::VoiceInputs inputs;
    inputs.params.release = 0.01f;
    auto reference = startedVoice (noteOn (60), inputs);

    rig.render (4800, midiOf ({ { noteOn (60), 0 } }));
    // Keeps the reference level with the 4800 samples just rendered, so that both are released at
    // the same point of the note
    samplesOf (reference, 4800);

    const auto buffer = rig.render (4800, midiOf ({ { juce::MidiMessage::noteOff (1, 60), 0 } }));
    reference.released = true;

    int end = 0;

    while (reference.active)
    {
        const auto sample = reference.nextSample();
        ASSERT_NEAR (buffer.getSample (0, end), std::tanh (dryGain * sample * centre), 1.0e-4f);
        ++end;
    }

    // The end must lie inside the block: only then are there samples after it for the loop below
    // to check
    ASSERT_GT (end, 32);
    ASSERT_LT (end, 4800);

    // Exactly 0, not merely near it: once the voice has ended, nothing more may be added to the
    // mix, and the reverb is silent at "cabin" 0
    for (int i = end; i < 4800; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
        ASSERT_EQ (buffer.getSample (1, i), 0.0f) << i;
    }

    EXPECT_FALSE (rig.voice (0).isVoiceActive());
}

TEST (AudioPath, ParameterChangesReachSoundingNotesAtTheNextBlock)
{
    Rig rig;
    auto reference = startedVoice (noteOn (60));
    expectChannel (rig.render (1024, midiOf ({ { noteOn (60), 0 } })), 0, samplesOf (reference, 1024), centre);

    // The type is set by its index, and 3 is tuut::Type::wet. The reference gets the same values
    // between two samplesOf calls, at the block boundary where the processor takes them over.
    setParameter (rig.processor, "type", 3.0f);
    setParameter (rig.processor, "pressure", 0.9f);
    setParameter (rig.processor, "cheeks", 0.5f);
    setParameter (rig.processor, "mode", 1.0f);

    reference.params.type = tuut::Type::wet;
    reference.params.pressure = 0.9f;
    reference.params.cheeks = 0.5f;
    reference.params.oneShot = true; // copied with the settings, but the voice keeps its latched flag
    expectChannel (rig.render (2048), 0, samplesOf (reference, 2048), centre);
}

TEST (AudioPath, RawValuesAreTruncatedClampedAndThresholded)
{
    TuutomatProcessor processor;
    processor.prepareToPlay (sampleRate, 512);

    // Stores straight into the raw values, past the range and step of the parameters, so that
    // fractions and out-of-range numbers reach the processor. A block has to run before the probe
    // is read, since the processor takes the settings over there.
    const auto renderWith = [&] (float type, float mode)
    {
        processor.apvts.getRawParameterValue ("type")->store (type);
        processor.apvts.getRawParameterValue ("mode")->store (mode);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return TuutomatProcessorProbe::voiceInputs (processor).params;
    };

    // 2.7 is cut to 2 and not rounded to 3, 5 is held at the last type and −1.5 at the first. The
    // mode counts as one-shot above 0.5, so 0.5 itself is still hold.
    EXPECT_EQ (renderWith (2.7f, 0.5f).type, tuut::Type::creeper);
    EXPECT_FALSE (renderWith (2.7f, 0.5f).oneShot);
    EXPECT_EQ (renderWith (5.0f, 0.51f).type, tuut::Type::wet);
    EXPECT_TRUE (renderWith (5.0f, 0.51f).oneShot);
    EXPECT_EQ (renderWith (-1.5f, 0.0f).type, tuut::Type::trumpet);
}

TEST (AudioPath, GainRampsLinearlyOverTwentyMillisecondsAndJumpsAtPrepare)
{
    Rig rig;
    auto reference = startedVoice (noteOn (60));
    rig.render (960, midiOf ({ { noteOn (60), 0 } }));
    samplesOf (reference, 960);

    setParameter (rig.processor, "gain", -24.0f);
    const auto ramp = rig.render (1920);
    const auto voice = samplesOf (reference, 1920);
    const auto target = 0.0630957f;

    for (int i = 0; i < 1920; ++i)
    {
        // The first sample already takes one step, and sample 959 lands on the target. −24 dB is
        // 10^(−24 / 20) = 0.0631, so halfway, at i = 479, the gain is 1 − 0.9369 × 480 / 960 =
        // 0.5315.
        const auto gain = i < 960 ? 1.0f + (target - 1.0f) * static_cast<float> (i + 1) / 960.0f : target;
        ASSERT_NEAR (ramp.getSample (0, i), std::tanh (dryGain * voice[(size_t) i] * centre * gain), 1.0e-4f) << i;
    }

    // A new prepare sets the gain at once: the next block starts at −12 dB with no ramp
    setParameter (rig.processor, "gain", -12.0f);
    // The rate is unchanged, so the note sounds on and the reference can simply continue. −12 dB
    // is 10^(−12 / 20) = 0.2511886.
    rig.processor.prepareToPlay (sampleRate, 512);
    expectChannel (rig.render (1024), 0, samplesOf (reference, 1024), centre, 0.2511886f);
}

TEST (AudioPath, TheGainRampsOnThroughSilence)
{
    // Silent blocks at a steady gain pass the ramp by; one that moves must still move it
    Rig rig;
    setParameter (rig.processor, "gain", -24.0f);
    const auto silence = rig.render (480);
    EXPECT_EQ (silence.getMagnitude (0, 0, 480), 0.0f);

    auto reference = startedVoice (noteOn (60));
    const auto played = rig.render (960, midiOf ({ { noteOn (60), 0 } }));
    const auto voice = samplesOf (reference, 960);
    const auto target = 0.0630957f;

    for (int i = 0; i < 960; ++i)
    {
        // The 480 silent samples have used up half of the ramp, so the note's first sample has
        // step 481 of 960, a gain of about 0.531, and the target is reached 480 samples into the
        // note
        const auto gain = i < 480 ? 1.0f + (target - 1.0f) * static_cast<float> (480 + i + 1) / 960.0f : target;
        ASSERT_NEAR (played.getSample (0, i), std::tanh (dryGain * voice[(size_t) i] * centre * gain), 1.0e-4f) << i;
    }
}

TEST (AudioPath, TheClipperKeepsEverySampleBelowFullScale)
{
    // 32 loud voices at +6 dB drive tanhf far beyond the point where it rounds to exactly 1
    TuutomatProcessor processor;
    setParameter (processor, "gain", 6.0f);
    setParameter (processor, "pressure", 1.0f);
    setParameter (processor, "length", 8.0f);
    processor.prepareToPlay (sampleRate, 512);

    juce::MidiBuffer notes;

    for (int note = 30; note < 62; ++note)
        notes.addEvent (noteOn (note, 127), 0);

    float peak = 0.0f;

    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        // The first call empties the buffer, so the 32 notes start once and then sound through all
        // 200 blocks, about 2.1 s of their 8 s length
        processor.processBlock (buffer, notes);
        peak = std::max ({ peak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
    }

    // 0.99999994 is the largest float below 1. Equality checks both sides: the mix was loud enough
    // to reach the limit, and no sample went past it.
    EXPECT_EQ (peak, 0.99999994f);
}

TEST (AudioPath, TheReverbTailEndsInExactSilence)
{
    TuutomatProcessor processor;
    setParameter (processor, "cabin", 1.0f);
    processor.prepareToPlay (sampleRate, 256);

    auto notes = midiOf ({ { noteOn (60, 127), 0 }, { juce::MidiMessage::noteOff (1, 60), 4800 } });
    int lastSoundingBlock = -1;

    // 2000 blocks are about 10.7 s. The last sounding block must come before number 1000, about
    // 5.3 s, so at least the whole second half has to be silent.
    for (int block = 0; block < 2000; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        auto midi = juce::MidiBuffer();

        // Turns positions counted from the start of the test into a block and an offset: the
        // note-off at 4800 falls in block 18, at sample 4800 − 18 × 256 = 192
        for (const auto event : notes)
            if (event.samplePosition / 256 == block)
                midi.addEvent (event.getMessage(), event.samplePosition % 256);

        processor.processBlock (buffer, midi);

        if (buffer.getMagnitude (0, 256) != 0.0f)
            lastSoundingBlock = block;
    }

    // The note and its tail sound for a few seconds at most, then the output is exactly 0 for good
    EXPECT_GT (lastSoundingBlock, 20);
    EXPECT_LT (lastSoundingBlock, 1000);
}

TEST (AudioPath, NoNotesAndNoTailGiveExactSilence)
{
    TuutomatProcessor processor;
    processor.prepareToPlay (sampleRate, 512);

    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.applyGain (0.0f);
        buffer.setSample (0, 7, 0.5f); // stale data in the host's buffer is cleared
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), 0.0f);
    }
}

TEST (AudioPath, KeyboardNotesArePlayedInTheNextBlockInOrderTogetherWithTheHostsMidi)
{
    Rig rig;
    // The keys are clicked out of pitch order, so that voices handed out by pitch would not pass
    rig.processor.keyboardState.noteOn (1, 67, 1.0f);
    rig.processor.keyboardState.noteOn (1, 60, 0.5f);
    rig.processor.keyboardState.noteOn (1, 64, 0.8f);
    rig.render (512, midiOf ({ { noteOn (72), 0 } }));

    // The framework places the clicks after the host's notes of the same sample, and spreads
    // them over the block by the milliseconds between them (there may be one), so the host's
    // note comes first at any speed; the free voices are then taken in the order the keys were clicked
    EXPECT_EQ (rig.voice (0).getCurrentlyPlayingNote(), 72);
    EXPECT_EQ (rig.voice (1).getCurrentlyPlayingNote(), 67);
    EXPECT_EQ (rig.voice (2).getCurrentlyPlayingNote(), 60);
    EXPECT_EQ (rig.voice (3).getCurrentlyPlayingNote(), 64);
    EXPECT_TRUE (rig.processor.keyboardState.isNoteOn (1, 72)); // the host's notes show on the keyboard
}

TEST (AudioPath, AKeyboardNoteStartsAtTheBlocksFirstSampleNextToTheHostsNotes)
{
    Rig rig;
    // The same velocity that noteOn() gives by default, so that startedVoice (noteOn (48)) is a
    // true reference for the clicked key
    rig.processor.keyboardState.noteOn (1, 48, 100.0f / 127.0f);
    const auto buffer = rig.render (1024, midiOf ({ { noteOn (72), 256 } }));

    auto keyboardNote = startedVoice (noteOn (48));
    auto hostNote = startedVoice (noteOn (72));
    auto expected = samplesOf (keyboardNote, 1024);
    const auto host = samplesOf (hostNote, 768);

    // Panned apart, so compare the mono sum through the left gains
    const auto leftOf48 = std::cos ((1.0f + 0.35f * -0.25f) * juce::MathConstants<float>::pi / 4.0f) * juce::MathConstants<float>::sqrt2 * centre;
    const auto leftOf72 = std::cos ((1.0f + 0.35f * 0.25f) * juce::MathConstants<float>::pi / 4.0f) * juce::MathConstants<float>::sqrt2 * centre;

    for (int i = 0; i < 1024; ++i)
    {
        // The voices are added before the tanh, because the processor clips the mix and not each
        // voice. The host's note enters at its own sample, 256, with its first value.
        const auto sum = expected[(size_t) i] * leftOf48 + (i >= 256 ? host[(size_t) (i - 256)] * leftOf72 : 0.0f);
        ASSERT_NEAR (buffer.getSample (0, i), std::tanh (dryGain * sum), 1.0e-4f) << i;
    }
}

// The framework's synthesiser stops every voice when the rate changes and keeps them when it does not.
TEST (AudioPath, PrepareAtTheSameRateKeepsSoundingVoicesAndANewRateStopsThem)
{
    Rig rig;
    auto reference = startedVoice (noteOn (60));
    rig.render (1024, midiOf ({ { noteOn (60), 0 } }));
    samplesOf (reference, 1024);

    rig.processor.prepareToPlay (sampleRate, 256);
    EXPECT_TRUE (rig.voice (0).isVoiceActive());
    expectChannel (rig.render (1024), 0, samplesOf (reference, 1024), centre);

    // No reference is needed from here on: the voice must be free at once, without a fade, and the
    // next block wholly silent
    rig.processor.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (rig.voice (0).isVoiceActive());
    const auto after = rig.render (1024);
    EXPECT_EQ (after.getMagnitude (0, 1024), 0.0f);
}

} // namespace

// A plain juce::Synthesiser renders each voice by itself, in blocks longer than a group's: the
// same bits as the processor's synthesiser, which renders its voices in groups.
TEST (AudioPath, AVoiceRenderedByItselfSoundsAsInAGroup)
{
    tuut::VoiceInputs inputs;
    juce::Synthesiser plain;
    FartSynthesiser grouped;

    // The cast gives both pointers one type, which the braced list needs. Each synthesiser gets a
    // single voice and sound of its own and takes ownership of them.
    for (auto* synth : { &plain, static_cast<juce::Synthesiser*> (&grouped) })
    {
        synth->addVoice (new FartSynthVoice (inputs));
        synth->addSound (new FartSound());
        synth->setCurrentPlaybackSampleRate (sampleRate);
    }

    constexpr int blockSize = 600;
    juce::AudioBuffer<float> alone (2, blockSize), inGroup (2, blockSize);

    for (int block = 0; block < 60; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 52, 0.7f), 10);

        if (block == 20)
            midi.addEvent (juce::MidiMessage::noteOff (1, 52), 300);

        // renderNextBlock adds to what the buffer holds, so without clearing, the previous block
        // would sound again
        alone.clear();
        inGroup.clear();
        plain.renderNextBlock (alone, midi, 0, blockSize);
        grouped.renderNextBlock (inGroup, midi, 0, blockSize);

        // memcmp compares bits, so even 0 and −0 would count as different
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::memcmp (alone.getReadPointer (channel), inGroup.getReadPointer (channel), sizeof (float) * blockSize), 0)
                << "block " << block << ", channel " << channel;
    }

    // The note must have ended within the 60 blocks, 0.75 s, so that its release and its end were
    // compared too
    EXPECT_FALSE (plain.getVoice (0)->isVoiceActive());
}

// The MIDI a device delivers with its cycle (the standalone's JACK port) plays at its own
// samples, whether the cycle comes as one block or as several: bit for bit as the same events
// in the block's own MIDI.
TEST (AudioPath, ADevicesCycleMidiPlaysAtItsSamplesHoweverTheCycleIsSplit)
{
    const auto first = noteOn (60), second = noteOn (64, 70), bend = juce::MidiMessage::pitchWheel (1, 12000);
    Rig reference;
    const auto expected = reference.render (512, midiOf ({ { first, 37 }, { bend, 200 }, { second, 300 } }));

    // 512 gives the cycle as one block, 200 puts the bend and 37 the first note on the first
    // sample of a block, and 1 makes each sample a block of its own. Where the split does not
    // divide 512, the last block is shorter.
    for (const auto split : { 512, 200, 37, 1 })
    {
        Rig rig;
        tuut::CycleMidi cycle (1024);
        cycle.beginCycle();

        for (const auto& [message, position] : { std::pair { first, 37 }, { bend, 200 }, { second, 300 } })
            ASSERT_TRUE (cycle.add (message.getRawData(), message.getRawDataSize(), position));

        // Set only after the rig is built, because its constructor renders 512 samples that must
        // not count as part of this cycle
        tuut::CycleMidi::active = &cycle;
        juce::AudioBuffer<float> played (2, 512);

        for (int start = 0; start < 512; start += split)
        {
            const auto block = rig.render (std::min (split, 512 - start));

            for (int channel = 0; channel < 2; ++channel)
                played.copyFrom (channel, start, block, channel, 0, block.getNumSamples());
        }

        // Cleared before the checks: a failing ASSERT leaves the test at once, and the static
        // pointer would then still point to the destroyed cycle
        tuut::CycleMidi::active = nullptr;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (played.getSample (channel, i), expected.getSample (channel, i))
                    << "blocks of " << split << ", channel " << channel << ", sample " << i;
    }

    EXPECT_EQ (expected.getMagnitude (0, 37), 0.0f);
    EXPECT_GT (expected.getMagnitude (37, 1), 0.0f) << "the note sounds from its own sample on";
}
