#include <editor/TuutomatEditor.h>

#include <editor/DisplayConnection.h>

#include <engine/ParameterTable.h>

namespace
{
    // The unit of the rectangles in resized(), whatever size the window has; the canvas's
    // transform does the scaling.
    constexpr int designWidth = 980;
    constexpr int designHeight = 680;

    // Index 0 is the held mode and index 1 the one-shot mode, as showMode() picks them.
    const std::array<const char*, 2> modeDescriptions {
        "Halten: tönt, solange die Taste gedrückt ist – höchstens so lange wie die Länge",
        "Einmalig: jeder Anschlag spielt die volle Länge, egal wie kurz die Taste gedrückt wird",
    };

    juce::String text (const char* utf8)
    {
        // A juce::String made straight from a char pointer expects ASCII, which would garble the
        // umlauts and dashes above.
        return juce::String::fromUTF8 (utf8);
    }

    // Buttons of one row join into a segmented control: square where they touch a neighbour.
    int connectedEdges (size_t index, size_t count)
    {
        // In a row of four, index 0 joins only on the right, 1 and 2 on both sides, and 3 only on
        // the left. A single button would join nowhere.
        return (index > 0 ? juce::Button::ConnectedOnLeft : 0)
             | (index + 1 < count ? juce::Button::ConnectedOnRight : 0);
    }

    juce::String withoutScheme (const juce::String& address)
    {
        // The test is needed because fromFirstOccurrenceOf() gives an empty string when the
        // separator is absent; such an address comes back unchanged.
        return address.contains ("://") ? address.fromFirstOccurrenceOf ("://", false, false) : address;
    }
}

TuutomatEditor::TuutomatEditor (TuutomatProcessor& p)
    : juce::AudioProcessorEditor (p),
      tuutomatProcessor (p),
      cushionBench (p.keyboardState, p.apvts.getRawParameterValue ("type"), &p.soundingNotes),
      presetBar (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    if (p.isPlugin())
        tuut::display::failClearlyOnLoss();

    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    content.addAndMakeVisible (cushionBench);
    content.addAndMakeVisible (presetBar);

    addWebsiteLink();

    addChoiceRow (typeRow, "type", "TYP", [this] (float v) { showType (v); });

    for (size_t i = 0, knob = 0; i < tuut::kParameters.size(); ++i)
        if (const auto& info = tuut::kParameters[i]; ! info.isChoice())
            addKnob (knobs[knob++], info.id, text (info.name), text (info.help));

    addChoiceRow (modeRow, "mode", "SPIEL", [this] (float v) { showMode (v); });

    modeDescription.setColour (juce::Label::textColourId, juce::Colour (0xffa9bbd6));
    modeDescription.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (modeDescription);

    addKeyVelocity();
    addKeyboard();

    // The sliders rebuild their value boxes with the look-and-feel's colours.
    content.sendLookAndFeelChange();

    setOpaque (true);
    setResizable (true, true);
    setResizeLimits (735, 510, 1960, 1360);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

void TuutomatEditor::addWebsiteLink()
{
    const juce::String website (TUUTOMAT_WEBSITE);
    websiteLink.setURL (juce::URL (website));
    websiteLink.setTooltip (withoutScheme (website));
    websiteLink.setTitle ("Velmo Voro Website");
    websiteLink.setMouseClickGrabsKeyboardFocus (false);
    content.addAndMakeVisible (websiteLink);
}

// The computer keys' velocity; full velocity would drive the output close to its limit
void TuutomatEditor::addKeyVelocity()
{
    keyVelocity.setSliderStyle (juce::Slider::LinearBar);
    keyVelocity.setRange (1.0, 127.0, 1.0);
    keyVelocity.textFromValueFunction = [] (double v) { return "Anschlag " + juce::String (juce::roundToInt (v)); };
    keyVelocity.valueFromTextFunction = [] (const juce::String& t) { return t.retainCharacters ("0123456789").getDoubleValue(); };
    keyVelocity.onValueChange = [this] { keyboard.setVelocity ((float) keyVelocity.getValue() / 127.0f, false); };
    keyVelocity.setValue (100.0);
    keyVelocity.setTooltip (text ("Anschlagstärke der Computertasten"));
    keyVelocity.setMouseClickGrabsKeyboardFocus (false);
    keyVelocity.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff0a2147));
    keyVelocity.setColour (juce::Slider::trackColourId, juce::Colour (0x802aa7ff));
    content.addAndMakeVisible (keyVelocity);
}

// The on-screen keyboard, and the octave the computer keys play
void TuutomatEditor::addKeyboard()
{
    keyboard.setAvailableRange (24, 96);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setKeyPressBaseOctave (keyOctave);

    keyOctaveLabel.setJustificationType (juce::Justification::centredLeft);
    keyOctaveLabel.setTooltip (text ("Z und X verschieben die Computertasten um eine Oktave"));
    content.addAndMakeVisible (keyOctaveLabel);
    shiftKeyOctave (0);
    // First in the focus order: where the focus falls back, as when a value box closes, it lands here.
    keyboard.setExplicitFocusOrder (1);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfff4f8ff));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff030a18));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0x8c2f5f9e));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x592aa7ff));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xffff7a2a));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (0xff12386e));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colour (0x59000000));
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, juce::Colour (0xff0a2147));
    content.addAndMakeVisible (keyboard);
}

TuutomatEditor::~TuutomatEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // The pointer turns null by itself when the window is deleted before the editor; then there is
    // no listener left to remove.
    if (window != nullptr)
        window->removeComponentListener (this);

    // The base class outlives the member lookAndFeel, so it must let go of it before the members
    // are destroyed.
    setLookAndFeel (nullptr);
}

void TuutomatEditor::parentHierarchyChanged()
{
    // Without a parent this is the editor itself, so top is not null. When the editor moves to
    // another window, the listener moves along, and the old window no longer calls it.
    auto* top = getTopLevelComponent();

    if (top != window.getComponent())
    {
        if (window != nullptr)
            window->removeComponentListener (this);

        window = top;
        top->addComponentListener (this);
    }

    focusKeyboard();
}

// A window that shows may take the focus only once it is mapped, which on X11 brings it to the front.
void TuutomatEditor::componentVisibilityChanged (juce::Component&)
{
    focusKeyboard();
}

void TuutomatEditor::componentBroughtToFront (juce::Component&)
{
    focusKeyboard();
}

// Takes the focus only from outside the editor: a text edit in a value box keeps it. The framework
// does nothing while the window cannot take the focus.
void TuutomatEditor::focusKeyboard()
{
    if (isShowing() && ! hasKeyboardFocus (true))
        keyboard.grabKeyboardFocus();
}

// Called after each change of focus. A value box's text editor gives the focus away when its edit
// ends by Return or Escape: to nothing on JUCE 7, to the value box's label on JUCE 8; the
// standalone app's options button takes it when clicked. Only while the window has the focus:
// the user may have moved on to another one.
void TuutomatEditor::globalFocusChanged (juce::Component* focused)
{
    const auto inWindowAroundEditor = window != nullptr && focused != nullptr
                                   && (focused == window.getComponent() || window->isParentOf (focused)) && ! isParentOf (focused);
    const auto onValueBox = focused != nullptr && isParentOf (focused) && dynamic_cast<juce::Label*> (focused) != nullptr;

    if (focused == nullptr || inWindowAroundEditor || onValueBox)
        if (auto* peer = getPeer(); peer != nullptr && peer->isFocused() && isShowing())
            keyboard.grabKeyboardFocus();
}

// Undo and redo reach the editor from whichever of its controls has the focus
bool TuutomatEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;

    if (key == juce::KeyPress ('z', command, 0))
    {
        tuutomatProcessor.history.undo();
        return true;
    }

    if (key == juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0) || key == juce::KeyPress ('y', command, 0))
    {
        tuutomatProcessor.history.redo();
        return true;
    }

    if (key == juce::KeyPress ('z') || key == juce::KeyPress ('x'))
    {
        shiftKeyOctave (key == juce::KeyPress ('z') ? -1 : 1);
        return true;
    }

    return false;
}

// The seventeen computer keys stay within the on-screen keyboard's notes 24 to 96. Notes they
// hold end first: the keyboard would otherwise end the shifted notes when the keys come up.
void TuutomatEditor::shiftKeyOctave (int direction)
{
    const auto octave = juce::jlimit (2, 6, keyOctave + direction);

    if (octave != keyOctave)
        for (int note = 12 * keyOctave; note < 12 * keyOctave + 17; ++note)
            if (tuutomatProcessor.keyboardState.isNoteOn (1, note))
                tuutomatProcessor.keyboardState.noteOff (1, note, 0.0f);

    keyOctave = octave;
    keyboard.setKeyPressBaseOctave (keyOctave);

    const auto name = [] (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, 4); };
    keyOctaveLabel.setText ("Z X: " + name (12 * keyOctave) + juce::String::fromUTF8 (" – ") + name (12 * keyOctave + 16),
                            juce::dontSendNotification);
}

void TuutomatEditor::addKnob (Knob& knob, const juce::String& parameterID, const juce::String& name, const juce::String& helpText)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 18);
    slider.setTooltip (helpText);
    slider.setMouseClickGrabsKeyboardFocus (false);
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    content.addAndMakeVisible (slider);

    knob.label.setText (name, juce::dontSendNotification);
    knob.label.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (knob.label);

    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tuutomatProcessor.apvts, parameterID, slider);
}

// A labelled row of one button per choice, which join into a segmented control; a click sets
// the choice as one gesture
void TuutomatEditor::addChoiceRow (ChoiceRow& row, const char* parameterID, const juce::String& label,
                                   std::function<void (float)> show)
{
    row.label.setText (label, juce::dontSendNotification);
    row.label.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (row.label);

    auto& parameter = *tuutomatProcessor.apvts.getParameter (parameterID);
    const auto names = parameter.getAllValueStrings();
    const auto& info = tuut::parameterInfo (parameterID);
    row.attachment = std::make_unique<juce::ParameterAttachment> (parameter, std::move (show), nullptr);

    for (size_t i = 0; i < (size_t) names.size(); ++i)
    {
        auto& button = *row.buttons.add (std::make_unique<juce::TextButton>());
        button.setButtonText (names[(int) i]);
        button.setTooltip (text (info.choiceHelp[i]));
        button.setConnectedEdges (connectedEdges (i, (size_t) names.size()));
        button.onClick = [&row, i] { row.attachment->setValueAsCompleteGesture ((float) i); };
        button.setMouseClickGrabsKeyboardFocus (false);
        content.addAndMakeVisible (button);
    }

    row.attachment->sendInitialUpdate();
}

void TuutomatEditor::ChoiceRow::show (int selected)
{
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == selected, juce::dontSendNotification);
}

void TuutomatEditor::showType (float value)
{
    typeRow.show (juce::roundToInt (value));
}

void TuutomatEditor::showMode (float value)
{
    const auto oneShot = juce::roundToInt (value) == 1;

    modeRow.show (oneShot ? 1 : 0);
    modeDescription.setText (text (modeDescriptions[oneShot ? 1 : 0]), juce::dontSendNotification);
}

// The canvas covers the editor, but for a strip less than a pixel high where the window's size
// rounds the aspect ratio. Filling that strip lets the editor be opaque, so that the window
// behind it paints nothing while the bench animates.
void TuutomatEditor::ChoiceRow::setBounds (juce::Rectangle<int> area)
{
    label.setBounds (area.removeFromLeft (66).withTrimmedRight (6));

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (area.removeFromLeft (area.getWidth() / (buttons.size() - i)));
}

// The canvas covers the editor, but for a strip less than a pixel high where the window's size
// rounds the aspect ratio. Filling that strip lets the editor be opaque, so that the window
// behind it paints nothing while the bench animates.
void TuutomatEditor::paint (juce::Graphics& g)
{
    // At 1000 by 694 pixels the scaled canvas ends at 680 * 1000 / 980 = 693.88, which leaves a
    // strip 0.12 pixels high.
    const auto canvasBottom = (float) designHeight * (float) getWidth() / (float) designWidth;
    g.setColour (juce::Colour (0xff061430));
    g.fillRect (juce::Rectangle<float> (0.0f, canvasBottom, (float) getWidth(), (float) getHeight() - canvasBottom));
}

void TuutomatEditor::resized()
{
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designWidth));

    websiteLink.setBounds (18, 8, 330, 92);

    modeRow.setBounds ({ 512, 10, 450, 28 });
    typeRow.setBounds ({ 512, 42, 450, 28 });

    modeDescription.setBounds (402, 78, 560, 20);
    const juce::Rectangle<int> benchBounds (16, 110, 948, 226);
    cushionBench.setBounds (benchBounds);
    content.setBenchBounds (benchBounds);
    presetBar.setBounds (24, 116, 932, 24);
    keyVelocity.setBounds (400, 116, 110, 24);
    keyOctaveLabel.setBounds (516, 116, 120, 24);

    // The knobs share the row: 94 units each for ten
    const auto knobWidth = 940 / (int) knobs.size();

    for (int i = 0; i < (int) knobs.size(); ++i)
    {
        knobs[(size_t) i].label.setBounds (16 + knobWidth * i, 344, knobWidth, 18);
        knobs[(size_t) i].slider.setBounds (24 + knobWidth * i, 362, knobWidth - 16, 106);
    }

    keyboard.setBounds (16, 480, 948, 186);
    keyboard.setKeyWidth (948.0f / 43.0f);
}
