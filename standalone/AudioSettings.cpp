/*
 * Shows the framework's device selector in a dialog and rewrites the buffer-size texts inside it.
 * The selector dictates the height, which travels outwards through childBoundsChanged, while the
 * width travels inwards through resized. A change message from the device manager leads to a
 * translation queued on the message loop, so it runs once the listeners of that change have been
 * called.
 */
#include "AudioSettings.h"

namespace tuut
{
namespace
{
    // The framework writes a buffer size as "256 samples (5.8 ms)", past its translation
    void translateBufferSizes (juce::Component& component, const juce::String& samples)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        {
            const auto selected = box->getSelectedId(); // which a box no longer knows once its text changed
            auto changed = false;

            for (int i = 0; i < box->getNumItems(); ++i)
                if (const auto text = box->getItemText (i); text.contains (" samples ("))
                {
                    // The id stays the same, so the selection can be restored by it. A text whose
                    // word was replaced no longer matches the search, so repeated passes leave it
                    // alone.
                    box->changeItemText (box->getItemId (i), text.replace (" samples (", samples));
                    changed = true;
                }

            // Without a notification, since the selector would take this for a newly chosen buffer
            // size.
            if (changed)
                box->setSelectedId (selected, juce::dontSendNotification);
        }

        for (auto* child : component.getChildren())
            translateBufferSizes (*child, samples);
    }
} // namespace

AudioSettings::AudioSettings (juce::AudioDeviceManager& m, int maxOutputChannels)
    : manager (m), selector (m, 0, 0, 0, maxOutputChannels, true, false, true, false)
{
    setOpaque (true);
    addAndMakeVisible (selector);
    manager.addChangeListener (this);
    translateTexts();
    translateSoon();
}

AudioSettings::~AudioSettings()
{
    manager.removeChangeListener (this);
}

void AudioSettings::show (juce::AudioDeviceManager& manager, int maxOutputChannels)
{
    auto content = std::make_unique<AudioSettings> (manager, maxOutputChannels);
    // This first size gives the selector a width to lay its controls out in; the height it arrives
    // at is taken next.
    content->setSize (500, 550);
    content->setSize (500, content->selector.getHeight());

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void AudioSettings::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AudioSettings::resized()
{
    selector.setBounds (getLocalBounds());
}

// The selector sets its own height to what its controls need
void AudioSettings::childBoundsChanged (juce::Component* child)
{
    // The comparison ends the mutual resizing: setSize leads to resized, which gives the selector
    // the height it already has.
    if (child == &selector && selector.getHeight() != getHeight())
        setSize (getWidth(), selector.getHeight());
}

void AudioSettings::translateTexts()
{
    translateBufferSizes (selector, " " + TRANS ("samples") + " (");
}

// The selector rebuilds its controls when the device changes, and may hear of the change after
// this does
void AudioSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    translateSoon();
}

void AudioSettings::translateSoon()
{
    juce::MessageManager::callAsync ([settings = juce::Component::SafePointer<AudioSettings> (this)]
    {
        // The dialog may have been closed before the queued call runs.
        if (settings != nullptr)
            settings->translateTexts();
    });
}
} // namespace tuut
