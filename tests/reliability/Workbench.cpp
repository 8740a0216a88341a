/*
 * Plays seeded random music into a processor and judges what comes out. In renderRandomSession,
 * RandomPlayer adds MIDI and moves parameters for each block, the processor renders it, and the
 * block is then checked, hashed and its busy voices counted. After the stop the session waits for
 * the voices to become free and then for lasting silence. The random draws all come from one
 * sequence per player, so adding, removing or reordering a draw changes everything played after it
 * for the same seed.
 */
#include "Workbench.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The processor publishes nothing of its audio path; the tests read the voices through the
// friend it grants them.
struct TuutomatProcessorProbe
{
    static juce::Synthesiser& synth (TuutomatProcessor& processor) { return processor.synth; }
};

namespace reliability
{
    // An xorshift generator: each step depends on the state alone, so equal seeds give equal
    // sequences. A state of 0 would yield nothing but zeros. From 1 the steps give 8193, 8193 and
    // 270369.
    std::uint32_t Random::next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Gives 0 to count - 1. The count must be above 0, as it is the divisor.
    int Random::below (int count) noexcept
    {
        return (int) (next() % (std::uint32_t) count);
    }

    float Random::unit() noexcept
    {
        // The upper 24 bits fit a float exactly. The largest draw, 16777215, comes out as 1, so
        // both 0 and 1 can occur.
        return (float) (next() >> 8) * (1.0f / 16777215.0f);
    }

    bool Random::chance (float probability) noexcept
    {
        // A probability of 0 never succeeds, but 1 can very rarely fail, as unit() may return
        // exactly 1.
        return unit() < probability;
    }

    //==============================================================================
    namespace
    {
        // Average rates: the gaps are drawn evenly between 0 and twice the mean, so events come
        // about 2.5 ms apart and parameter changes about 40 ms.
        constexpr double eventsPerSecond = 400.0;
        constexpr double parameterChangesPerSecond = 25.0;
    }

    RandomPlayer::RandomPlayer (juce::AudioProcessor& p, double rate, std::uint32_t seed)
        : processor (p), sampleRate (rate), random (seed)
    {
        // Room set aside so that the list seldom has to grow while playing; it is not a limit.
        held.reserve (4096);
    }

    // Covers the time from now to the end of the block, in seconds, and carries the next due times
    // over to the following call. It adds to the MIDI buffer without clearing it, so the caller
    // must hand in an empty one to avoid repeats.
    void RandomPlayer::playBlock (juce::MidiBuffer& midi, int numSamples)
    {
        const auto end = now + numSamples / sampleRate;

        // Parameters have no position within the block: changes due in it are made before it is
        // rendered and hold from its start.
        while (nextParameterChange < end)
        {
            changeParameter();
            nextParameterChange += random.unit() * 2.0 / parameterChangesPerSecond;
        }

        while (nextEvent < end)
        {
            // An event 2.6 ms into a block at 48000 Hz falls at 124.8 and lands on sample 124. The
            // limits catch rounding that would put it just outside the block.
            const auto position = juce::jlimit (0, numSamples - 1, (int) ((nextEvent - now) * sampleRate));
            addEvent (midi, position);
            nextEvent += random.unit() * 2.0 / eventsPerSecond;
        }

        now = end;
    }

    // Out of 100 events about 55 are note-ons, 30 note-offs, 6 pitch bends, 5 modulation wheel
    // moves, 3 sustain pedal changes and 1 all-notes-off. More notes start than stop, which keeps
    // the voices under pressure.
    void RandomPlayer::addEvent (juce::MidiBuffer& midi, int position)
    {
        const auto channel = 1 + random.below (16);
        const auto kind = random.below (100);

        if (kind < 55)
        {
            const auto note = random.below (128);
            // Velocity starts at 1 because a note-on with velocity 0 means note-off in MIDI.
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.below (127))), position);
            held.emplace_back (channel, note);
        }
        else if (kind < 85)
        {
            // With nothing held the event is dropped, though its time still passes.
            if (! held.empty())
            {
                const auto index = (size_t) random.below ((int) held.size());
                midi.addEvent (juce::MidiMessage::noteOff (held[index].first, held[index].second), position);
                // The last entry fills the gap, which avoids shifting the rest; the order of held
                // notes does not matter.
                held[index] = held.back();
                held.pop_back();
            }
        }
        else if (kind < 91)
        {
            // Three in ten bends go to an extreme, split evenly between 0 and 16383; the others
            // fall anywhere in the 14-bit range.
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.chance (0.3f) ? (random.chance (0.5f) ? 0 : 16383)
                                                                                        : random.below (16384)),
                           position);
        }
        else if (kind < 96)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 1, random.below (128)), position);
        }
        else if (kind < 99)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.chance (0.5f) ? 127 : 0), position);
        }
        else
        {
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), position);
            // Forgets the channel's notes, so that no note-offs follow for notes already released.
            held.erase (std::remove_if (held.begin(), held.end(), [channel] (auto n) { return n.first == channel; }),
                        held.end());
        }
    }

    void RandomPlayer::changeParameter()
    {
        const auto& parameters = processor.getParameters();
        // Needs a processor with at least one parameter, since below() cannot take 0.
        auto* parameter = parameters[random.below (parameters.size())];
        const auto where = random.below (5);
        // One change in five goes to the bottom of the range and one in five to the top, as random
        // values would hardly ever hit the ends.
        parameter->setValueNotifyingHost (where == 0 ? 0.0f : where == 1 ? 1.0f : random.unit());
    }

    //==============================================================================
    void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
    {
        // Takes the value in the parameter's own units and converts it to the 0 to 1 the framework
        // expects. An id that matches nothing changes nothing and reports no error.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID == id)
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
    }

    void addStop (juce::MidiBuffer& midi)
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            // The pedal goes up before the notes are released, as a pedal still down would hold
            // them. Both events are at sample 0, where the buffer keeps them in the order they
            // were added.
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        }
    }

    std::string findBadSample (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = samples[i];

                // NaN needs the test of its own, as comparing it with 1 is false. Zero passes,
                // while 1e-40 is subnormal and 1.0 is already too loud.
                if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL || std::abs (x) >= 1.0f)
                    return "channel " + std::to_string (channel) + " sample " + std::to_string (i) + " is "
                         + juce::String (x, 9).toStdString();
            }
        }

        return {};
    }

    std::string checkBlock (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
    {
        // Callers use the same buffer for the next block, so events left in it would play twice.
        if (! midi.isEmpty())
            return "the MIDI buffer is not empty after the block";

        return findBadSample (buffer);
    }

    // Exact, with no threshold: the faintest non-zero sample counts as sound.
    bool isSilent (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (channel, i) != 0.0f)
                    return false;

        return true;
    }

    // Meant to be called between blocks, as voices start and stop while one is rendered.
    int activeVoices (TuutomatProcessor& processor)
    {
        auto& synth = TuutomatProcessorProbe::synth (processor);
        int count = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

        return count;
    }

    void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        // The processor must hear of it while the editor still exists, so that it drops its
        // pointer to it before the deletion.
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
    }

    //==============================================================================
    RenderResult renderRandomSession (TuutomatProcessor& processor, const RenderSettings& settings)
    {
        // Long enough for an "Einmalig" note of the longest length to die away with the longest
        // release, then for the reverb tail
        constexpr double longestVoiceSeconds = 40.0;
        constexpr double longestTailSeconds = 6.0;
        constexpr double silenceCheckSeconds = 1.0;

        RenderResult result;
        // The channel layout comes first, so that prepareToPlay already sees it.
        processor.setPlayConfigDetails (0, settings.channels, settings.sampleRate, settings.blockSize);
        processor.prepareToPlay (settings.sampleRate, settings.blockSize);

        RandomPlayer player (processor, settings.sampleRate, settings.seed);
        juce::AudioBuffer<float> buffer (settings.channels, settings.blockSize);
        juce::MidiBuffer midi;
        const auto rate = settings.sampleRate;
        const auto playSamples = (std::int64_t) (settings.playSeconds * rate);
        // -1 means not reached yet. These mark the phases: playing until stopSample is set, then
        // waiting for the voices until freeSample is set, then waiting for silence.
        std::int64_t stopSample = -1, freeSample = -1, silenceStart = -1;
        const auto seconds = [rate] (std::int64_t from, std::int64_t to) { return (double) (to - from) / rate; };
        result.hash = 1469598103934665603ull;

        while (result.fault.empty())
        {
            // The stop falls on the first block boundary at or after the playing time: one second
            // at 48000 Hz in blocks of 1024 stops at sample 48128. No random events are added from
            // then on.
            if (stopSample < 0 && result.samples >= playSamples)
            {
                stopSample = result.samples;
                addStop (midi);

                if (settings.quickStop)
                {
                    // Shortens the notes still sounding, so that a session need not wait for long
                    // ones to die away.
                    setParameter (processor, "length", 0.2f);
                    setParameter (processor, "release", 0.01f);
                }
            }
            else if (stopSample < 0)
            {
                player.playBlock (midi, settings.blockSize);
            }

            processor.processBlock (buffer, midi);
            const auto blockStart = result.samples;
            ++result.blocks;
            result.samples += settings.blockSize;

            // The loop ends only at its condition, so a faulty block is still hashed and counted.
            if (const auto fault = checkBlock (buffer, midi); ! fault.empty())
                result.fault = "block " + std::to_string (result.blocks) + ": " + fault;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    std::uint32_t bits;
                    const auto sample = buffer.getSample (channel, i);
                    // Hashes the bit pattern, so even 0.0 and -0.0 differ. Samples go in channel
                    // by channel within each block, so hashes compare only between renders with
                    // the same block size.
                    std::memcpy (&bits, &sample, sizeof (bits));
                    result.hash = (result.hash ^ bits) * 1099511628211ull;
                }
            }

            const auto voices = activeVoices (processor);
            result.mostVoices = std::max (result.mostVoices, voices);

            if (stopSample < 0)
                continue;

            // Taken at the end of the block, so the time is exact to one block.
            if (freeSample < 0 && voices == 0)
                freeSample = result.samples;

            if (freeSample < 0)
            {
                if (seconds (stopSample, result.samples) > longestVoiceSeconds)
                    result.fault = std::to_string (voices) + " voices still busy long after the stop";

                continue;
            }

            // Any sound starts the silence over, and a silent run counts from the start of its
            // first block. At 48000 Hz in blocks of 480, it takes 100 silent blocks in a row to
            // finish.
            if (voices > 0)
                result.fault = "a voice became busy with no note playing";
            else if (! isSilent (buffer))
                silenceStart = -1;
            else if (silenceStart < 0)
                silenceStart = blockStart;

            if (silenceStart >= 0 && seconds (silenceStart, result.samples) >= silenceCheckSeconds)
                break;

            // Checked after the break above, so a tail whose full second of silence completes in
            // this block still passes. The limit is 7 seconds from the moment the voices were
            // free.
            if (seconds (freeSample, result.samples) > longestTailSeconds + silenceCheckSeconds)
                result.fault = "the reverb tail does not end: a sample of " + juce::String (buffer.getMagnitude (0, buffer.getNumSamples()), 9).toStdString()
                             + " after " + std::to_string (seconds (freeSample, result.samples)) + " s";
        }

        // A session that faults before a phase is reached leaves that time at its initial value.
        if (freeSample >= 0)
            result.voicesFreeAfter = seconds (stopSample, freeSample);

        if (silenceStart >= 0)
            result.silentAfter = seconds (stopSample, silenceStart);

        return result;
    }
}
