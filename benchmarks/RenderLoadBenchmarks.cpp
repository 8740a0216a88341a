#include <processor/TuutomatProcessor.h>
#include <tools/render/MidiFileReader.h>
#include <tools/render/Renderer.h>

#include <benchmark/benchmark.h>

namespace
{

juce::MemoryBlock bytesOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

// A tempo change on every tick, with a note now and then to be timed by them
juce::MemoryBlock tempoChanges (int count)
{
    juce::MidiMessageSequence events;

    for (int tick = 0; tick < count; ++tick)
    {
        events.addEvent (juce::MidiMessage::tempoMetaEvent (400000 + tick % 200000), tick);

        if (tick % 10 == 0)
            events.addEvent (juce::MidiMessage::noteOn (1, 60 + tick % 12, 0.8f), tick);
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (events);
    return bytesOf (file);
}

// As many tracks as a file can have, each with one note
juce::MemoryBlock manyTracks (int count)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);

    for (int track = 0; track < count; ++track)
    {
        juce::MidiMessageSequence events;
        events.addEvent (juce::MidiMessage::noteOn (1 + track % 16, 60, 0.8f), track % 960);
        events.addEvent (juce::MidiMessage::noteOff (1 + track % 16, 60), track % 960 + 240);
        file.addTrack (events);
    }

    return bytesOf (file);
}

// Note-ons and note-offs of one key after another, all at the first tick
juce::MemoryBlock eventsAtOneInstant (int count)
{
    juce::MidiMessageSequence events;

    for (int i = 0; i < count / 2; ++i)
    {
        events.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 48, 0.8f), 0);
        events.addEvent (juce::MidiMessage::noteOff (1, 36 + i % 48), 0);
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (events);
    return bytesOf (file);
}

void readScore (benchmark::State& state, const juce::MemoryBlock& data)
{
    for (auto _ : state)
    {
        render::Score score;
        const auto result = render::readScore (data.getData(), data.getSize(), "'benchmark.mid'", score);

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());

        benchmark::DoNotOptimize (score.endSeconds);
    }

    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) data.getSize());
}

void readTempoChanges (benchmark::State& state)
{
    readScore (state, tempoChanges ((int) state.range (0)));
}

void readManyTracks (benchmark::State& state)
{
    readScore (state, manyTracks ((int) state.range (0)));
}

// The whole of a render of a MIDI file but the disk: read, played for 2.5 s, written as WAV
void renderEventsAtOneInstant (benchmark::State& state)
{
    const auto data = eventsAtOneInstant ((int) state.range (0));
    render::RenderOptions options;
    options.tailSeconds = 2.5;

    for (auto _ : state)
    {
        render::Score score;
        TuutomatProcessor processor;
        render::Progress progress (false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream(), options.sampleRate,
                                                                              2, options.bitsPerSample, {}, 0));
        auto result = render::readScore (data.getData(), data.getSize(), "'benchmark.mid'", score);

        if (result.wasOk())
            result = render::renderScore (processor, score, options, *writer, progress);

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }

    state.SetItemsProcessed ((std::int64_t) state.iterations() * state.range (0));
}

} // namespace

// Events at one instant, which must cost no more than N log N
BENCHMARK (renderEventsAtOneInstant)->ArgName ("events")->Arg (10000)->Arg (100000)->Arg (200000)->Unit (benchmark::kMillisecond)->Iterations (1);

// The renderer's MIDI loading, which must grow no faster than N log N
BENCHMARK (readTempoChanges)->ArgName ("events")->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (readManyTracks)->ArgName ("tracks")->Arg (3276)->Arg (render::maxTracks)->Unit (benchmark::kMillisecond);
