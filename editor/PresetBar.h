#pragma once

#include <processor/TuutomatProcessor.h>
#include <processor/UserPresets.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The bar over the cushion bench where the sound is chosen: undo and redo, the preset's name
// (marked when the sound has changed since) with previous, next and a menu of the programs and
// the user's own presets, and the dice. Every change it makes is one step of the history.
class PresetBar : public juce::Component,
                  private juce::ChangeListener,
                  private juce::Timer
{
public:
    explicit PresetBar (TuutomatProcessor&);
    ~PresetBar() override;

    void resized() override;

    // The name as the bar shows it, with the mark when changed
    juce::String shownName() const;

    // Steps through "Standard", the factory sounds and the usable user presets, wrapping round
    void choose (int direction);

    // The menu as it stands, for the name button and the tests
    juce::PopupMenu createMenu();

    // Asks for a name, then saves the sound under it as a user preset (asking first whether to
    // replace a preset of that name)
    void askToSave();

    // Asks first, then deletes the user preset
    void askToDelete (const userpresets::Entry&);

    // Throws the dice: a random sound, or one near the current sound
    void throwDice();
    void mutate();

private:
    struct Choice
    {
        int program = -1; // a program's index, or -1 for the user preset
        userpresets::Entry user;
    };

    std::vector<Choice> choices() const;
    void apply (const Choice&);
    void askForName (const juce::String& initial, std::function<void (const juce::String&)> then);
    void askToConfirm (const juce::String& question, const juce::String& action, std::function<void()> then);
    void showPrompt (juce::Component& field, const juce::String& action, std::function<void (const juce::String&)> then);
    void finishPrompt (bool accepted);
    void showChoosing (bool);
    void refresh();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    TuutomatProcessor& processor;
    juce::TextButton undoButton { juce::String::fromUTF8 ("\xe2\x86\xb6") };
    juce::TextButton redoButton { juce::String::fromUTF8 ("\xe2\x86\xb7") };
    juce::TextButton previousButton { juce::String::fromUTF8 ("\xe2\x97\x80") };
    juce::TextButton nameButton;
    juce::TextButton nextButton { juce::String::fromUTF8 ("\xe2\x96\xb6") };
    juce::TextButton diceButton { juce::String::fromUTF8 ("W\xc3\xbc" "rfeln") };
    juce::TextButton mutateButton { "Mutieren" };
    juce::Slider spread;

    // Where a name or a yes is asked for, in place of the preset's name and the dice: never a
    // modal window, which would hold up a host
    juce::TextEditor nameEditor;
    juce::Label question;
    juce::TextButton acceptButton;
    juce::TextButton cancelButton { "Abbrechen" };
    std::function<void (const juce::String&)> whenAccepted;
    std::uint64_t throws = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
