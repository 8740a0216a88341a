#pragma once

namespace tuut
{
    // The app's device type "JACK": one client, "Tuutomat", with the audio outputs "out_1",
    // "out_2" and the MIDI input "midi_in", all served in the client's one process callback.
    // The MIDI of a cycle thus reaches the processor at its exact samples within the same cycle.
    // It takes the place of the framework's JACK type, which has no MIDI, in the app's device
    // manager; a device that was open through the framework's type is opened again through
    // this one, with the same settings. Called from the message loop, once the app has opened
    // its device.
    void useOwnJackDevices();
}
