#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

class TuutomatProcessor;

// Undo and redo of the sound. One step is a gesture on the parameters (a knob's drag, a button's
// click, a typed value), or a change made in one go through perform (a preset, a dice throw, a
// reset). Each step keeps every parameter's value and the chosen preset, before and after.
// Message thread only; changes that come without a gesture (a host's automation) are no steps.
class SoundHistory : private juce::AudioProcessorListener
{
public:
    explicit SoundHistory (TuutomatProcessor&);
    ~SoundHistory() override;

    // Makes the change and keeps it as one step, if it changed anything
    void perform (const std::function<void()>& change);

    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    // Told after every new step, undo and redo
    void addChangeListener (juce::ChangeListener*);
    void removeChangeListener (juce::ChangeListener*);

    struct Snapshot
    {
        std::vector<float> values; // normalised, in the processor's parameter order
        juce::String preset;
        std::vector<float> presetValues;

        bool operator== (const Snapshot&) const;
    };

private:
    class Step;

    Snapshot snapshot() const;
    void restore (const Snapshot&);
    void keep (Snapshot before);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    TuutomatProcessor& processor;
    juce::UndoManager undoManager;
    Snapshot beforeGesture;
    int openGestures = 0;
    bool busy = false; // while a step is made or restored, its own gestures are no steps

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundHistory)
};
