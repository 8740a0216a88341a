#include <editor/TuutomatEditor.h>
#include <plugin/TuutomatPlugin.h>
#include <processor/TuutomatProcessor.h>

#include "../MessageQueue.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
    // A bare X server has no window manager, whose atoms the framework sets on every window.
    int ignoreBadAtoms (Display*, XErrorEvent*) { return 0; }

    // Runs the message loop until the condition holds or a minute passes.
    bool pumpUntil (const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (1);

        while (! condition() && std::chrono::steady_clock::now() < end)
        {
            while (dispatchNextPendingMessage()) {}
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return condition();
    }

    void xdotool (const juce::String& arguments)
    {
        ASSERT_EQ (std::system (("xdotool " + arguments).toRawUTF8()), 0) << arguments;
    }

    juce::String at (juce::Point<int> p)
    {
        return "mousemove " + juce::String (p.x) + " " + juce::String (p.y);
    }
}

// As a user on an X display: the editor opens in a window of its own; click "Knatterer", drag the
// "Druck" knob up, then hold "a". The keyboard kept the focus, so C3 sounds and lights.
TEST (KeysUnderX, ComputerKeysPlayAfterClicksAndDrags)
{
    XSetErrorHandler (ignoreBadAtoms);

    TuutomatPlugin processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    auto* keyboard = [&]
    {
        juce::MidiKeyboardComponent* found = nullptr;

        for (auto* c : editor->getChildren().getFirst()->getChildren())
            if (auto* k = dynamic_cast<juce::MidiKeyboardComponent*> (c))
                found = k;

        return found;
    }();

    ASSERT_NE (keyboard, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return keyboard->hasKeyboardFocus (false); })) << "the keyboard has no focus when the window opens";

    const auto screen = [&] (juce::Point<int> design) { return editor->localPointToGlobal (design); };
    const auto type = processor.apvts.getRawParameterValue ("type");
    const auto pressure = processor.apvts.getRawParameterValue ("pressure");
    const auto pressureBefore = pressure->load();

    xdotool (at (screen ({ 722, 56 })) + " click 1");
    EXPECT_TRUE (pumpUntil ([&] { return type->load() == 1.0f; })) << "the click on \"Knatterer\" did not arrive";

    xdotool (at (screen ({ 63, 405 })) + " mousedown 1 sleep 0.1 " + at (screen ({ 63, 385 })) + " sleep 0.1 "
             + at (screen ({ 63, 365 })) + " sleep 0.1 mouseup 1");
    EXPECT_TRUE (pumpUntil ([&] { return pressure->load() > pressureBefore; })) << "the drag of \"Druck\" did not arrive";

    xdotool ("keydown a");
    EXPECT_TRUE (pumpUntil ([&] { return processor.keyboardState.isNoteOn (1, 48); })) << "holding \"a\" plays no C3";

    const auto c3 = keyboard->getRectangleForKey (48).getCentre().toInt().withY (keyboard->getHeight() - 20);
    EXPECT_EQ (keyboard->createComponentSnapshot (keyboard->getLocalBounds()).getPixelAt (c3.x, c3.y), juce::Colour (0xffff7a2a))
        << "the C3 key does not light";

    xdotool ("keyup a");
    EXPECT_TRUE (pumpUntil ([&] { return ! processor.keyboardState.isNoteOn (1, 48); }));

    processor.editorBeingDeleted (editor.get());
}
