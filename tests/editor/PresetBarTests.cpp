#include <editor/TuutomatEditor.h>
#include <processor/FactoryBank.h>
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>
#include <processor/UserPresets.h>

#include "../MessageQueue.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Each test keeps its presets in a folder of its own, given as XDG_DATA_HOME
class PresetBarTest : public ::testing::Test
{
protected:
    PresetBarTest()
    {
        dataHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getNonexistentChildFile ("tuutomat-presets-" + juce::String (::getpid()), {});
        dataHome.createDirectory();
        ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
        editor = std::make_unique<TuutomatEditor> (processor);
        bar = findBar (*editor);
    }

    ~PresetBarTest() override
    {
        editor = nullptr;
        ::unsetenv ("XDG_DATA_HOME");
        dataHome.deleteRecursively();
    }

    static PresetBar* findBar (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<PresetBar*> (child))
                return found;

            if (auto* found = findBar (*child))
                return found;
        }

        return nullptr;
    }

    juce::File presetFolder() const { return dataHome.getChildFile ("Tuutomat/Presets"); }

    void writePreset (const juce::String& fileName, const void* data, size_t size)
    {
        ASSERT_TRUE (presetFolder().createDirectory());
        ASSERT_TRUE (presetFolder().getChildFile (fileName).replaceWithData (data, size));
    }

    void writeSound (const juce::String& fileName, int program, float gain)
    {
        TuutomatProcessor source;
        source.setCurrentProgram (program);
        auto* g = source.apvts.getParameter ("gain");
        g->setValueNotifyingHost (g->convertTo0to1 (gain));
        juce::MemoryBlock block;
        source.getStateInformation (block);
        writePreset (fileName, block.getData(), block.getSize());
    }

    // The menu's items by their text, with whether they can be chosen (not those of its submenus)
    std::map<juce::String, bool> menuItems()
    {
        std::map<juce::String, bool> items;
        auto menu = bar->createMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            items[it.getItem().text] = it.getItem().isEnabled;

        return items;
    }

    static juce::String textOf (const juce::Label& label) { return label.getText(); }
    static juce::String textOf (const juce::Button& button) { return button.getButtonText(); }
    static juce::String textOf (const juce::TextEditor& editorOfText) { return editorOfText.getText(); }

    // The bar's visible child of that type, with the given text where one is given
    template <typename Child>
    Child* shown (const juce::String& withText = {})
    {
        for (auto* child : bar->getChildren())
            if (auto* c = dynamic_cast<Child*> (child); c != nullptr && c->isVisible() && (withText.isEmpty() || textOf (*c) == withText))
                return c;

        return nullptr;
    }

    // Clicks the shown button and waits, with a bound, for the click to arrive
    void click (const juce::String& buttonText)
    {
        auto* button = shown<juce::TextButton> (buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        button->triggerClick();

        for (int i = 0; i < 1000 && shown<juce::TextButton> (buttonText) == button; ++i)
            dispatchNextPendingMessage();
    }

    // Chooses the item of the menu's submenu, as the user does
    void chooseFromSubmenu (const juce::String& submenu, const juce::String& item)
    {
        auto menu = bar->createMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            if (it.getItem().text == submenu && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu, false); sub.next();)
                    if (sub.getItem().text == item)
                        return sub.getItem().action();

        FAIL() << submenu << " > " << item << " is not in the menu";
    }

    float plain (const char* id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    juce::File dataHome;
    TuutomatProcessor processor;
    std::unique_ptr<TuutomatEditor> editor;
    PresetBar* bar = nullptr;
};

TEST_F (PresetBarTest, ShowsTheChosenPresetAndMarksAChangedSound)
{
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->shownName(), "Standard");

    bar->choose (1);
    EXPECT_EQ (bar->shownName(), "Quietscher");
    bar->choose (-1);
    bar->choose (-1);
    EXPECT_EQ (bar->shownName(), "Motorrad"); // round past the start: there are no user presets

    auto* pressure = processor.apvts.getParameter ("pressure");
    pressure->setValueNotifyingHost (0.1f);
    EXPECT_EQ (bar->shownName(), "Motorrad *");
    pressure->setValueNotifyingHost (bank::programValues (12, processor)[2]);
    EXPECT_EQ (bar->shownName(), "Motorrad");
}

// Good files are presets, files that are no usable state are listed as unusable, other files and
// folders are left out; none of them stops the menu or the stepping
TEST_F (PresetBarTest, ThePresetFolderWithGoodBadAndForeignFiles)
{
    writeSound ("Leise Tuba.tuutomat", 6, -12.0f);
    writePreset ("Kaputt.tuutomat", "VC2!garbage", 11);
    const juce::String foreignXml ("<OTHERSYNTH><PARAM id=\"gain\" value=\"3\"/></OTHERSYNTH>");
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (foreignXml), foreign);
    writePreset ("Fremd.tuutomat", foreign.getData(), foreign.getSize());
    juce::MemoryBlock huge (tuut::kMaxStateBlockSize + 1, true);
    writePreset ("Riesig.tuutomat", huge.getData(), huge.getSize());
    writePreset ("notizen.txt", "hallo", 5);
    writePreset (".versteckt.tuutomat", "x", 1);
    ASSERT_TRUE (presetFolder().getChildFile ("Ordner.tuutomat").createDirectory());

    const auto items = menuItems();
    EXPECT_TRUE (items.at ("Standard"));
    EXPECT_TRUE (items.at ("Tuba"));
    EXPECT_TRUE (items.at ("Leise Tuba"));
    EXPECT_FALSE (items.at ("Kaputt (unbrauchbar)"));
    EXPECT_FALSE (items.at ("Fremd (unbrauchbar)"));
    EXPECT_FALSE (items.at ("Riesig (unbrauchbar)"));

    for (const auto* absent : { "notizen", "Ordner", ".versteckt", "Ordner (unbrauchbar)" })
        EXPECT_EQ (items.count (absent), 0u) << absent;

    // After the last factory sound comes the one usable user preset, then "Standard" again
    processor.setCurrentProgram (12);
    bar->choose (1);
    EXPECT_EQ (bar->shownName(), "Leise Tuba");
    EXPECT_FLOAT_EQ (plain ("gain"), -12.0f);
    EXPECT_FLOAT_EQ (plain ("length"), 2.5f);
    bar->choose (1);
    EXPECT_EQ (bar->shownName(), "Standard");

    // Each choice is a step of its own
    ASSERT_TRUE (processor.history.undo());
    EXPECT_EQ (bar->shownName(), "Leise Tuba");
}

TEST_F (PresetBarTest, SavesRenamesAndDeletesUserPresets)
{
    processor.setCurrentProgram (3);
    EXPECT_TRUE (userpresets::save (processor, "Mein Pfeifer"));
    EXPECT_FALSE (userpresets::save (processor, "../Ausbruch"));
    EXPECT_FALSE (userpresets::save (processor, ""));

    auto list = userpresets::list (processor);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Mein Pfeifer");
    EXPECT_TRUE (list[0].usable);

    // The file is a state as tuutomat-render --state reads it
    TuutomatProcessor loaded;
    juce::MemoryBlock block;
    ASSERT_TRUE (list[0].file.loadFileAsData (block));
    loaded.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (loaded.normalisedValues(), processor.normalisedValues());

    EXPECT_TRUE (userpresets::rename (list[0], "Pfiff"));
    list = userpresets::list (processor);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Pfiff");
    EXPECT_TRUE (menuItems().count ("Pfiff"));

    EXPECT_TRUE (userpresets::remove (list[0]));
    EXPECT_TRUE (userpresets::list (processor).empty());
}

// The name dialog: what is typed becomes the preset's name and the shown name
TEST_F (PresetBarTest, SpeichernUnterAsksForAName)
{
    processor.setCurrentProgram (6);
    bar->askToSave();

    juce::TextEditor* nameEditor = nullptr;
    for (auto* child : bar->getChildren())
        if (auto* e = dynamic_cast<juce::TextEditor*> (child); e != nullptr && e->isVisible())
            nameEditor = e;

    ASSERT_NE (nameEditor, nullptr);
    EXPECT_EQ (nameEditor->getText(), "Tuba");
    nameEditor->setText ("Meine Tuba");
    nameEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // Return reaches the text editor's owner as a message
    for (int i = 0; i < 1000 && nameEditor->isVisible(); ++i)
        dispatchNextPendingMessage();

    EXPECT_FALSE (nameEditor->isVisible());

    EXPECT_TRUE (presetFolder().getChildFile ("Meine Tuba.tuutomat").existsAsFile());
    EXPECT_EQ (bar->shownName(), "Meine Tuba");
}

// Deleting asks first, and so does saving under the name of a preset there already is; "Abbrechen"
// leaves the file as it was
TEST_F (PresetBarTest, DeletingOrReplacingAPresetAsksFirst)
{
    const auto txt = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
    writeSound ("Pfiff.tuutomat", 3, -12.0f);
    const auto pfiff = presetFolder().getChildFile ("Pfiff.tuutomat");
    const auto bytes = [&pfiff]
    {
        juce::MemoryBlock block;
        pfiff.loadFileAsData (block);
        return block;
    };
    const auto original = bytes();

    for (const auto* answer : { "Abbrechen", "Löschen" })
    {
        chooseFromSubmenu (txt ("Löschen"), "Pfiff");
        ASSERT_NE (shown<juce::Label> (txt ("„Pfiff“ löschen?")), nullptr);
        EXPECT_TRUE (pfiff.existsAsFile());
        click (txt (answer));
        EXPECT_EQ (shown<juce::Label> (txt ("„Pfiff“ löschen?")), nullptr);
    }

    EXPECT_FALSE (pfiff.existsAsFile());

    writePreset ("Pfiff.tuutomat", original.getData(), original.getSize());
    processor.setCurrentProgram (6);
    juce::MemoryBlock tuba;
    processor.getStateInformation (tuba);

    for (const auto* answer : { "Abbrechen", "Ersetzen" })
    {
        bar->askToSave();
        shown<juce::TextEditor>()->setText ("Pfiff");
        click ("OK");
        ASSERT_NE (shown<juce::Label> (txt ("„Pfiff“ gibt es schon. Ersetzen?")), nullptr);
        EXPECT_EQ (bytes(), original);
        click (answer);
    }

    EXPECT_EQ (bytes(), tuba);
    EXPECT_EQ (bar->shownName(), "Pfiff");

    // A new name asks nothing
    bar->askToSave();
    shown<juce::TextEditor>()->setText ("Neu");
    click ("OK");
    EXPECT_EQ (shown<juce::TextButton> ("Ersetzen"), nullptr);
    EXPECT_TRUE (presetFolder().getChildFile ("Neu.tuutomat").existsAsFile());
}

// The dice change every setting but the gain, as one step; ctrl+z and ctrl+shift+z undo and redo
TEST_F (PresetBarTest, DiceAndMutationAreStepsThatTheKeysUndo)
{
    auto* gain = processor.apvts.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (-5.0f));
    const auto before = processor.normalisedValues();

    bar->throwDice();
    const auto thrown = processor.normalisedValues();
    EXPECT_NE (thrown, before);
    EXPECT_FLOAT_EQ (plain ("gain"), -5.0f);

    bar->mutate();
    const auto mutated = processor.normalisedValues();
    EXPECT_NE (mutated, thrown);
    EXPECT_FLOAT_EQ (plain ("gain"), -5.0f);

    // Within the spread (15 % of each range by default) of the sound before
    for (size_t i = 2; i < mutated.size(); ++i)
        EXPECT_LE (std::abs (mutated[i] - thrown[i]), 0.15f + 1.0e-4f) << i;

    const auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (processor.normalisedValues(), thrown);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (processor.normalisedValues(), before);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (processor.normalisedValues(), thrown);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', command, 0)));
    EXPECT_EQ (processor.normalisedValues(), mutated);
}
} // namespace
