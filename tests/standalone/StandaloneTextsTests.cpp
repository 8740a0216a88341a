/*
 * Puts a fake sound card behind a real device manager, builds the audio settings and a save dialog
 * on top, and searches the texts they hold for English words. The fake device type hands the
 * manager a card that only remembers how it was opened, so no sound hardware takes part. The list
 * of English words comes from the translation mappings in force, which is why the German texts
 * must be installed before anything else runs. Components are then walked recursively, and a text
 * that contains a listed word fails the test.
 */
#include <standalone/AudioSettings.h>
#include <standalone/GermanTexts.h>

#include "../MessageQueue.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A sound card with two outputs, so that the settings show rates, buffer sizes and channels
struct TestCard : public juce::AudioIODevice
{
    TestCard() : juce::AudioIODevice ("Testkarte", "Testkarten") {}

    juce::StringArray getOutputChannelNames() override { return { "Kanal 1", "Kanal 2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        // The request is kept as it came, since the getters below report it back as the card's
        // current state. A rate or size of 0 leaves the choice to the card: open with 0 and 0
        // gives 44100 Hz and 256 samples.
        active = outputs;
        sampleRate = rate > 0 ? rate : 44100.0;
        bufferSize = size > 0 ? size : 256;
        opened = true;
        // An empty string means success; other text would be taken as an error message.
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    juce::BigInteger active;
    double sampleRate = 44100.0;
    int bufferSize = 256;
    bool opened = false;
};

// Offers one output and no inputs. The name "Testkarte" has to be the same in the list of names
// and in createDevice, because the manager passes back a name it got from the list.
struct TestCards : public juce::AudioIODeviceType
{
    TestCards() : juce::AudioIODeviceType ("Testkarten") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool forInput) const override { return forInput ? juce::StringArray() : juce::StringArray ("Testkarte"); }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Matches getDeviceNames: the only output has index 0, and -1 stands for no device, as the
    // input list is empty.
    int getIndexOfDevice (juce::AudioIODevice* device, bool forInput) const override { return device != nullptr && ! forInput ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        // The caller owns the new card.
        return output == "Testkarte" ? new TestCard() : nullptr;
    }
};

// Every text a component and those inside it show: labels, buttons, the items of boxes, tooltips
void collectTexts (juce::Component& component, juce::StringArray& texts)
{
    // These are separate tests, not a chain of else, because one component can match several: a
    // juce::Button also carries a tooltip.
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());

    if (auto* button = dynamic_cast<juce::Button*> (&component))
        texts.add (button->getButtonText());

    // The items are no child components, so the recursion below would not meet them.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        for (int i = 0; i < box->getNumItems(); ++i)
            texts.add (box->getItemText (i));

    if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (&component))
        texts.add (tooltip->getTooltip());

    for (auto* child : component.getChildren())
        collectTexts (*child, texts);
}

// Compares the text a box currently displays, where collectTexts gathers the items it offers. The
// first match ends the search.
bool showsInABox (juce::Component& component, const juce::String& text)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component); box != nullptr && box->getText() == text)
        return true;

    for (auto* child : component.getChildren())
        if (showsInABox (*child, text))
            return true;

    return false;
}

// The words of the framework's English texts that none of their German texts uses too
std::set<juce::String> englishWords()
{
    // Dereferences the current mappings, so a GermanTexts object must be alive here.
    const auto mappings = juce::LocalisedStrings::getCurrentMappings()->getMappings();
    juce::StringArray english, german;

    for (int i = 0; i < mappings.size(); ++i)
    {
        english.addTokens (mappings.getAllKeys()[i], " .:!?()/'-", {});
        german.addTokens (mappings.getAllValues()[i], " .:!?()/'-", {});
    }

    std::set<juce::String> words;

    // The comparison respects case: "samples" stays an English word even if a German text uses
    // "Samples". Words under three letters are dropped as too likely to mean something in both
    // languages.
    for (const auto& word : english)
        if (word.length() >= 3 && ! german.contains (word))
            words.insert (word);

    return words;
}

// The texts of the component that hold an English word
juce::StringArray englishTextsIn (juce::Component& component)
{
    const auto words = englishWords();
    juce::StringArray texts, english;
    collectTexts (component, texts);

    for (const auto& text : texts)
    {
        juce::StringArray wordsOfText;
        // Splits as englishWords does, and also at < and >, so that a word written directly
        // against such a sign is still found.
        wordsOfText.addTokens (text, " .:!?()/'-<>", {});

        for (const auto& word : wordsOfText)
            if (words.count (word) != 0)
                english.addIfNotAlreadyThere (text);
    }

    return english;
}

// Keeps the German mappings installed for its lifetime. They are global to the process, so the
// destructor removes them again for the tests that follow.
struct GermanTexts
{
    GermanTexts() { tuut::useGermanTexts(); }
    ~GermanTexts() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

// The audio settings with a card open, and the file chooser as the app's saving opens it, show
// no English text
TEST (StandaloneTexts, TheAudioSettingsAndTheFileChooserSpeakGerman)
{
    // Declared first and so destroyed last, after the components that use the translations.
    const GermanTexts german;
    // With an empty word list the checks below would pass without testing anything.
    ASSERT_GT (englishWords().count ("samples"), 0u);

    juce::AudioDeviceManager manager;
    // Added before initialising: the manager creates the platform's own device types only if it
    // has none yet.
    manager.addAudioDeviceType (std::make_unique<TestCards>());
    ASSERT_EQ (manager.initialiseWithDefaultDevices (0, 2), juce::String());
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    tuut::AudioSettings settings (manager, 2);
    settings.setSize (500, 550);

    // Handles messages already posted, such as delayed updates of the settings. The limit of 100
    // ends the loop even if messages keep posting new ones.
    for (int i = 0; i < 100 && dispatchNextPendingMessage(); ++i) {}

    juce::StringArray texts;
    collectTexts (settings, texts);
    // The literal holds letters outside ASCII, which a juce::String does not accept from a plain
    // char pointer.
    EXPECT_TRUE (texts.contains (juce::String::fromUTF8 ("Puffergröße:"))) << texts.joinIntoString (" | ");
    // The times follow from the card's 44100 Hz: 512 / 44100 s is 11.6 ms, and the default 256
    // samples take 5.8 ms.
    EXPECT_TRUE (texts.contains ("512 Samples (11.6 ms)")) << texts.joinIntoString (" | ");
    EXPECT_TRUE (showsInABox (settings, "256 Samples (5.8 ms)"));
    EXPECT_EQ (englishTextsIn (settings), juce::StringArray()) << englishTextsIn (settings).joinIntoString (" | ");

    // The chooser refers to the parent, filter and browser, so they are declared before it and
    // outlive it.
    juce::Component parent;
    juce::WildcardFileFilter filter ("*.tuutomat", "*", "Tuutomat");
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                            | juce::FileBrowserComponent::warnAboutOverwriting,
                                        folder.getChildFile ("Tuutomat.tuutomat"), &filter, nullptr);
    juce::FileChooserDialogBox chooser (TRANS ("Save current state"), {}, browser, true, juce::Colours::darkgrey, &parent);
    EXPECT_EQ (englishTextsIn (chooser), juce::StringArray()) << englishTextsIn (chooser).joinIntoString (" | ");
}
} // namespace
