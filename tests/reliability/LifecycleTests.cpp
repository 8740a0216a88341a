/*
 * Drives a processor through the orders of calls a host may make: playing unprepared, oversized
 * blocks, preparing again mid-note, replacing it and destroying it. render() pushes blocks through
 * processBlock and returns the first fault as text, so an empty string means a pass. Notes from
 * chord() are held until a later render() brings stop(), and voices carry over from one render()
 * to the next on the same processor.
 */
#include "Workbench.h"

#include <plugin/TuutomatPlugin.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace reliability;

    // Renders blocks of the given size with the given MIDI in the first one and says what was
    // wrong with the output, if anything.
    std::string render (TuutomatProcessor& processor, int blocks, int blockSize, juce::MidiBuffer midi = {}, int channels = 2)
    {
        // Its contents start undefined and are not cleared between blocks, so processBlock has to
        // overwrite whatever it is handed.
        juce::AudioBuffer<float> buffer (channels, blockSize);

        for (int i = 0; i < blocks; ++i)
        {
            processor.processBlock (buffer, midi);

            if (const auto bad = findBadSample (buffer); ! bad.empty())
                return "block " + std::to_string (i) + ": " + bad;

            // Without this the chord would start again in every block.
            midi.clear();
        }

        return {};
    }

    // Whole-tone steps, one sample apart, on rotating channels: chord (40) ends with note 108 on
    // channel 8 at sample 39. The block must be longer than the number of notes, and firstNote + 2
    // * (notes - 1) must not pass 127.
    juce::MidiBuffer chord (int notes, int firstNote = 30)
    {
        juce::MidiBuffer midi;

        for (int i = 0; i < notes; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, firstNote + i * 2, (juce::uint8) 127), i);

        return midi;
    }

    juce::MidiBuffer stop()
    {
        juce::MidiBuffer midi;
        addStop (midi);
        return midi;
    }

    // Long notes at full pressure, so that everything is still sounding when the test acts.
    void playLoudAndLong (TuutomatProcessor& processor)
    {
        setParameter (processor, "length", 8.0f);
        setParameter (processor, "pressure", 1.0f);
        setParameter (processor, "gain", 6.0f);
    }

    TEST (Lifecycle, BlocksBeforeAnyPrepareToPlay)
    {
        TuutomatProcessor processor;
        EXPECT_EQ (render (processor, 20, 512, chord (40)), "");
        EXPECT_EQ (render (processor, 20, 512, stop()), "");
    }

    TEST (Lifecycle, BlockLargerThanPrepared)
    {
        TuutomatProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        EXPECT_EQ (render (processor, 10, 8192, chord (40)), "");
        EXPECT_EQ (render (processor, 10, 64), "");
        // 40 notes went in and no note-off followed, so the count must stand at the limit of 32.
        EXPECT_EQ (activeVoices (processor), 32);
    }

    TEST (Lifecycle, RepeatedReleaseAndPrepareWhilePlaying)
    {
        TuutomatProcessor processor;
        playLoudAndLong (processor);
        const double rates[] { 44100.0, 44100.0, 96000.0, 8000.0, 384000.0, 48000.0 };

        for (int round = 0; round < 60; ++round)
        {
            SCOPED_TRACE (round);
            processor.releaseResources();
            processor.prepareToPlay (rates[round % 6], 256);
            // The highest note comes in round 39: 40 notes from 39 up to 117.
            ASSERT_EQ (render (processor, 4, 256, chord (1 + round % 40, round % 50)), "");
        }

        processor.releaseResources();
    }

    TEST (Lifecycle, SampleRateChangesWith32VoicesSounding)
    {
        // The element type is deduced from the first entry alone, so that one has to spell out
        // std::pair.
        for (const auto& [from, to] : { std::pair { 44100.0, 192000.0 }, { 192000.0, 8000.0 }, { 8000.0, 384000.0 },
                                       { 48000.0, 48000.0 } })
        {
            SCOPED_TRACE (std::to_string (from) + " to " + std::to_string (to));
            TuutomatProcessor processor;
            playLoudAndLong (processor);
            processor.prepareToPlay (from, 512);
            ASSERT_EQ (render (processor, 20, 512, chord (32)), "");
            // Otherwise the rate change below would meet idle voices.
            ASSERT_EQ (activeVoices (processor), 32);

            processor.prepareToPlay (to, 512);
            EXPECT_EQ (render (processor, 50, 512, chord (32, 40)), "");
            EXPECT_EQ (render (processor, 50, 512, stop()), "");
        }
    }

    // The standalone app's "Reset to default state": the audio stops, the old editor closes,
    // the old processor goes, and a fresh processor with a fresh editor takes over.
    TEST (Lifecycle, ResetToDefaultStateWhilePlaying)
    {
        std::unique_ptr<TuutomatProcessor> processor = std::make_unique<TuutomatPlugin>();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        playLoudAndLong (*processor);
        processor->prepareToPlay (48000.0, 512);
        ASSERT_EQ (render (*processor, 20, 512, chord (36)), "");
        // No block follows, so this note is still queued in the keyboard state when the processor
        // goes.
        processor->keyboardState.noteOn (1, 60, 1.0f);

        closeEditor (*processor, editor);
        // The new processor is built before the assignment destroys the old one, so both exist for
        // a moment.
        processor = std::make_unique<TuutomatPlugin>();
        editor.reset (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // The old processor had length, pressure and gain changed; none of that may show up here.
        for (auto* parameter : processor->getParameters())
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (20);

        processor->prepareToPlay (48000.0, 512);
        EXPECT_EQ (render (*processor, 20, 512, chord (8)), "");

        closeEditor (*processor, editor);
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
    }

    TEST (Lifecycle, DestroyingTheProcessorMidNote)
    {
        for (const auto mode : { 0.0f, 1.0f })
        {
            auto processor = std::make_unique<TuutomatProcessor>();
            setParameter (*processor, "mode", mode);
            playLoudAndLong (*processor);
            processor->prepareToPlay (44100.0, 128);
            ASSERT_EQ (render (*processor, 30, 128, chord (40)), "");
            processor->keyboardState.noteOn (1, 64, 1.0f);
            ASSERT_EQ (activeVoices (*processor), 32);
            // Destroyed without releaseResources(), with 32 voices active and a keyboard note
            // pending.
            processor = nullptr;
        }
    }
}
