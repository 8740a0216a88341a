#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

namespace tuut
{
    // The JACK client library, opened at run time, so that the app also runs where no JACK
    // library is installed. Each member is the library's function of
    // the same name after "jack_".
    struct JackLibrary
    {
        decltype (&::jack_client_open) client_open;
        decltype (&::jack_client_close) client_close;
        decltype (&::jack_activate) activate;
        decltype (&::jack_deactivate) deactivate;
        decltype (&::jack_get_sample_rate) get_sample_rate;
        decltype (&::jack_get_buffer_size) get_buffer_size;
        decltype (&::jack_get_ports) get_ports;
        decltype (&::jack_free) free;
        decltype (&::jack_connect) connect;
        decltype (&::jack_port_register) port_register;
        decltype (&::jack_port_unregister) port_unregister;
        decltype (&::jack_port_name) port_name;
        decltype (&::jack_port_get_buffer) port_get_buffer;
        decltype (&::jack_port_get_latency_range) port_get_latency_range;
        decltype (&::jack_set_process_callback) set_process_callback;
        decltype (&::jack_set_xrun_callback) set_xrun_callback;
        decltype (&::jack_on_info_shutdown) on_info_shutdown;
        decltype (&::jack_midi_get_event_count) midi_get_event_count;
        decltype (&::jack_midi_event_get) midi_event_get;
        decltype (&::jack_set_error_function) set_error_function;
        decltype (&::jack_set_info_function) set_info_function;
    };

    // The library with every function found, or nullptr where it is missing. The first call
    // opens it and silences the library's own messages, which are many lines for one fault
    // (ten when no server runs); the app reports JACK's faults itself, one line each.
    const JackLibrary* jackLibrary();

    // A client connected to the running server, or nullptr (and one line on stderr, at most once
    // per process, when the reason is that no server runs).
    jack_client_t* openJackClient (const JackLibrary&, const char* name);
}
