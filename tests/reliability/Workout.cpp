/*
 * Plays the processor block by block on a second thread while the calling thread presses keys,
 * moves parameters and loads and saves states, until the audio thread sets the finished flag. The
 * states to load and the processor itself are ready before that thread starts. Each thread draws
 * from its own generators and writes its own fields of the shared counts, so the processor is what
 * the two contend for. Joining the thread before the counts are returned makes its results visible
 * to the caller.
 */
#include "Workout.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace reliability
{
    namespace
    {
        // Hundreds of controller and pitch-wheel messages in one block, as a fader box or a
        // badly behaved MIDI device sends them.
        void addControllerStorm (juce::MidiBuffer& midi, int numSamples, Random& random)
        {
            for (int i = 0; i < 300; ++i)
            {
                // Channels count from 1 in JUCE. The controller is number 1 in about half the
                // cases, otherwise 0 to 119: 120 to 127 are channel mode messages, such as all
                // notes off, and would end the notes under test.
                const auto channel = 1 + random.below (16);
                const auto position = random.below (numSamples);

                if (random.chance (0.3f))
                    midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.below (16384)), position);
                else
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.chance (0.5f) ? 1 : random.below (120),
                                                                       random.below (128)),
                                   position);
            }
        }

        int countNoteOns (const juce::MidiBuffer& midi)
        {
            int count = 0;

            // isNoteOn is false for a note-on of velocity 0, which ends a note and needs no voice.
            for (const auto metadata : midi)
                count += metadata.getMessage().isNoteOn() ? 1 : 0;

            return count;
        }

        // What the message thread loads: states saved after random settings, a partial state and
        // one the processor must ignore.
        std::vector<juce::MemoryBlock> statesToLoad (TuutomatProcessor& processor, Random& random)
        {
            std::vector<juce::MemoryBlock> states;
            // A second processor takes the random settings, so that the one under test keeps its
            // own until the workout begins.
            TuutomatProcessor other;

            for (int i = 0; i < 4; ++i)
            {
                for (auto* parameter : other.getParameters())
                    parameter->setValueNotifyingHost (random.unit());

                states.emplace_back();
                other.getStateInformation (states.back());
            }

            juce::MemoryBlock partial;
            processor.copyXmlToBinary (juce::XmlElement ("TUUTOMAT"), partial);
            states.push_back (partial);
            states.emplace_back ("VC2!\0\0\0\0", 8);
            return states;
        }
    }

    WorkoutCounts runWorkout (TuutomatProcessor& processor, const WorkoutSettings& settings, const BlockWrapper& aroundBlock)
    {
        WorkoutCounts counts;
        Random messageRandom (settings.seed * 17u);
        const auto states = statesToLoad (processor, messageRandom);

        processor.setPlayConfigDetails (0, 2, settings.sampleRate, settings.blockSize);
        processor.prepareToPlay (settings.sampleRate, settings.blockSize);

        std::atomic<bool> finished { false };

        std::thread audioThread ([&]
        {
            RandomPlayer player (processor, settings.sampleRate, settings.seed);
            Random random (settings.seed * 31u);
            juce::AudioBuffer<float> buffer (2, settings.blockSize);
            juce::MidiBuffer midi;
            const std::function<void()> process = [&] { processor.processBlock (buffer, midi); };

            // The loop counts in counts.blocks itself, so a fault names its block from 0 and the
            // final value equals settings.blocks.
            for (; counts.blocks < settings.blocks; ++counts.blocks)
            {
                // Taken before the block is processed, since its notes take voices. With 30 voices
                // sounding 2 are free, and a block with 3 note-ons adds one to steals, however
                // many notes are over.
                const auto freeVoices = 32 - activeVoices (processor);
                player.playBlock (midi, settings.blockSize);

                if (random.chance (0.05f))
                {
                    addControllerStorm (midi, settings.blockSize, random);
                    ++counts.controllerStorms;
                }

                counts.steals += countNoteOns (midi) > freeVoices ? 1 : 0;

                if (aroundBlock)
                    aroundBlock (process);
                else
                    process();

                // Every block is checked but the first fault is the one kept; playing goes on to
                // the last block either way.
                if (const auto fault = checkBlock (buffer, midi); counts.fault.empty() && ! fault.empty())
                    counts.fault = "block " + std::to_string (counts.blocks) + ": " + fault;

                counts.mostVoices = std::max (counts.mostVoices, activeVoices (processor));
            }

            finished = true;
        });

        auto& parameters = processor.getParameters();

        for (int round = 0; ! finished; ++round)
        {
            // The on-screen keyboard as fast as a hand on the computer keys and the mouse can go
            for (auto flood = messageRandom.below (24); flood > 0; --flood)
            {
                const auto note = messageRandom.below (128);

                if (messageRandom.chance (0.6f))
                    processor.keyboardState.noteOn (1, note, messageRandom.unit());
                else
                    processor.keyboardState.noteOff (1, note, 0.0f);

                ++counts.keyboardEvents;
            }

            for (auto changes = messageRandom.below (12); changes > 0; --changes)
            {
                // 0 and 1 pick the two ends of the range, 2 and 3 a random value: a quarter, a
                // quarter and half of the changes.
                const auto where = messageRandom.below (4);
                parameters[messageRandom.below (parameters.size())]->setValueNotifyingHost (where == 0 ? 0.0f : where == 1 ? 1.0f
                                                                                                   : messageRandom.unit());
                ++counts.parameterChanges;
            }

            if (round % 8 == 0)
            {
                const auto& state = states[(size_t) messageRandom.below ((int) states.size())];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                ++counts.stateLoads;

                // The saved bytes are dropped: what counts is that saving runs while the audio
                // thread processes.
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
            }

            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }

        audioThread.join();
        // Channel 0 stands for all sixteen, so no key of the floods stays down in the keyboard
        // state.
        processor.keyboardState.allNotesOff (0);
        return counts;
    }
}
