#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace tuut
{
// The framework's standalone window with the instrument's own options menu: states are saved as
// "*.tuutomat" files, "Tuutomat.tuutomat" offered, and a loaded state and the reset to the
// defaults are steps that undo takes back, where the framework would load with no step and build
// a new processor with no history.
class MainWindow : public juce::StandaloneFilterWindow
{
public:
    MainWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings, bool takeOwnershipOfSettings);

    void saveState();
    void loadState();
    void resetToDefaults();

private:
    void buttonClicked (juce::Button*) override;

   #if JUCE_LINUX && JUCE_MAJOR_VERSION >= 8
    void resized() override;
    // The window's size as the display has it, in its pixels
    juce::Rectangle<int> displayedSize() const;
    void showFittedSize (juce::Rectangle<int> handled);
   #endif

    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace tuut
