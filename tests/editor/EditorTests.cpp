/*
 * Tests the plugin's editor against a real processor: its controls change parameters, and
 * parameter changes come back to the controls through the message queue, which tests drain by hand
 * before they look. The fixture opens the editor alone or in a headless window that can take mouse
 * and key input, and finds controls by their text or help text. Further tests cover layout and
 * scaling, keyboard focus, the equality of partial and full repaints, and opening and closing the
 * editor while another thread processes audio. Expected texts, colours and positions are spelled
 * out here, so a change of the design has to be made here too.
 */
#include <editor/CushionBench.h>
#include <editor/TuutomatEditor.h>
#include <processor/TuutomatProcessor.h>

#include "HeadlessWindow.h"
#include "TextWidth.h"
#include "../MessageQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
    // The first text belongs to mode 0, the second to mode 1.
    const juce::String holdDescription = juce::String::fromUTF8 ("Halten: tönt, solange die Taste gedrückt ist – höchstens so lange wie die Länge");
    const juce::String oneShotDescription = juce::String::fromUTF8 ("Einmalig: jeder Anschlag spielt die volle Länge, egal wie kurz die Taste gedrückt wird");

    // Button clicks and parameter changes reach the editor as posted messages, and no message loop
    // runs during a test. The loop also delivers messages that are posted by the ones it handles.
    void pumpMessages()
    {
        while (dispatchNextPendingMessage())
        {
        }
    }

    // Walks the tree depth first, putting a match before its own descendants, and leaves out the
    // parent itself. The pointers are not owned and last only as long as the components do.
    // Callers that take front() or back() rely on at least one match.
    template <typename ComponentType>
    std::vector<ComponentType*> findAll (juce::Component& parent)
    {
        std::vector<ComponentType*> found;

        for (auto* child : parent.getChildren())
        {
            if (auto* c = dynamic_cast<ComponentType*> (child))
                found.push_back (c);

            for (auto* inner : findAll<ComponentType> (*child))
                found.push_back (inner);
        }

        return found;
    }

    // The host-facing call takes a value from 0 to 1, so the plain value is converted with the
    // parameter's own range. No gesture is opened, as with a change that comes from the host.
    void setPlainValue (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    // Counts what the host would see of a parameter: values and gestures.
    struct HostView : juce::AudioProcessorParameter::Listener
    {
        // The listener is registered for the object's whole life, so a HostView must go before its
        // parameter does. Its counters are plain ints, meant for changes made on the test's own
        // thread.
        explicit HostView (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~HostView() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }

        juce::AudioProcessorParameter& parameter;
        int values = 0, gestureStarts = 0, gestureEnds = 0;
    };

    // Members are destroyed in reverse order: the window, then the editor, then the processor,
    // which the editor needs until its end.
    class EditorTest : public ::testing::Test
    {
    protected:
        void openEditor()
        {
            editor = std::make_unique<TuutomatEditor> (processor);
            editor->setVisible (true);
            // The canvas that carries the controls lies inside the editor, so this pointer is
            // stale once the editor is reset and is looked up again at each opening.
            content = findAll<TuutomatEditor::Content> (*editor).front();
        }

        // The editor in a window of its own, as a host shows it.
        void openEditorInWindow()
        {
            openEditor();
            window = std::make_unique<HeadlessWindow>();
            window->setBounds (editor->getBounds());
            window->addAndMakeVisible (*editor);
            window->addToDesktop (0);
            // Shown last, with the editor inside and the window on the desktop, because the
            // on-screen keyboard is expected to take the focus at this moment.
            window->setVisible (true);
        }

        ~EditorTest() override
        {
            // The editor belongs to the fixture, not to the window, so it is taken out while both
            // still exist.
            if (window != nullptr)
                window->removeChildComponent (editor.get());
        }

        // The result is dereferenced directly, so the id must be one that the processor's
        // parameter tree knows.
        juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }
        float plainValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

        juce::TextButton& button (const juce::String& text)
        {
            for (auto* b : findAll<juce::TextButton> (*content))
                if (b->getButtonText() == text)
                    return *b;

            // Throwing makes the test fail with the missing text instead of handing out a
            // reference to nothing.
            throw std::runtime_error ("no button " + text.toStdString());
        }

        // Knobs carry no text that names them, so the help text shown as a tooltip serves as the
        // key.
        juce::Slider& knob (const juce::String& helpText)
        {
            for (auto* s : findAll<juce::Slider> (*content))
                if (s->getTooltip() == helpText)
                    return *s;

            throw std::runtime_error ("no knob " + helpText.toStdString());
        }

        juce::MidiKeyboardComponent& keyboard() { return *findAll<juce::MidiKeyboardComponent> (*content).front(); }

        std::vector<juce::String> buttonsOn()
        {
            std::vector<juce::String> on;

            for (auto* b : findAll<juce::TextButton> (*content))
                if (b->getToggleState())
                    on.push_back (b->getButtonText());

            // Sorted, so expected lists are in alphabetical order and do not depend on the order
            // of the controls in the tree.
            std::sort (on.begin(), on.end());
            return on;
        }

        bool showsText (const juce::String& text)
        {
            // Needs the exact text and the label's own visible flag, so a description that is
            // hidden rather than cleared does not count.
            for (auto* label : findAll<juce::Label> (*content))
                if (label->isVisible() && label->getText() == text)
                    return true;

            return false;
        }

        TuutomatProcessor processor;
        std::unique_ptr<TuutomatEditor> editor;
        TuutomatEditor::Content* content = nullptr;
        std::unique_ptr<HeadlessWindow> window;
    };
}

TEST_F (EditorTest, OpensShowingTheCurrentTypeAndMode)
{
    // Set before the editor exists, and no messages are pumped after opening: the editor has to
    // read the current values while it is being built.
    setPlainValue (parameter ("type"), 2.0f);
    setPlainValue (parameter ("mode"), 1.0f);
    openEditor();

    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Einmalig", "Schleicher" }));
    EXPECT_TRUE (showsText (oneShotDescription));
    EXPECT_FALSE (showsText (holdDescription));
}

TEST_F (EditorTest, ButtonClicksChangeTheParameterAsOneGesture)
{
    openEditor();
    HostView host (parameter ("type"));

    // A button that toggled itself would light before the parameter had changed, and could go dark
    // on a second click.
    for (auto* b : findAll<juce::TextButton> (*content))
        EXPECT_FALSE (b->getClickingTogglesState()) << b->getButtonText();

    button ("Knatterer").triggerClick();
    pumpMessages();

    // The change is wrapped in exactly one begin and one end, so a host can record it as a single
    // edit.
    EXPECT_EQ (plainValue ("type"), 1.0f);
    EXPECT_EQ (host.gestureStarts, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Halten", "Knatterer" }));

    // The button that is on stays on and the host hears nothing: the value is already there.
    button ("Knatterer").triggerClick();
    pumpMessages();

    EXPECT_EQ (host.gestureStarts, 1);
    EXPECT_EQ (host.values, 1);
    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Halten", "Knatterer" }));

    button ("Einmalig").triggerClick();
    pumpMessages();

    EXPECT_EQ (plainValue ("mode"), 1.0f);
    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Einmalig", "Knatterer" }));
    EXPECT_TRUE (showsText (oneShotDescription));
}

TEST_F (EditorTest, ButtonsLightOnlyWhenTheParameterArrives)
{
    openEditor();

    // A host thread changes the parameters: the editor follows on the message thread.
    std::thread host ([this]
    {
        setPlainValue (parameter ("type"), 3.0f);
        setPlainValue (parameter ("mode"), 1.0f);
    });
    host.join();

    // The thread has finished, so both parameters already hold their new values, yet the buttons
    // still show the ones from the opening. Touching components on the host's thread would show up
    // here.
    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Halten", "Trompete" })) << "nothing before delivery";

    pumpMessages();

    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Einmalig", "Feuchter" }));
    EXPECT_TRUE (showsText (oneShotDescription));

    setPlainValue (parameter ("mode"), 0.0f);
    pumpMessages();

    EXPECT_EQ (buttonsOn(), (std::vector<juce::String> { "Feuchter", "Halten" }));
    EXPECT_TRUE (showsText (holdDescription));
}

TEST_F (EditorTest, DoubleClickOnAKnobReturnsTheDefault)
{
    openEditor();
    auto& gain = knob ("Ausgangspegel");
    // Moved away from the default before the HostView is attached, so the counters see only what
    // the double click does.
    setPlainValue (parameter ("gain"), -12.0f);
    HostView host (parameter ("gain"));

    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), { 39.0f, 43.0f }, {},
                                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &gain, &gain, juce::Time::getCurrentTime(),
                                        { 39.0f, 43.0f }, juce::Time::getCurrentTime(), 2, false);
    // Calls the slider's handler directly with a click count of 2. The position is the middle of
    // the knob's 78 units of width and above its value box.
    gain.mouseDoubleClick (doubleClick);

    EXPECT_EQ (plainValue ("gain"), 0.0f);
    EXPECT_EQ (host.gestureStarts, 1);
    EXPECT_EQ (host.gestureEnds, 1);
}

TEST_F (EditorTest, TypedTextGoesThroughTheParameterTextConversion)
{
    openEditor();

    struct Case
    {
        const char* helpText;
        const char* parameterID;
        const char* typed;
        float expected;
        const char* shown;
    };

    // Covers what users may type: a share as 0.25 or as 50, a decimal comma, seconds or
    // milliseconds, and a word from the scale. The value 0.1234 ends up as 0.123 and shows as 12
    // %; a text without any number ends at 0.6.
    const Case cases[] {
        { "Ausgangspegel", "gain", "-3", -3.0f, "-3.0 dB" },
        { "Blasen und Spritzer", "wetness", "0.25", 0.25f, "25 %" },
        { "Blasen und Spritzer", "wetness", "50", 0.5f, "50 %" },
        { "Hall einer gefliesten Toilettenkabine", "cabin", "0.1234", 0.123f, "12 %" },
        { "Hall einer gefliesten Toilettenkabine", "cabin", "30 %", 0.3f, "30 %" },
        { "Länge des Ausklangs beim Loslassen", "release", "0,5 s", 0.5f, "500 ms" },
        { "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird", "length", "500 ms", 0.5f, "500 ms" },
        { "Resonanzraum: von knackig bis üppig", "cheeks", "Üppig", 0.665f, "Üppig" },
        { "Wie kräftig gepresst wird: Anblasen, Lautstärke und Helligkeit", "pressure", "jjjjjj", 0.6f, "60 %" },
    };

    for (const auto& c : cases)
    {
        auto& slider = knob (juce::String::fromUTF8 (c.helpText));
        auto* valueBox = findAll<juce::Label> (slider).front();
        ASSERT_TRUE (valueBox->isEditable());

        // What the value box reports when its editor closes on the typed text.
        valueBox->setText (juce::String::fromUTF8 (c.typed), juce::sendNotificationSync);

        // The notification is synchronous, so the parameter has its new value here without
        // pumping. The box must then show the parameter's own wording, not what was typed.
        EXPECT_NEAR (plainValue (c.parameterID), c.expected, 1.0e-3f) << c.typed;
        EXPECT_EQ (valueBox->getText(), juce::String::fromUTF8 (c.shown)) << c.typed;
    }
}

TEST_F (EditorTest, ComputerKeysAreTheKeyboardsSeventeenKeys)
{
    openEditor();
    auto& keys = keyboard();

    // Seventeen keys are the semitones from a C to the E above the next C, which is why the octave
    // label reads C3 to E4.
    for (auto c : juce::String ("awsedftgyhujkolp;"))
        EXPECT_TRUE (keys.keyPressed (juce::KeyPress (c))) << juce::String::charToString (c);

    // The keyboard leaves Z unhandled, so the key can travel up to the editor, which shifts the
    // octave.
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('z')));
    EXPECT_TRUE (keys.getWantsKeyboardFocus());
}

// Z and X, which play no note, shift the computer keys by an octave within the keyboard's notes;
// their velocity shows above the bench and starts below the full one
TEST_F (EditorTest, ZAndXShiftTheComputerKeysAndTheirVelocityShows)
{
    openEditor();
    const auto dash = juce::String::fromUTF8 (" – ");
    EXPECT_TRUE (showsText ("Z X: C3" + dash + "E4"));

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (showsText ("Z X: C4" + dash + "E5"));

    // From C4, three presses reach C1, note 24 and the keyboard's lowest; the other three must
    // change nothing.
    for (int i = 0; i < 6; ++i)
        editor->keyPressed (juce::KeyPress ('z'));

    EXPECT_TRUE (showsText ("Z X: C1" + dash + "E2"));

    // The velocity slider is known by its value text. The last slider is only a starting value: if
    // no text matched, the expectations below would fail.
    auto* velocity = findAll<juce::Slider> (*content).back();
    for (auto* s : findAll<juce::Slider> (*content))
        if (s->getTextFromValue (s->getValue()).startsWith ("Anschlag"))
            velocity = s;

    EXPECT_EQ (velocity->getTextFromValue (velocity->getValue()), "Anschlag 100");
    velocity->setValue (64.0);
    EXPECT_EQ (velocity->getTextFromValue (velocity->getValue()), "Anschlag 64");
}

// The computer keys play only while the on-screen keyboard has the focus: it takes it when the
// window shows, keeps it through clicks on buttons and drags of knobs, lends it to a value box
// for typing and gets it back however the edit ends, and from a button around the editor.
TEST_F (EditorTest, KeyboardKeepsTheFocus)
{
    openEditorInWindow();
    auto& headless = *window;

    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    // A press with the left button, then a call without a button at the same place, which is the
    // release.
    const auto click = [&] (juce::Point<float> where)
    {
        headless.mouse (where, leftButton);
        headless.mouse (where);
    };

    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    const auto focusName = [&] { auto* f = focused(); return f == nullptr ? std::string ("nothing") : typeid (*f).name(); };
    const auto* keys = &keyboard();
    EXPECT_EQ (focused(), keys) << "when the window shows, not " << focusName();

    // Bounds in the canvas are used as window positions, which fits only while the editor is at
    // its design size and the canvas is not scaled.
    click (button ("Knatterer").getBounds().getCentre().toFloat());
    EXPECT_EQ (plainValue ("type"), 1.0f);
    EXPECT_EQ (focused(), keys) << "after a click on a type button, not " << focusName();

    click (button ("Einmalig").getBounds().getCentre().toFloat());
    EXPECT_EQ (plainValue ("mode"), 1.0f);
    EXPECT_EQ (focused(), keys) << "after a click on a mode button, not " << focusName();

    // A drag up on a knob, and one on a value box, which moves nothing and opens no text editor.
    const auto dragUp = [&] (const juce::Slider& slider, float fromBottom)
    {
        // The start is measured from the slider's bottom edge: 60 units up is on the knob itself,
        // 10 units up is in the value box.
        const auto bounds = slider.getBounds().toFloat();
        const juce::Point<float> start (bounds.getCentreX(), bounds.getBottom() - fromBottom);
        headless.mouse (start, leftButton);
        headless.mouse (start.translated (0.0f, -40.0f), leftButton);
        headless.mouse (start.translated (0.0f, -40.0f));
    };

    const auto pressureBefore = plainValue ("pressure");
    dragUp (knob (juce::String::fromUTF8 ("Wie kräftig gepresst wird: Anblasen, Lautstärke und Helligkeit")), 60.0f);
    EXPECT_GT (plainValue ("pressure"), pressureBefore);
    EXPECT_EQ (focused(), keys) << "after a drag of a knob, not " << focusName();

    dragUp (knob ("Locker und weich bis straff und quietschig"), 10.0f);
    EXPECT_EQ (focused(), keys) << "after a drag on a value box, not " << focusName();

    // Builds the key press to be run later. The key code is copied into the inner function, since
    // the parameter is gone by then, while the window is only referred to. The peer passes the key
    // to whatever has the focus at that time.
    const auto pressKey = [&headless] (int key) { return [&headless, key] { headless.getPeer()->handleKeyPress (juce::KeyPress (key)); }; };

    // Each edit in a knob of its own, so that no two clicks make a double click.
    struct Ending { const char* knobHelp; const char* how; std::function<void()> end; };
    const Ending endings[] = {
        { "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird", "Return", pressKey (juce::KeyPress::returnKey) },
        { "Knattern und Unregelmäßigkeit des Schließmuskels", "Escape", pressKey (juce::KeyPress::escapeKey) },
        { "Blasen und Spritzer", "a click elsewhere", [&] { click ({ 480.0f, 200.0f }); } },
    };

    for (const auto& ending : endings)
    {
        const auto& slider = knob (juce::String::fromUTF8 (ending.knobHelp));
        // A single click on the value box opens its text editor, which takes the focus from the
        // keyboard for the time of typing.
        click (slider.getBounds().toFloat().removeFromBottom (10.0f).getCentre());
        EXPECT_NE (dynamic_cast<juce::TextEditor*> (focused()), nullptr) << "typing into the value box before " << ending.how;

        ending.end();
        // Giving the focus back may wait in the message queue, so the queue is drained before the
        // focus is read.
        pumpMessages();
        EXPECT_EQ (focused(), keys) << "after an edit ended by " << ending.how << ", not " << focusName();
    }

    // A button of the window around the editor, as the standalone app's options button.
    juce::TextButton options ("Options");
    options.setBounds (0, 0, 60, 20);
    // Added after the editor, so the button lies on top of it and receives the click at its
    // centre.
    headless.addAndMakeVisible (options);
    click ({ 30.0f, 10.0f });
    pumpMessages();
    EXPECT_EQ (focused(), keys) << "after a click on a button around the editor, not " << focusName();
    headless.removeChildComponent (&options);

}

TEST_F (EditorTest, KeyboardShowsNotes24To96AcrossItsWidth)
{
    openEditor();
    auto& keys = keyboard();

    EXPECT_EQ (keys.getRangeStart(), 24);
    EXPECT_EQ (keys.getRangeEnd(), 96);
    EXPECT_EQ (keys.getOctaveForMiddleC(), 4);
    EXPECT_EQ (keys.getWidth(), 948);
    EXPECT_FLOAT_EQ (keys.getKeyStartPosition (24), 0.0f);
    // Notes 24 to 96 are six octaves and one C, which makes 6 * 7 + 1 = 43 white keys of about
    // 22.05 units each across 948.
    EXPECT_NEAR (keys.getTotalKeyboardWidth(), 948.0f, 0.01f);
    EXPECT_FLOAT_EQ (keys.getRectangleForKey (24).getX(), 0.0f);
    EXPECT_NEAR (keys.getRectangleForKey (96).getRight(), 948.0f, 0.01f);
    EXPECT_FLOAT_EQ (keys.getRectangleForKey (24).getHeight(), 186.0f);

    // The keyboard's own children are its scroll buttons; with the whole range in view there is
    // nothing to scroll to.
    for (auto* scrollButton : keys.getChildren())
        EXPECT_FALSE (scrollButton->isVisible());
}

TEST_F (EditorTest, WebsiteLinkCoversTheHeader)
{
    openEditor();
    auto* link = findAll<juce::HyperlinkButton> (*content).front();
    const juce::String website (TUUTOMAT_WEBSITE);

    EXPECT_EQ (link->getURL().toString (false), website);
    EXPECT_EQ (link->getTooltip(), website.fromFirstOccurrenceOf ("://", false, false));
    EXPECT_EQ (link->getTitle(), "Velmo Voro Website");
    // The link is an invisible area over the header, so it has no text to draw; the title is what
    // a screen reader can announce.
    EXPECT_EQ (link->getButtonText(), "");
    EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (18, 8, 330, 92));
}

TEST_F (EditorTest, HelpTextsShowAsTooltipsInTheEditorsColours)
{
    openEditor();
    const auto tooltipWindows = findAll<juce::TooltipWindow> (*editor);
    // Searched from the editor rather than the canvas, and exactly one is expected, so that a tip
    // does not appear twice. The assertion also guards the front() that follows.
    ASSERT_EQ (tooltipWindows.size(), 1u);

    const auto& tips = *tooltipWindows.front();
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xff061430));
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::textColourId), juce::Colour (0xffcfe3ff));
    EXPECT_EQ (findAll<juce::Slider> (*content).size(), 12u); // the ten knobs, the dice's spread, the keys' velocity

    for (auto* slider : findAll<juce::Slider> (*content))
        EXPECT_TRUE (slider->getTooltip().isNotEmpty());

    EXPECT_EQ (button ("Einmalig").getTooltip(),
               juce::String::fromUTF8 ("Wie ein Tuutkissen: einmal draufdrücken, der Rest kommt von allein"));
    EXPECT_EQ (button ("Feuchter").getTooltip(), "Mit Blasen und Spritzern");
}

TEST_F (EditorTest, EveryControlKeepsItsPlaceAtAnySize)
{
    openEditor();

    // The design positions of a few controls, one of each row.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> design {
        { &button ("Halten"), { 578, 10, 192, 28 } },
        { &button ("Einmalig"), { 770, 10, 192, 28 } },
        { &button ("Feuchter"), { 866, 42, 96, 28 } },
        { &knob ("Ausgangspegel"), { 870, 362, 78, 106 } },
        { &keyboard(), { 16, 480, 948, 186 } },
        { findAll<CushionBench> (*content).front(), { 16, 110, 948, 226 } },
    };

    // The three sizes give scales of 1, 0.75 and 2, all with the design's ratio of 980 to 680.
    for (auto [width, height] : { std::pair { 980, 680 }, std::pair { 735, 510 }, std::pair { 1960, 1360 } })
    {
        editor->setSize (width, height);
        const auto scale = (float) width / 980.0f;

        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 980, 680));

        for (const auto& [control, bounds] : design)
        {
            // Resizing must not lay the controls out again. Their bounds stay in design units and
            // only the canvas's transform changes what is shown: at a width of 735 the left edge
            // of 578 appears at 433.5.
            EXPECT_EQ (control->getBounds(), bounds) << width;
            const auto shown = editor->getLocalArea (control, control->getLocalBounds().toFloat());
            EXPECT_NEAR (shown.getX(), (float) bounds.getX() * scale, 1.0e-3f) << width;
            EXPECT_NEAR (shown.getY(), (float) bounds.getY() * scale, 1.0e-3f) << width;
            EXPECT_NEAR (shown.getWidth(), (float) bounds.getWidth() * scale, 1.0e-3f) << width;
            EXPECT_NEAR (shown.getHeight(), (float) bounds.getHeight() * scale, 1.0e-3f) << width;
        }
    }

    // Both requests also have a ratio other than the design's, so the limits and the fixed ratio
    // are tested together.
    editor->setBoundsConstrained ({ 0, 0, 400, 300 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 735, 510));
    editor->setBoundsConstrained ({ 0, 0, 3000, 2000 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1960, 1360));
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 980.0 / 680.0);
}

// The bold face is wider than the regular one: every button and label text still fits whole,
// without the framework squeezing, wrapping or shortening it. The canvas scales uniformly, so
// the text lays out in design units at every size.
TEST_F (EditorTest, EveryTextFitsItsPlace)
{
    openEditor();
    auto& lookAndFeel = content->getLookAndFeel();

    for (const int width : { 735, 980, 1960 })
    {
        editor->setSize (width, width * 680 / 980);

        for (auto* b : findAll<juce::TextButton> (*content))
        {
            // The text area of the framework's drawButtonText.
            const auto font = lookAndFeel.getTextButtonFont (*b, b->getHeight());
            const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
            // For a 96 x 28 button the corner is 14, so a free side gives up at most 2 + 14 / 2 =
            // 9 units and a side joined to a neighbour at most 2 + 14 / 4 = 5. The divisions are
            // in whole numbers, as in the framework.
            const auto corner = juce::jmin (b->getWidth(), b->getHeight()) / 2;
            const auto left = juce::jmin (fontHeight, 2 + corner / (b->isConnectedOnLeft() ? 4 : 2));
            const auto right = juce::jmin (fontHeight, 2 + corner / (b->isConnectedOnRight() ? 4 : 2));

            EXPECT_LE (textWidth (font, b->getButtonText()), (float) (b->getWidth() - left - right))
                << b->getButtonText() << " at " << width;
        }

        for (auto* label : findAll<juce::Label> (*content))
        {
            // A label draws its text inside its border, so the border is taken off before the
            // widths are compared.
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            EXPECT_LE (textWidth (lookAndFeel.getLabelFont (*label), label->getText()), (float) area.getWidth())
                << label->getText() << " at " << width;
        }
    }
}

// Both images must have the same size and pixel format, as only the first one's are used. Each row
// is compared up to its last pixel, leaving out padding bytes at the row's end.
static bool sameImages (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly), pixelsB (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pixelsA.getLinePointer (y), pixelsB.getLinePointer (y), (size_t) (a.getWidth() * pixelsA.pixelStride)) != 0)
            return false;

    return true;
}

// Paints a component as a window does: at a scale, into an image of device pixels, inside the
// given areas rounded out to whole device pixels.
static void paintAreas (juce::Component& component, juce::Image& image, float scale, const juce::RectangleList<int>& areas)
{
    juce::RectangleList<int> pixels;

    // At a scale of 1.37 an area from 10 to 20 becomes 13.7 to 27.4 and is widened to 13 to 28, so
    // that device pixels covered only in part are painted too.
    for (const auto& area : areas)
        pixels.add ((area.toFloat() * scale).getSmallestIntegerContainer());

    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, pixels);
    juce::Graphics g (context);
    // The clip list is already in device pixels, so the scale is applied only to what the
    // component draws. The image is not cleared first: pixels outside the areas keep what they
    // showed before.
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}

// The backdrop's image and the bench's repaints of only its moving cushions change no pixel:
// a window that repaints what it is asked to shows what a plain full repaint of every
// component shows, at rest, while cushions rise, move and fall, and after a resize.
TEST_F (EditorTest, BufferedPictureIsAPlainRepaint)
{
    openEditorInWindow();
    auto& headless = *window;
    // The peer gathers the areas it is asked to repaint. This refers to its list itself, so
    // clearing it here starts a new collection.
    auto& dirty = static_cast<HeadlessPeer*> (headless.getPeer())->dirty;

    // The reference picture comes from a second editor on the same processor, so both see the same
    // notes and parameters.
    TuutomatEditor plain (processor);
    auto* plainContent = findAll<TuutomatEditor::Content> (plain).front();
    plainContent->getChildComponent (0)->setCachedComponentImage (nullptr);   // the backdrop, painted directly

    auto* bench = findAll<CushionBench> (*content).front();
    auto* plainBench = findAll<CushionBench> (*plainContent).front();
    // The benches are ticked together by hand; with timers of their own they could drift apart in
    // level or phase.
    bench->stopTimer();
    plainBench->stopTimer();

    const auto tick = [&]
    {
        bench->timerCallback();
        plainBench->timerCallback();
    };

    // What the keyboard's own timer asks for when notes change.
    const auto play = [&] (bool on)
    {
        // Notes 30, 42 and so on to 102, one for each of the seven cushions.
        for (int note = 30; note < 108; note += 12)
            on ? processor.keyboardState.noteOn (1, note, 1.0f) : processor.keyboardState.noteOff (1, note, 0.0f);

        keyboard().repaint();
    };

    for (const float scale : { 0.75f, 1.0f, 1.37f, 2.0f })
    {
        // Rounded up to whole pixels: 980 x 680 at 1.37 is 1342.6 x 931.6 and gives an image of
        // 1343 x 932.
        const auto pixels = [scale] (juce::Component& c) { return (c.getLocalBounds().toFloat() * scale).getSmallestIntegerContainer(); };
        juce::Image shown (juce::Image::ARGB, pixels (*editor).getWidth(), pixels (*editor).getHeight(), true, juce::SoftwareImageType());
        // One full painting gives the starting picture. From here on this image changes only where
        // the editor asks for it.
        paintAreas (*editor, shown, scale, editor->getLocalBounds());
        dirty.clear();

        const auto check = [&] (const char* when)
        {
            // The image carries over from check to check, so an area that changed without a
            // repaint request keeps its stale pixels and differs from the full painting.
            paintAreas (*editor, shown, scale, dirty);
            dirty.clear();

            juce::Image expected (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true, juce::SoftwareImageType());
            paintAreas (plain, expected, scale, plain.getLocalBounds());

            EXPECT_TRUE (sameImages (shown, expected)) << when << " at scale " << scale;
        };

        check ("at rest");

        play (true);

        for (int frame = 1; frame <= 24; ++frame)
        {
            tick();

            // Checks after ticks 1, 7, 13 and 19, so the requests of up to six ticks are painted
            // in one go, as when a window falls behind.
            if (frame % 6 == 1)
                check ("while the cushions move");
        }

        play (false);

        // Tick 6 catches the cushions at about 0.12, with their bubbles still shown. By tick 30
        // they have long been at rest, which the next scale's first check relies on.
        for (int frame = 1; frame <= 30; ++frame)
        {
            tick();

            if (frame == 6 || frame == 30)
                check (frame == 6 ? "while the cushions fall" : "at rest again");
        }
    }

    // A resize while the cushions move: the backdrop's image follows the new size.
    play (true);
    tick();

    for (const int width : { 1372, 735 })
    {
        headless.setSize (width, width * 680 / 980);
        // The plain editor is resized by the same amount, since both canvases must have the same
        // scale for their pixels to match.
        editor->setSize (headless.getWidth(), headless.getHeight());
        plain.setSize (headless.getWidth(), headless.getHeight());
        tick();

        // This image starts out empty and gets only the requested areas, so the resize must have
        // asked for the entire editor; a part left out would stay transparent.
        juce::Image shown (juce::Image::ARGB, width, editor->getHeight(), true, juce::SoftwareImageType());
        paintAreas (*editor, shown, 1.0f, dirty);
        dirty.clear();
        juce::Image expected (juce::Image::ARGB, width, editor->getHeight(), true, juce::SoftwareImageType());
        paintAreas (plain, expected, 1.0f, plain.getLocalBounds());

        EXPECT_TRUE (sameImages (shown, expected)) << "after a resize to " << width;
    }

    play (false);
}

// There are no expectations on values: the test passes if nothing crashes or hangs while the
// editor and the audio thread share parameters and keyboard state.
TEST_F (EditorTest, SurvivesBeingOpenedAndClosedWhileAudioRuns)
{
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };

    std::thread audio ([this, &running]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int block = 0;

        while (running)
        {
            midi.clear();
            // Each block starts one of the notes 36 to 95 and ends the one started 30 blocks
            // earlier, so many notes overlap and the editor gets steady changes.
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 60, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (block + 30) % 60), 128);
            processor.processBlock (buffer, midi);
            // Set from the audio thread, as with host automation, while the message thread may be
            // building or destroying the editor.
            setPlainValue (parameter ("type"), (float) (block % 4));
            setPlainValue (parameter ("pressure"), (float) (block % 100) / 100.0f);
            ++block;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        openEditor();
        processor.keyboardState.noteOn (1, 48 + i % 12, 1.0f);
        pumpMessages();
        // Widths run from 735 to 1515 over the 40 rounds. The snapshot after this forces a full
        // painting at each size.
        editor->setSize (735 + i * 20, (735 + i * 20) * 680 / 980);
        (void) editor->createComponentSnapshot (editor->getLocalBounds());
        processor.keyboardState.noteOff (1, 48 + i % 12, 0.0f);
        editor.reset();
        // Messages posted for the closed editor may still be waiting; delivering them now shows
        // that none of them reaches a component that is gone.
        pumpMessages();
    }

    running = false;
    // The thread has to be finished before resources are released, because processBlock must not
    // run during or after that. It also uses locals of this test.
    audio.join();
    processor.releaseResources();
}

namespace
{
// A one-shot note sounds on after its key is let go, and its cushion with it; here the note comes
// from a host's MIDI, which the keyboard state never holds
TEST_F (EditorTest, TheBenchFollowsAOneShotNoteAfterItsRelease)
{
    openEditor();
    auto& bench = *findAll<CushionBench> (*content).front();
    setPlainValue (parameter ("mode"), 1.0f);
    setPlainValue (parameter ("length"), 2.0f);
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    // The key is down for only 10 samples within the first block, so the bench cannot learn of the
    // note from a key that is still held.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    processor.processBlock (buffer, midi);

    const auto cushion = (60 - CushionBench::lowestNote) / 12;

    // Ten blocks of 480 samples at 48 kHz are 100 ms, well within the note's 2 seconds. Ten ticks
    // lift the level to 1 - 0.7 to the power of 10, about 0.97, which passes the limit of 0.9.
    for (int i = 0; i < 10; ++i)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        bench.timerCallback();
    }

    // The mask 0xffff stands for all 16 channels. The keyboard state does not hold the note, so
    // the level must come from what the processor is sounding.
    EXPECT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, 60));
    EXPECT_GT (bench.getLevel (cushion), 0.9f);
    EXPECT_EQ (bench.getLastNote (cushion), 60);
    EXPECT_EQ (bench.getLevel (cushion + 1), 0.0f);

    // Once the note has played its length, the cushion comes to rest
    for (int i = 0; i < 500; ++i)
        processor.processBlock (buffer, midi);

    // The 500 blocks before this are 5 seconds of audio, past the note's end. They do not move the
    // bench, which needs its own ticks; 60 are well above the 18 that a fall from full level
    // takes.
    for (int i = 0; i < 60; ++i)
        bench.timerCallback();

    EXPECT_EQ (bench.getLevel (cushion), 0.0f);
    processor.releaseResources();
}
} // namespace
