#pragma once

#include <editor/CushionBench.h>
#include <editor/CushionFloor.h>
#include <editor/PresetBar.h>
#include <editor/VelmoLookAndFeel.h>
#include <processor/TuutomatProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <engine/ParameterTable.h>

#include <array>
#include <memory>

// The plug-in's window: a fixed 980 x 680 design, scaled uniformly to the window's size, whose
// controls are bound to the processor's parameters and keyboard state.
//
// The computer keys play only while the on-screen keyboard has the keyboard focus, so the editor
// keeps it there: the keyboard takes it when the window shows, buttons leave it where it is when
// clicked, and where the focus falls to nothing (a value box's text edit ends) or to the window
// around the editor (the standalone app's options button), it returns to the keyboard.
class TuutomatEditor : public juce::AudioProcessorEditor,
                       private juce::ComponentListener,
                       private juce::FocusChangeListener
{
public:
    explicit TuutomatEditor (TuutomatProcessor&);
    ~TuutomatEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The design canvas: holds every control over its backdrop, which shows the background, top
    // stripe, header and the cushion bench's floor.
    class Content : public juce::Component
    {
    public:
        Content();

        // Builds the canvas with the given badge artwork; text that is no usable SVG gives a
        // header without badge.
        explicit Content (const juce::String& badgeSvg);

        void resized() override;

        // Where the cushion bench stands, over its floor in the backdrop.
        void setBenchBounds (juce::Rectangle<int>);

    private:
        // Everything below the controls that never moves, buffered to an image: the bench
        // repaints over it thirty times a second. The framework draws the image back pixel for
        // pixel at any scale (it blits where the scaled size is within a 500th of the
        // component's), so the picture is what painting would give.
        class Backdrop : public juce::Component
        {
        public:
            explicit Backdrop (const juce::String& badgeSvg);

            void paint (juce::Graphics&) override;

            CushionFloor floor;

        private:
            std::unique_ptr<juce::Drawable> badge;
        };

        Backdrop backdrop;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

private:
    // A choice parameter's label and buttons
    struct ChoiceRow
    {
        juce::Label label;
        juce::OwnedArray<juce::TextButton> buttons;
        std::unique_ptr<juce::ParameterAttachment> attachment;

        void show (int selected);
        void setBounds (juce::Rectangle<int> area);
    };

    void addWebsiteLink();
    void addKeyVelocity();
    void addKeyboard();
    void addChoiceRow (ChoiceRow&, const char* parameterID, const juce::String& label, std::function<void (float)> show);
    void addKnob (Knob&, const juce::String& parameterID, const juce::String& name, const juce::String& helpText);
    void showType (float value);
    void showMode (float value);
    void componentBroughtToFront (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void globalFocusChanged (juce::Component*) override;
    void focusKeyboard();
    void shiftKeyOctave (int direction);

    TuutomatProcessor& tuutomatProcessor;   // the base class keeps it as a plain AudioProcessor
    juce::Component::SafePointer<juce::Component> window;
    VelmoLookAndFeel lookAndFeel;
    Content content;
    juce::HyperlinkButton websiteLink;
    CushionBench cushionBench;
    PresetBar presetBar;
    juce::MidiKeyboardComponent keyboard;
    juce::Slider keyVelocity;
    juce::Label keyOctaveLabel;
    int keyOctave = 4; // the computer keys play from note 12 × keyOctave
    ChoiceRow modeRow;
    juce::Label modeDescription;
    ChoiceRow typeRow;
    std::array<Knob, tuut::kNumKnobs> knobs;

    // Shows the help texts on hover. A child of the canvas, so it takes the look-and-feel's
    // colours and scales with the design; declared last, so it is destroyed first.
    juce::TooltipWindow tooltipWindow { &content };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuutomatEditor)
};
