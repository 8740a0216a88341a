#include "XErrors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <initializer_list>

namespace
{
// Sets the display up as a desktop has it before any plug-in starts: Xlib ready for threads (the
// plug-in talks to the display from its own threads too), and the atoms of the window-manager
// protocols created, as a window manager does. JUCE asks for most of those only if they exist,
// and a bare Xvfb has none. The connection stays open, so that the server keeps them.
struct DesktopLikeDisplay
{
    DesktopLikeDisplay()
    {
        XInitThreads();
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                                  "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_MOTIF_WM_HINTS" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    Display* display = nullptr;
};

const DesktopLikeDisplay desktop;

std::atomic<int> errors { 0 };

// The tests' own look at windows that may just have gone is no fault of the plug-in's
int countError (Display* display, XErrorEvent*)
{
    if (display != desktop.display)
        ++errors;

    return 0;
}
} // namespace

void countXErrors()
{
    XSetErrorHandler (countError);
}

int xErrorCount()
{
    return errors;
}

namespace
{
bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool hasViewableChild (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    auto found = false;

    for (unsigned int i = 0; i < count && ! found; ++i)
        found = isViewable (display, children[i]) || hasViewableChild (display, children[i]);

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

bool showsAWindowInside (unsigned long window)
{
    return desktop.display != nullptr && isViewable (desktop.display, window) && hasViewableChild (desktop.display, window);
}
