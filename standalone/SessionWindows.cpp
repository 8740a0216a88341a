#include "Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

namespace
{
    void requestQuit()
    {
        juce::MessageManager::callAsync ([]
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }

    // Runs on a thread of the system's own. Windows ends the process once the handler returns
    // from a console close, log-off or shutdown, so the handler waits for the message thread to
    // save and quit, which ends the process; the system's own time limit bounds the wait.
    BOOL WINAPI handleConsoleEvent (DWORD event)
    {
        switch (event)
        {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:
                requestQuit();
                return TRUE;

            case CTRL_CLOSE_EVENT:
            case CTRL_LOGOFF_EVENT:
            case CTRL_SHUTDOWN_EVENT:
                requestQuit();
                ::Sleep (INFINITE);
                return TRUE;

            default:
                return FALSE;
        }
    }
}

// A window's log-off and shutdown messages reach the app through the framework, which asks it to
// quit; the console's events come here.
void tuut::quitOnSystemRequests()
{
    ::SetConsoleCtrlHandler (handleConsoleEvent, TRUE);
}

bool tuut::canOpenWindows()
{
    return true;
}
