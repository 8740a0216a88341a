#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

// Seven whoopee cushions on a tiled floor, one per octave from note 24 to 107. The bench polls
// the keyboard state from its own 30 Hz timer and repaints only while a cushion moves.
class CushionBench : public juce::Component,
                     public juce::Timer
{
public:
    static constexpr int numCushions = 7;

    // typeValue is the raw value of the "type" parameter, read at every paint.
    CushionBench (juce::MidiKeyboardState& keyboardState, std::atomic<float>* typeValue);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Read-only views of the animation state, for the editor's tests.
    float getLevel (int cushion) const noexcept       { return levels[(size_t) cushion]; }
    int getLastNote (int cushion) const noexcept      { return lastNotes[(size_t) cushion]; }

private:
    void update();

    juce::MidiKeyboardState& keyboardState;
    std::atomic<float>* typeValue;
    std::array<float, numCushions> levels {};
    std::array<int, numCushions> lastNotes { -1, -1, -1, -1, -1, -1, -1 };
    float phase = 0.0f;
    bool wasActive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CushionBench)
};
