#include "Session.h"

// The X headers let this file ask the framework's window system whether it has a display
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace
{
    int quitPipe[2] { -1, -1 };

    // Runs inside the signal: write is async-signal-safe, and the message thread does the rest.
    void requestQuit (int)
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
    }
}

// Replaces the framework's own SIGINT handler.
void tuut::quitOnSystemRequests()
{
    if (::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], [] (int fd)
    {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0) {}

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

// Without an X server the framework's standalone window dereferences a null display.
bool tuut::canOpenWindows()
{
    if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
        return true;

    const auto* name = std::getenv ("DISPLAY");
    std::fprintf (stderr, "Tuutomat: cannot open the X display %s; the app needs a graphical session\n",
                  name != nullptr && *name != 0 ? name : "(DISPLAY is not set)");
    return false;
}
