#pragma once

#include <processor/TuutomatProcessor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the reliability tests share: reproducible random playing, checks of the output, and a
// look at the voices the processor keeps to itself.
namespace reliability
{
    // 32-bit xorshift: the same seed plays the same inputs in every run and on every machine.
    class Random
    {
    public:
        explicit Random (std::uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

        std::uint32_t next() noexcept;
        int below (int count) noexcept;         // 0 .. count - 1
        float unit() noexcept;                  // 0 .. 1
        bool chance (float probability) noexcept;

    private:
        std::uint32_t state;
    };

    // Plays like a demanding user and host at once: notes over the whole keyboard on all sixteen
    // channels, many more than 32 held, pitch wheel, mod wheel, sustain, all-notes-off, and
    // parameter jumps to the ends of their ranges. Event times are kept in seconds, so every
    // sample rate hears the same density.
    class RandomPlayer
    {
    public:
        RandomPlayer (juce::AudioProcessor& processor, double sampleRate, std::uint32_t seed);

        // The block's MIDI; parameter changes happen before it, as host automation between blocks.
        void playBlock (juce::MidiBuffer& midi, int numSamples);

        int heldNotes() const noexcept { return (int) held.size(); }

    private:
        void addEvent (juce::MidiBuffer& midi, int position);
        void changeParameter();

        juce::AudioProcessor& processor;
        double sampleRate;
        Random random;
        double now = 0.0, nextEvent = 0.0, nextParameterChange = 0.0;
        std::vector<std::pair<int, int>> held; // channel, note
    };

    // The parameters a test wants set before it plays: plain values by ID.
    void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue);

    // Ends all playing as a host's stop does: sustain up and all notes off on every channel.
    void addStop (juce::MidiBuffer& midi);

    // Empty when every sample is finite, normal or zero, and below 1 in magnitude; otherwise says
    // which sample is not.
    std::string findBadSample (const juce::AudioBuffer<float>& buffer);

    // findBadSample, and the processor must have emptied the block's MIDI.
    std::string checkBlock (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    bool isSilent (const juce::AudioBuffer<float>& buffer);

    int activeVoices (TuutomatProcessor& processor);

    // Closes an editor as the framework's wrappers do: the processor hears of it first.
    void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor);

    // The audio path of the processor the tests drive like a host: fixed block size and channels.
    struct RenderSettings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int channels = 2;
        double playSeconds = 2.0;
        std::uint32_t seed = 1;

        // The stop also turns "length" and "release" to their shortest, as a host resetting its
        // automation does, so that "Einmalig" notes need not play out their eight seconds.
        bool quickStop = false;
    };

    struct RenderResult
    {
        std::string fault;             // empty when nothing went wrong
        std::int64_t blocks = 0;
        std::int64_t samples = 0;
        int mostVoices = 0;
        double voicesFreeAfter = 0.0;  // seconds from the stop until every voice was free
        double silentAfter = 0.0;      // seconds from the stop until the output was exactly zero
        std::uint64_t hash = 0;        // of every output sample's bits, in order
    };

    // Plays random input for playSeconds, stops, then renders until every voice is free and the
    // reverb tail has ended, checking every sample on the way and a further second of exact
    // silence at the end.
    RenderResult renderRandomSession (TuutomatProcessor& processor, const RenderSettings& settings);
}
