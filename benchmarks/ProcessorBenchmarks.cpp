#include <processor/TuutomatProcessor.h>

#include "VoicesInGroups.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double blockSeconds = blockSize / sampleRate;

void setParameter (TuutomatProcessor& processor, const char* id, float plainValue)
{
    // The host-facing setter takes 0 to 1, so the plain value goes through the parameter's own
    // range first. The id must be one the processor declares.
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void reportRates (benchmark::State& state, int numVoices)
{
    const auto blocks = static_cast<double> (state.iterations());
    // Seconds of audio made per second of run time: a block lasts 256 / 48000 s, about 5.33 ms, so
    // one that takes 0.533 ms gives 10.
    state.counters["realtime"] = benchmark::Counter (blocks * blockSeconds, benchmark::Counter::kIsRate);

    // With no voices the inverted rate would divide by zero, so the counter is left out.
    if (numVoices > 0)
        state.counters["voiceSample"] = benchmark::Counter (blocks * blockSize * numVoices,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block of the whole audio path with a number of endless held notes of one sound type.
void processBlockHeldVoices (benchmark::State& state)
{
    const auto numVoices = static_cast<int> (state.range (0));
    TuutomatProcessor processor;
    setParameter (processor, "type", static_cast<float> (state.range (1)));
    setParameter (processor, "length", 8.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Even steps from 36 keep the notes distinct and within MIDI's range: 32 voices end at 98.
    for (int i = 0; i < numVoices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i * 2, (juce::uint8) 100), 0);

    // Past the attack, into the steady sound
    for (int block = 0; block < 100; ++block)
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRates (state, numVoices);
}

BENCHMARK (processBlockHeldVoices)
    ->ArgNames ({ "voices", "type" })
    ->ArgsProduct ({ { 1, 8, 32 }, { 0, 1, 2, 3 } });

// The same notes on bare engine voices: the processor's overhead is the difference.
void engineVoicesAlone (benchmark::State& state)
{
    const auto numVoices = static_cast<int> (state.range (0));
    tuut::VoiceInputs inputs;
    inputs.params.type = static_cast<tuut::Type> (state.range (1));
    inputs.params.length = 8.0f;

    std::vector<tuut::Voice> voices ((size_t) numVoices);

    // The same notes and velocity (100 of 127) as processBlockHeldVoices, so that the two can be
    // subtracted.
    for (int i = 0; i < numVoices; ++i)
        voices[(size_t) i].start (inputs, 36 + i * 2, 100.0f / 127.0f, 0.0f, static_cast<float> (sampleRate), 1);

    VoicesInGroups rendering (voices);
    std::array<float, blockSize> block {};

    for (auto _ : state)
    {
        rendering.render (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }

    reportRates (state, numVoices);
}

BENCHMARK (engineVoicesAlone)
    ->ArgNames ({ "voices", "type" })
    ->ArgsProduct ({ { 1, 32 }, { 0, 1, 2, 3 } });

// No voice sounds and the reverb tail has ended: only the gain and clipper run.
void processBlockIdle (benchmark::State& state)
{
    TuutomatProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRates (state, 0);
}

BENCHMARK (processBlockIdle);

// No voice sounds but the reverb tail still rings: the first 300 blocks after a short note ended.
void processBlockReverbTail (benchmark::State& state)
{
    TuutomatProcessor processor;
    setParameter (processor, "release", 0.01f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Half a block after the note-on, at frame 128 or about 2.7 ms.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), blockSize / 2);

    for (int block = 0; block < 8; ++block) // the note ends within these blocks
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRates (state, 0);
}

// The fixed count keeps the timing inside the tail: 300 blocks are 1.6 s. A repetition calls the
// function again and so rings a new tail.
BENCHMARK (processBlockReverbTail)->Iterations (300)->Repetitions (20)->ReportAggregatesOnly (true);

} // namespace

namespace
{
// One host block that holds its events all at the first sample: note-ons and note-offs of one key
// after another, as the audio thread gets them
void processBlockEventsAtOneInstant (benchmark::State& state)
{
    TuutomatProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Built at its end through a buffer of one event, as addEvent would take N squared
    juce::MidiBuffer events, oneEvent;

    for (int i = 0; i < state.range (0) / 2; ++i)
        for (const auto& message : { juce::MidiMessage::noteOn (1, 36 + i % 48, 0.8f), juce::MidiMessage::noteOff (1, 36 + i % 48) })
        {
            oneEvent.clear();
            oneEvent.addEvent (message, 0);
            events.data.addArray (oneEvent.data);
        }

    juce::MidiBuffer hostMidi;
    hostMidi.ensureSize ((size_t) events.data.size());

    for (auto _ : state)
    {
        state.PauseTiming();
        hostMidi.clear();
        hostMidi.data.addArray (events.data);
        state.ResumeTiming();

        processor.processBlock (buffer, hostMidi);
    }

    state.SetItemsProcessed ((std::int64_t) state.iterations() * state.range (0));
}
}

BENCHMARK (processBlockEventsAtOneInstant)->ArgName ("events")->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (3);
