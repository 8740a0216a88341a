#pragma once

#include <processor/TuutomatProcessor.h>

// The tests' view of the processor's audio-path members.
struct TuutomatProcessorProbe
{
    static const tuut::VoiceInputs& voiceInputs (const TuutomatProcessor& processor) { return processor.voiceInputs; }
    static juce::Synthesiser& synth (TuutomatProcessor& processor)                   { return processor.synth; }
};

inline juce::RangedAudioParameter& parameter (TuutomatProcessor& processor, const char* id)
{
    return *processor.apvts.getParameter (id);
}

// Sets a parameter in its own units, as a host or the editor would.
inline void setParameter (TuutomatProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}
