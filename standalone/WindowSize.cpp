#include "WindowSize.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <optional>

namespace
{
    // The framework's window keeps its position under "windowX" and "windowY"; the size of the
    // editor inside it goes beside them. The editor's, not the window's, since the window's
    // decoration is the window manager's.
    constexpr const char* widthKey = "editorWidth";
    constexpr const char* heightKey = "editorHeight";

    juce::StandaloneFilterWindow* findWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
                return window;

        return nullptr;
    }

    juce::AudioProcessorEditor* findEditor (juce::StandaloneFilterWindow& window)
    {
        auto* processor = window.getAudioProcessor();
        return processor != nullptr ? processor->getActiveEditor() : nullptr;
    }

    // Writes the editor's size after every change of the window's bounds.
    struct SizeKeeper : public juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
        {
            auto& window = static_cast<juce::StandaloneFilterWindow&> (component);
            auto* settings = window.getPluginHolder()->settings.get();

            if (wasResized && settings != nullptr)
                if (auto* editor = findEditor (window))
                {
                    settings->setValue (widthKey, editor->getWidth());
                    settings->setValue (heightKey, editor->getHeight());
                }
        }

        void componentBeingDeleted (juce::Component& window) override
        {
            window.removeComponentListener (this);
        }
    };

    // The screen area the window opens on, if there is a screen
    std::optional<juce::Rectangle<int>> screenOf (const juce::Component& window)
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds()))
            return display->userArea;

        return std::nullopt;
    }

    void restoreSize (juce::Component& window, juce::AudioProcessorEditor& editor, juce::PropertySet& settings)
    {
        if (! settings.containsKey (widthKey) || ! settings.containsKey (heightKey))
            return;

        juce::Rectangle<int> bounds (settings.getIntValue (widthKey), settings.getIntValue (heightKey));

        // A size kept from a larger screen shrinks to fit this one, frame and all
        if (const auto screen = screenOf (window); screen.has_value() && ! bounds.isEmpty())
        {
            const auto frameWidth = window.getWidth() - editor.getWidth();
            const auto frameHeight = window.getHeight() - editor.getHeight();
            const auto fit = juce::jmin (1.0, (screen->getWidth() - frameWidth) / (double) bounds.getWidth(),
                                         (screen->getHeight() - frameHeight) / (double) bounds.getHeight());
            bounds = bounds.withSize (juce::roundToInt (bounds.getWidth() * fit), juce::roundToInt (bounds.getHeight() * fit));
        }

        // The editor's own limits and aspect ratio apply to whatever the file says.

        if (auto* constrainer = editor.getConstrainer())
            constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, false, false);

        editor.setSize (bounds.getWidth(), bounds.getHeight());
    }
}

void rememberWindowSize()
{
    static SizeKeeper keeper;

    auto* window = findWindow();

    if (window == nullptr)
        return;

    window->addComponentListener (&keeper);

    if (auto* editor = findEditor (*window))
        if (auto* settings = window->getPluginHolder()->settings.get())
            restoreSize (*window, *editor, *settings);

    // The window lies within its screen, moved there if need be.
    if (const auto screen = screenOf (*window))
        window->setBounds (window->getBounds().constrainedWithin (*screen));
}
