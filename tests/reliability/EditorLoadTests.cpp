#include "Workbench.h"

#include <plugin/TuutomatPlugin.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    using namespace reliability;

    constexpr int editorOpenings = 100;

    // A bare X server without a window manager lacks the window-manager atoms the framework sets
    // on every window, and refuses those requests; a host or the framework's own app ignore that.
    // Every other X error is a failure.
    std::atomic<int> otherXErrors { 0 };

    int onXError (Display*, XErrorEvent* error)
    {
        if (error->error_code != BadAtom)
            ++otherXErrors;

        return 0;
    }

    // Opens the editor in a window of its own, keeps it up long enough for the bench to animate a
    // few frames and for paints to happen, closes it, and again; then ends the message loop.
    class EditorCycler : private juce::Timer
    {
    public:
        explicit EditorCycler (TuutomatProcessor& p) : processor (p) { startTimer (70); }

        int openings = 0;

    private:
        void timerCallback() override
        {
            if (editor == nullptr)
            {
                editor.reset (processor.createEditorIfNeeded());
                editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                editor->setVisible (true);
                ++openings;
                return;
            }

            closeEditor (processor, editor);

            if (openings == editorOpenings)
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }

        TuutomatProcessor& processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // The editor opened and closed a hundred times while another thread renders random playing
    // (whose notes make the bench animate), automates every parameter in every block and now
    // and then prepares the processor again.
    TEST (EditorLoad, OpeningAndClosingWhileRenderingAndAutomating)
    {
        TuutomatPlugin processor;
        processor.setPlayConfigDetails (0, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);

        std::atomic<bool> finished { false };
        std::string fault;
        int blocks = 0;

        std::thread audioThread ([&]
        {
            RandomPlayer player (processor, 48000.0, 99u);
            Random random (5u);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            for (; ! finished && fault.empty(); ++blocks)
            {
                // Now and then the device restarts, as when the user picks another rate
                if (blocks % 200 == 199)
                    processor.prepareToPlay (blocks % 400 == 199 ? 44100.0 : 48000.0, 256);

                for (auto* parameter : processor.getParameters())
                    parameter->setValueNotifyingHost (random.unit());

                player.playBlock (midi, 256);
                processor.processBlock (buffer, midi);
                fault = findBadSample (buffer);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

        XSetErrorHandler (onXError);
        EditorCycler cycler (processor);
        juce::MessageManager::getInstance()->runDispatchLoop();

        finished = true;
        audioThread.join();

        EXPECT_EQ (cycler.openings, editorOpenings);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_EQ (fault, "");
        EXPECT_EQ (otherXErrors.load(), 0);
        std::cout << "[ figures  ] " << cycler.openings << " editor openings, " << blocks << " blocks rendered meanwhile"
                  << std::endl;
    }
}
