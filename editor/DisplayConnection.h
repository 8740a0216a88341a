#pragma once

// The X display connection of a plug-in (LV2, VST3) on Linux.
//
// The framework's plug-in message thread opens the display as soon as the first instance is
// created, whether or not an editor ever shows, so a DSP-only instance would depend on an X
// server, and losing it would end the host. The connection is closed again while no window of
// the plug-in is on screen; the framework opens it anew when an editor's window is created.
namespace tuut::display
{
    // Closes the connection soon, on the message thread, if no window of ours exists by then.
    void closeWhileUnused();

    // Makes a lost connection end the process at once with a failure status and a message,
    // rather than through whatever the host's exit paths report.
    void failClearlyOnLoss();
}
