#include "Session.h"
#include "StandaloneApp.h"
#include "WindowSize.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include "JackDevice.h"
#endif

// The framework's standalone application is started from here so that the system's requests to
// end it save the plug-in's state as the user's quit does (Session.h).

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (! tuut::canOpenWindows())
        return 1;

    tuut::quitOnSystemRequests();

    // These run from the message loop, after the application has made its window.
    juce::MessageManager::callAsync (rememberWindowSize);
#if JUCE_WINDOWS
    // The framework reads the wide command line itself, which keeps arguments beyond ANSI
    juce::ignoreUnused (argc, argv);
    return juce::JUCEApplicationBase::main();
#else
    juce::MessageManager::callAsync (tuut::useOwnJackDevices);
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
#endif
}
