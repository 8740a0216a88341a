#pragma once

#include <processor/SoundingNotes.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

// Seven whoopee cushions, one per octave from note 24 to 107, that pull faces while their notes
// sound. The bench polls the keyboard state and the sounding notes from its own 30 Hz timer and repaints only the
// cushions that move. It is transparent: the floor they stand on is a CushionFloor below it.
class CushionBench : public juce::Component,
                     public juce::Timer
{
public:
    static constexpr int numCushions = 7;
    static constexpr int lowestNote = 24;

    // typeValue is the raw value of the "type" parameter, read at every paint; a note sounds
    // while its key is held or, where given, while soundingNotes holds it.
    CushionBench (juce::MidiKeyboardState& keyboardState, std::atomic<float>* typeValue,
                  const SoundingNotes* soundingNotes = nullptr);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Read-only views of the animation state, for the editor's tests.
    float getLevel (int cushion) const noexcept       { return levels[(size_t) cushion]; }
    int getLastNote (int cushion) const noexcept      { return lastNotes[(size_t) cushion]; }

    // Everything a cushion may draw on: its figure, puffs and speech bubble.
    juce::Rectangle<float> getCushionArea (int cushion) const;

private:
    struct Figure;

    void update();
    Figure figureOf (int cushion) const;
    void paintCushion (juce::Graphics&, const Figure&) const;
    void paintFace (juce::Graphics&, const Figure&) const;
    void paintPuffs (juce::Graphics&, const Figure&) const;
    void paintBubble (juce::Graphics&, const Figure&, int note) const;

    juce::MidiKeyboardState& keyboardState;
    std::atomic<float>* typeValue;
    const SoundingNotes* soundingNotes;
    std::array<float, numCushions> levels {};
    std::array<int, numCushions> lastNotes { -1, -1, -1, -1, -1, -1, -1 };
    std::array<bool, numCushions> wasMoving { true, true, true, true, true, true, true };
    float phase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CushionBench)
};
