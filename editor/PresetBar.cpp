/*
 * Runs the bar of undo, redo, preset, dice and mutate controls over the processor's parameters.
 * Choosing, rolling and mutating each happen inside one history.perform call, and refresh then
 * brings the undo buttons and the shown name into line, prompted by the history's change message,
 * the timer or the end of a prompt. Naming and confirming share one inline prompt in the place of
 * the choosing controls: showPrompt stores what is to happen in whenAccepted, and finishPrompt
 * closes the prompt and runs it if the user agreed.
 */
#include <editor/PresetBar.h>

#include <processor/FactoryBank.h>
#include <processor/Variation.h>

#include <utility>

namespace
{
    // juce::String's plain char constructor expects ASCII, so literals with umlauts, typographic
    // quotes or an ellipsis must come through here.
    juce::String text (const char* utf8)
    {
        return juce::String::fromUTF8 (utf8);
    }

    // The values are already normalised to 0..1, which is what setValueNotifyingHost takes, so
    // nothing is converted here, unlike in throwDice. An id without a parameter is skipped.
    void applyNormalised (const std::vector<tuut::Setting>& settings, TuutomatProcessor& processor)
    {
        for (const auto& [id, value] : settings)
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (value);
    }
}

PresetBar::PresetBar (TuutomatProcessor& p) : processor (p)
{
    undoButton.setTooltip (text ("Rückgängig (Strg+Z)"));
    undoButton.onClick = [this] { processor.history.undo(); };
    redoButton.setTooltip (text ("Wiederholen (Strg+Umschalt+Z)"));
    redoButton.onClick = [this] { processor.history.redo(); };
    previousButton.setTooltip (text ("Voriger Klang"));
    previousButton.onClick = [this] { choose (-1); };
    nextButton.setTooltip (text ("Nächster Klang"));
    nextButton.onClick = [this] { choose (1); };
    nameButton.setTooltip (text ("Klänge: Werksklänge, eigene Klänge, Speichern unter…"));
    nameButton.onClick = [this]
    {
        // Built anew at each click, so it lists the user presets and ticks the chosen name as they
        // stand at that moment.
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (nameButton));
    };
    diceButton.setTooltip (text ("Ein zufälliger Klang (alles außer der Lautstärke)"));
    diceButton.onClick = [this] { throwDice(); };
    mutateButton.setTooltip (text ("Ein Klang nahe am jetzigen: jede Einstellung wandert höchstens um die Streuung"));
    mutateButton.onClick = [this] { mutate(); };

    spread.setSliderStyle (juce::Slider::LinearBar);
    spread.setRange (1.0, 50.0, 1.0);
    spread.setValue (15.0, juce::dontSendNotification);
    spread.setTextValueSuffix (" % Streuung");
    spread.setTooltip (text ("Streuung beim Mutieren"));
    spread.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff0a2147));
    spread.setColour (juce::Slider::trackColourId, juce::Colour (0x802aa7ff));

    for (auto* component : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &previousButton, &nameButton,
                                                                     &nextButton, &diceButton, &mutateButton, &spread })
    {
        component->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (component);
    }

    undoButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    redoButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    nameButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    diceButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    mutateButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    nameEditor.setTooltip ("Name des Klangs");
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setInputRestrictions (64);
    nameEditor.onReturnKey = [this] { finishPrompt (true); };
    nameEditor.onEscapeKey = [this] { finishPrompt (false); };
    // Losing the focus counts as cancelling, just like Escape.
    nameEditor.onFocusLost = [this] { finishPrompt (false); };
    question.setJustificationType (juce::Justification::centred);
    question.setMinimumHorizontalScale (0.7f);
    acceptButton.onClick = [this] { finishPrompt (true); };
    cancelButton.onClick = [this] { finishPrompt (false); };

    for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &question, &acceptButton, &cancelButton })
    {
        // Only the name field takes the focus on a click. If the accept button took it on
        // mouse-down, the field's onFocusLost would cancel the prompt before the click was
        // complete.
        c->setMouseClickGrabsKeyboardFocus (c == &nameEditor);
        addChildComponent (c);
    }

    setInterceptsMouseClicks (false, true); // between its controls, the bench and what lies over it
    processor.history.addChangeListener (this);
    refresh();
    // The shown name depends on the live parameter values, so polling puts its star right within
    // about a tenth of a second even where no history message comes.
    startTimerHz (10);
}

PresetBar::~PresetBar()
{
    // The history belongs to the processor, not to the bar, and must not be left with a pointer to
    // a destroyed listener.
    processor.history.removeChangeListener (this);
}

void PresetBar::resized()
{
    // The left group takes 30 + 30 + 12 + 28 + 220 + 28 = 348 pixels and the right one 120 + 6 +
    // 84 + 84 = 294. In a bar narrower than 642 the dice button, cut off last, shrinks first.
    auto area = getLocalBounds();
    undoButton.setBounds (area.removeFromLeft (30));
    redoButton.setBounds (area.removeFromLeft (30));
    area.removeFromLeft (12);
    previousButton.setBounds (area.removeFromLeft (28));
    nameButton.setBounds (area.removeFromLeft (220));
    nextButton.setBounds (area.removeFromLeft (28));

    spread.setBounds (area.removeFromRight (120));
    area.removeFromRight (6);
    mutateButton.setBounds (area.removeFromRight (84));
    diceButton.setBounds (area.removeFromRight (84));

    // The field covers both arrows and the name between them, 28 + 220 + 28 = 276 pixels.
    nameEditor.setBounds (previousButton.getBounds().getUnion (nextButton.getBounds()));
    question.setBounds (nameEditor.getBounds());
    acceptButton.setBounds (diceButton.getBounds());
    cancelButton.setBounds (mutateButton.getBounds().withWidth (100)); // into the spread's place, which is hidden with it
}

juce::String PresetBar::shownName() const
{
    const auto& chosen = processor.chosenPreset;
    const auto name = chosen.name.isNotEmpty() ? chosen.name : text ("Eigener Klang");
    // The star stands while the current values differ from those kept with the chosen preset, and
    // goes once they match again, for example after an undo.
    return processor.normalisedValues() == chosen.values ? name : name + " *";
}

// Factory programs come first with their index, then user presets with program -1, by which apply
// tells the two apart. Unusable entries are left out, so stepping with the arrows passes over
// them.
std::vector<PresetBar::Choice> PresetBar::choices() const
{
    std::vector<Choice> all;

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        all.push_back ({ i, {} });

    for (auto& entry : userpresets::list (processor))
        if (entry.usable)
            all.push_back ({ -1, entry });

    return all;
}

void PresetBar::apply (const Choice& choice)
{
    processor.history.perform ([&]
    {
        // A user preset becomes the chosen one only if it loaded; after a failed load the previous
        // name stays.
        if (choice.program >= 0)
            processor.setCurrentProgram (choice.program);
        else if (userpresets::load (choice.user, processor))
            processor.markPreset (choice.user.name);
    });
}

void PresetBar::choose (int direction)
{
    const auto all = choices();
    const auto current = std::find_if (all.begin(), all.end(), [this] (const Choice& c)
    {
        return (c.program >= 0 ? processor.getProgramName (c.program) : c.user.name) == processor.chosenPreset.name;
    });

    const auto count = (int) all.size();
    // Adding count keeps the dividend from going negative: with 10 choices, one step back from
    // index 0 gives (0 - 1 + 10) % 10 = 9. If the chosen name is not in the list, as after a throw
    // of the dice, forward starts at the first choice and back at the last.
    const auto index = current == all.end() ? (direction > 0 ? 0 : count - 1)
                                            : ((int) (current - all.begin()) + direction + count) % count;
    apply (all[(size_t) index]);
}

juce::PopupMenu PresetBar::createMenu()
{
    const auto& chosen = processor.chosenPreset.name;
    const auto users = userpresets::list (processor);
    juce::PopupMenu menu, rename, remove;

    menu.addSectionHeader (text ("Werksklänge"));

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        menu.addItem (processor.getProgramName (i), true, processor.getProgramName (i) == chosen,
                      [this, i] { apply ({ i, {} }); });

    if (! users.empty())
        menu.addSectionHeader (text ("Eigene Klänge"));

    for (size_t i = 0; i < users.size(); ++i)
    {
        // The callbacks below copy the entry, because the menu is shown asynchronously and they
        // run after users is gone. An unusable entry is greyed out for loading but can still be
        // renamed or deleted.
        const auto& entry = users[i];
        menu.addItem (entry.usable ? entry.name : entry.name + text (" (unbrauchbar)"), entry.usable,
                      entry.usable && entry.name == chosen, [this, entry] { apply ({ -1, entry }); });
        rename.addItem (entry.name, true, false, [this, entry]
        {
            askForName (entry.name, [entry] (const juce::String& name) { userpresets::rename (entry, name); });
        });
        remove.addItem (entry.name, true, false, [this, entry] { askToDelete (entry); });
    }

    menu.addSeparator();
    menu.addItem (text ("Speichern unter…"), true, false, [this] { askToSave(); });
    menu.addSubMenu ("Umbenennen", rename, ! users.empty());
    menu.addSubMenu (text ("Löschen"), remove, ! users.empty());
    return menu;
}

void PresetBar::askToSave()
{
    const auto& chosen = processor.chosenPreset.name;
    askForName (chosen.isNotEmpty() ? chosen : text ("Mein Klang"), [this] (const juce::String& name)
    {
        // Captures the name by value, since after the question about replacing it runs when this
        // callback has long returned.
        const auto save = [this, name]
        {
            if (userpresets::save (processor, name))
                processor.markPreset (name);
        };

        if (userpresets::exists (name))
            askToConfirm (text ("„") + name + text ("“ gibt es schon. Ersetzen?"), "Ersetzen", save);
        else
            save();
    });
}

void PresetBar::askToDelete (const userpresets::Entry& entry)
{
    askToConfirm (text ("„") + entry.name + text ("“ löschen?"), text ("Löschen"), [entry] { userpresets::remove (entry); });
}

void PresetBar::askForName (const juce::String& initial, std::function<void (const juce::String&)> then)
{
    nameEditor.setText (initial, false);
    nameEditor.selectAll();
    showPrompt (nameEditor, "OK", [useName = std::move (then)] (const juce::String& name)
    {
        // An invalid name ends the prompt without any action; the name arrives here already
        // trimmed by finishPrompt.
        if (userpresets::isValidName (name))
            useName (name);
    });

    // Only a bar on screen can take the focus (not one in an editor that is not shown yet)
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
}

void PresetBar::askToConfirm (const juce::String& questionText, const juce::String& action, std::function<void()> then)
{
    question.setText (questionText, juce::dontSendNotification);
    showPrompt (question, action, [confirmed = std::move (then)] (const juce::String&) { confirmed(); });
}

void PresetBar::showPrompt (juce::Component& field, const juce::String& action, std::function<void (const juce::String&)> then)
{
    // There is a single slot, so a new prompt replaces the action of one still open.
    whenAccepted = std::move (then);
    acceptButton.setButtonText (action);
    showChoosing (false);

    for (auto* c : std::initializer_list<juce::Component*> { &field, &acceptButton, &cancelButton })
        c->setVisible (true);
}

// The controls the prompt takes the place of
void PresetBar::showChoosing (bool shown)
{
    // Undo and redo are not in this list and stay usable during a prompt.
    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &nameButton, &nextButton, &diceButton, &mutateButton, &spread })
        c->setVisible (shown);
}

void PresetBar::finishPrompt (bool accepted)
{
    // The accept button's visibility doubles as the sign that a prompt is open.
    if (! acceptButton.isVisible())
        return;

    // The accept button goes first, so that the focus the name field gives away as it goes
    // finishes nothing a second time
    acceptButton.setVisible (false);
    // Emptying the slot before the call lets the action open a prompt of its own, as saving under
    // an existing name does.
    const auto then = std::exchange (whenAccepted, nullptr);
    const auto name = nameEditor.getText().trim();

    for (auto* c : std::initializer_list<juce::Component*> { &nameEditor, &question, &cancelButton })
        c->setVisible (false);

    // Must precede the action: run afterwards, it would bring the choosing controls back on top of
    // a prompt the action had just opened.
    showChoosing (true);

    if (accepted && then != nullptr)
        then (name);

    refresh();
}

void PresetBar::throwDice()
{
    const auto seed = (std::uint64_t) juce::Random::getSystemRandom().nextInt64();

    processor.history.perform ([&]
    {
        // The drawn values are in each parameter's own units and need convertTo0to1 before they
        // are set.
        for (const auto& [id, value] : tuut::drawVariation (seed, 1, {}))
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

        processor.markPreset (text ("Gewürfelt"));
    });
}

void PresetBar::mutate()
{
    const auto seed = (std::uint64_t) juce::Random::getSystemRandom().nextInt64();

    processor.history.perform ([&]
    {
        // The slider is in percent, so its initial 15 is passed as 0.15. No preset is marked here,
        // so the name stays and gains a star once the values differ.
        applyNormalised (tuut::drawAround (tuut::normalisedSettings (processor), spread.getValue() / 100.0, seed, 1, {}), processor);
    });
}

void PresetBar::refresh()
{
    undoButton.setEnabled (processor.history.canUndo());
    redoButton.setEnabled (processor.history.canRedo());

    if (const auto name = shownName(); name != nameButton.getButtonText())
        nameButton.setButtonText (name);
}

void PresetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

// The focus step applies to naming only, as the field is hidden during a yes-or-no question, and
// it leaves the focus alone while the bar's window does not have it.
void PresetBar::timerCallback()
{
    refresh();

    // The window, given the focus back as the menu that asked for the name closes, returns it to
    // where it was before the menu, past the name field, which has no say in it; the name field
    // takes it again. Any other move of the focus ends the naming.
    if (nameEditor.isShowing() && ! nameEditor.hasKeyboardFocus (false))
        if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
            nameEditor.grabKeyboardFocus();
}
