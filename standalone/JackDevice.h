#pragma once

namespace tuut
{
    // The app's device type "JACK": one client, "Tuutomat", with the audio outputs "out_1",
    // "out_2" and the MIDI input "midi_in", all served in the client's one process callback.
    // The MIDI of a cycle thus reaches the processor at its exact samples within the same cycle.
    // It is the app's only JACK type (the framework's, which has no MIDI, is not built), added to
    // the app's device manager once the app has opened its device: then the saved settings that
    // name JACK are applied, or JACK is opened where no device opened and nothing was saved.
    // Called from the message loop.
    void useOwnJackDevices();
}
