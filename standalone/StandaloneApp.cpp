// The framework's standalone application as the framework makes it, with one difference: its
// settings file is checked before the window opens it (see SettingsFileCheck.h), and a file that
// cannot be used and cannot be moved aside is never opened: the app then runs without one.

#include "GermanTexts.h"
#include "MainWindow.h"
#include "SettingsFileCheck.h"
#include "StandaloneApp.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
            options.folderName = "~/.config";
        }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            tuut::useGermanTexts();
            // A settings file that is a link stays one: the file it leads to is read and written
            auto file = options.getDefaultFile();

            for (int links = 0; links < 40 && file.isSymbolicLink(); ++links)
                file = file.getLinkedTarget();

            if (tuut::setAsideUnusableSettingsFile (options))
                settingsFile = std::make_unique<juce::PropertiesFile> (file, options);

            auto* settings = settingsFile.get();
            const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
            mainWindow = std::make_unique<tuut::MainWindow> (getApplicationName(), background, settings, false);
            mainWindow->setVisible (true);
        }

        void shutdown() override
        {
            mainWindow = nullptr;

            if (settingsFile != nullptr)
                settingsFile->saveIfNeeded();
        }

        // Saves the state, then quits once no modal dialog is left open
        void systemRequestedQuit() override
        {
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();

            // Written now: Windows may end the process at a log-off before the message loop ends
            if (settingsFile != nullptr)
                settingsFile->saveIfNeeded();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, [] {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            else
                quit();
        }

    private:
        juce::PropertiesFile::Options options;
        std::unique_ptr<juce::PropertiesFile> settingsFile;
        std::unique_ptr<tuut::MainWindow> mainWindow;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
