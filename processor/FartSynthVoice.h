#pragma once

#include <engine/Voice.h>
#include <engine/VoiceGroup.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// The synthesiser's one sound: every note on every channel.
class FartSound : public juce::SynthesiserSound
{
public:
    ~FartSound() override = default;

    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Plays the synthesiser's notes with a tuut::Voice, panned by note number. FartSynthesiser
// renders the voices in groups; renderNextBlock renders this one as a group of one.
class FartSynthVoice : public juce::SynthesiserVoice
{
public:
    static constexpr float centreGain = 0.42f;

    explicit FartSynthVoice (const tuut::VoiceInputs& voiceInputs) : inputs (&voiceInputs) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;

    // The mod wheel reaches the voices through the shared inputs.
    void controllerMoved (int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // For rendering in a group: the engine voice with the current settings, or null while silent.
    tuut::Voice* voiceToRender() noexcept;

    // Adds what the group rendered in this voice's lane from startSample on, and frees the voice
    // if it ended there.
    void addRendered (juce::AudioBuffer<float>& buffer, int startSample, const tuut::VoiceGroup& group, int lane);

private:
    const tuut::VoiceInputs* inputs;
    tuut::Voice voice;
    std::uint32_t noteCounter = 0;
    float gainLeft = centreGain;
    float gainRight = centreGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FartSynthVoice)
};
