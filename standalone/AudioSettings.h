#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace tuut
{
// The app's audio and MIDI settings: the framework's device selector, as the framework's own
// dialog shows it for an instrument without audio inputs, with the texts the framework writes
// without its translation (the buffer sizes' "samples") passed through it too.
class AudioSettings : public juce::Component,
                      private juce::ChangeListener
{
public:
    AudioSettings (juce::AudioDeviceManager&, int maxOutputChannels);
    ~AudioSettings() override;

    // Opens the settings in a window of their own, which closes with its button or Escape
    static void show (juce::AudioDeviceManager&, int maxOutputChannels);

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void translateTexts();
    void translateSoon();

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceSelectorComponent selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettings)
};
} // namespace tuut
