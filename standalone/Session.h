#pragma once

// What the app needs of the user's session before and as the framework's application starts,
// one implementation for each system.
namespace tuut
{
    // Whether the app can open windows; where it cannot, says why on stderr.
    bool canOpenWindows();

    // Makes the system's requests to end the app end it as the user's quit does, which saves
    // the plug-in's state: SIGINT and SIGTERM (a desktop logout, a service manager stopping it);
    // on Windows Ctrl+C, closing its console, logging off and shutting down. Left alone, the
    // framework dies on SIGTERM and quits without saving on SIGINT. Call it once the framework
    // has set up its message loop.
    void quitOnSystemRequests();
}
