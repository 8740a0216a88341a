#pragma once

#include <processor/StealingSynthesiser.h>

#include <engine/VoiceGroup.h>

// The processor's synthesiser: the framework dispatches the MIDI, steals voices and handles the
// pedal; the sounding FartSynthVoices are rendered together, up to eight at a time.
class FartSynthesiser : public StealingSynthesiser
{
public:
    FartSynthesiser() = default;

protected:
    using juce::Synthesiser::renderVoices;
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

private:
    tuut::VoiceGroup group;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FartSynthesiser)
};
