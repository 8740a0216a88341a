#include "WindowSize.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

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

    void restoreSize (juce::AudioProcessorEditor& editor, juce::PropertySet& settings)
    {
        if (! settings.containsKey (widthKey) || ! settings.containsKey (heightKey))
            return;

        // The editor's own limits and aspect ratio apply to whatever the file says.
        juce::Rectangle<int> bounds (settings.getIntValue (widthKey), settings.getIntValue (heightKey));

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
            restoreSize (*editor, *settings);

    // The grown window stays on its screen.
    window->setBoundsConstrained (window->getBounds());
}
