/*
 * Closes the X connection while no window peer exists and ends the process if a connection is
 * lost; on other platforms both functions do nothing.
 */
#include <editor/DisplayConnection.h>

// The X headers make the framework's window system visible here
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <unistd.h>

 #include <cstdio>
 #include <cstdlib>
#endif

namespace tuut::display
{
#if JUCE_LINUX || JUCE_BSD
    void closeWhileUnused()
    {
        // Deferred to the message loop, so the peers are counted then and a window created in the
        // meantime keeps the connection.
        juce::MessageManager::callAsync ([]
        {
            // getInstanceWithoutCreating keeps this check from opening the connection it is meant
            // to close.
            if (juce::ComponentPeer::getNumPeers() == 0 && juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
                juce::XWindowSystem::deleteInstance();
        });
    }

    void failClearlyOnLoss()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return;

        // libX11 1.7 and later; the framework loads libX11 itself, and its binding lacks this call
        using ExitHandler = void (*) (::Display*, void*);
        using SetExitHandler = void (*) (::Display*, ExitHandler, void*);
        // RTLD_NOLOAD only finds a copy already loaded, yet the handle counts as a reference,
        // hence the dlclose below.
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        auto* setExitHandler = library != nullptr ? reinterpret_cast<SetExitHandler> (dlsym (library, "XSetIOErrorExitHandler"))
                                                  : nullptr;

        if (setExitHandler != nullptr)
            setExitHandler (display, [] (::Display*, void*)
            {
                static constexpr char message[] = "Tuutomat: the connection to the X display is lost; ending.\n";
                [[maybe_unused]] const auto written = write (STDERR_FILENO, message, sizeof (message) - 1);
                // _exit skips atexit handlers and static destructors.
                _exit (EXIT_FAILURE);
            }, nullptr);

        if (library != nullptr)
            dlclose (library);
    }
#else
    void closeWhileUnused() {}
    void failClearlyOnLoss() {}
#endif
}
