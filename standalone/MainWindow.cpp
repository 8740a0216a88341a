// The X headers make the framework's window system visible here
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "MainWindow.h"
#include "AudioSettings.h"

#include <processor/FactoryBank.h>
#include <processor/TuutomatProcessor.h>
#include <processor/UserPresets.h>

namespace tuut
{
MainWindow::MainWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings, bool takeOwnership)
    : juce::StandaloneFilterWindow (title, background, settings, takeOwnership)
{
    // The framework names its options button without passing the name through its translation
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
            button->setButtonText (TRANS ("Options"));
}

#if JUCE_LINUX && JUCE_MAJOR_VERSION >= 8
// A size given from outside (a window manager, a script) that the editor's aspect ratio cannot
// fill makes the window fit itself around the editor. JUCE 8 on X keeps that fitted size to
// itself while it handles the display's resize, so the window on the screen stays at the given
// size and cuts the editor off; the fitted size goes to the display once the resize is over.
// A size given since is left to its own resize: sending the fitted one would undo it before the
// framework has seen it, and the window would keep its old size.
void MainWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<MainWindow> (this), handled = displayedSize()]
    {
        if (window != nullptr)
            window->showFittedSize (handled);
    });
}

juce::Rectangle<int> MainWindow::displayedSize() const
{
    if (auto* peer = getPeer())
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            return windowSystem->getWindowBounds ((::Window) peer->getNativeHandle(), 0).withZeroOrigin();

    return {};
}

void MainWindow::showFittedSize (juce::Rectangle<int> handled)
{
    auto* peer = getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || isFullScreen() || displayedSize() != handled)
        return;

    const auto fitted = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());

    if (handled != fitted.withZeroOrigin())
        windowSystem->setBounds ((::Window) peer->getNativeHandle(), fitted, false);
}
#endif

void MainWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem (TRANS ("Audio/MIDI Settings..."), [this]
    {
        const auto* bus = getAudioProcessor()->getBus (false, 0);
        AudioSettings::show (pluginHolder->deviceManager, bus != nullptr ? bus->getDefaultLayout().size() : 2);
    });
    menu.addSeparator();
    menu.addItem (TRANS ("Save current state..."), [this] { saveState(); });
    menu.addItem (TRANS ("Load a saved state..."), [this] { loadState(); });
    menu.addSeparator();
    menu.addItem (TRANS ("Reset to default state"), [this] { resetToDefaults(); });
    menu.showMenuAsync (juce::PopupMenu::Options());
}

void MainWindow::saveState()
{
    const auto last = pluginHolder->getLastFile();
    const auto folder = last.isDirectory() ? last : last.getParentDirectory();

    chooser = std::make_unique<juce::FileChooser> (TRANS ("Save current state"), folder.getChildFile ("Tuutomat.tuutomat"), "*.tuutomat");
    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& fc)
    {
        auto file = fc.getResult();

        if (file == juce::File())
            return;

        if (! file.hasFileExtension ("tuutomat"))
            file = file.withFileExtension ("tuutomat");

        pluginHolder->setLastFile (fc);
        juce::MemoryBlock data;
        pluginHolder->processor->getStateInformation (data);

        if (! file.replaceWithData (data.getData(), data.getSize()))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst saving"),
                                                    TRANS ("Couldn't write to the specified file!"));
    });
}

// Unlike the framework's own load, a loaded state is a step that undo takes back
void MainWindow::loadState()
{
    chooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), pluginHolder->getLastFile(), "*");

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();
        auto* processor = dynamic_cast<TuutomatProcessor*> (getAudioProcessor());

        if (file == juce::File() || processor == nullptr)
            return;

        pluginHolder->setLastFile (fc);

        if (! userpresets::loadAsStep (file, *processor))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"),
                                                    TRANS ("The file holds no sound that Tuutomat can load."));
    });
}

void MainWindow::resetToDefaults()
{
    if (auto* processor = dynamic_cast<TuutomatProcessor*> (getAudioProcessor()))
        processor->history.perform ([processor]
        {
            bank::applyDefaults (*processor);
            processor->markPreset (bank::programNames()[0]);
        });
}

} // namespace tuut
