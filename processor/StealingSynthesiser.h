#pragma once

#include <processor/SoundingNotes.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The framework's synthesiser with its own voice-stealing rules, chosen on fixed storage:
// the framework's version empties and regrows an array on every steal, which allocates on the
// audio thread. Holds at most maxVoices voices.
class StealingSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxVoices = 32;

    StealingSynthesiser() = default;

    // The framework forgets the channels' sustain pedals here but not the voices' copies of them,
    // which a later note-off trips over; the voices forget them too.
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // Publishes the notes of the voices that sound; on the audio thread, after rendering
    void publishSoundingNotes (SoundingNotes&) const noexcept;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StealingSynthesiser)
};
