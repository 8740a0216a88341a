/*
 * Binds the JACK client functions at run time and opens clients through them. jackLibrary fills
 * one table of function pointers on its first call and hands out the same pointer from then on.
 * openJackClient takes that table, so a client can only be opened once the library has loaded.
 */
#include "JackLibrary.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>

namespace tuut
{
    namespace
    {
        // The pointer type is deduced from the member, so the cast gives each symbol the signature
        // declared in JackLibrary.
        template <typename Function>
        bool find (void* library, Function& function, const char* name)
        {
            function = reinterpret_cast<Function> (::dlsym (library, name));
            return function != nullptr;
        }

        void ignoreMessage (const char*) {}

        bool load (JackLibrary& jack)
        {
            // The handle stays open, as the pointers found below are valid only while the library
            // is loaded.
            void* library = ::dlopen ("libjack.so.0", RTLD_LAZY);

            if (library == nullptr)
                return false;

            // The first missing function ends the chain and makes the whole load fail, so callers
            // need not test single members.
            return find (library, jack.client_open, "jack_client_open")
                && find (library, jack.client_close, "jack_client_close")
                && find (library, jack.activate, "jack_activate")
                && find (library, jack.deactivate, "jack_deactivate")
                && find (library, jack.get_sample_rate, "jack_get_sample_rate")
                && find (library, jack.get_buffer_size, "jack_get_buffer_size")
                && find (library, jack.get_ports, "jack_get_ports")
                && find (library, jack.free, "jack_free")
                && find (library, jack.connect, "jack_connect")
                && find (library, jack.port_register, "jack_port_register")
                && find (library, jack.port_unregister, "jack_port_unregister")
                && find (library, jack.port_name, "jack_port_name")
                && find (library, jack.port_get_buffer, "jack_port_get_buffer")
                && find (library, jack.port_get_latency_range, "jack_port_get_latency_range")
                && find (library, jack.set_process_callback, "jack_set_process_callback")
                && find (library, jack.set_xrun_callback, "jack_set_xrun_callback")
                && find (library, jack.on_info_shutdown, "jack_on_info_shutdown")
                && find (library, jack.midi_get_event_count, "jack_midi_get_event_count")
                && find (library, jack.midi_event_get, "jack_midi_event_get")
                && find (library, jack.set_error_function, "jack_set_error_function")
                && find (library, jack.set_info_function, "jack_set_info_function");
        }
    }

    const JackLibrary* jackLibrary()
    {
        // Initialised once, even with several threads calling. A failed load is remembered as null
        // too, so a library installed later is found only after a restart. The table is static and
        // outlives the devices that refer to it.
        static const JackLibrary* const library = []() -> const JackLibrary*
        {
            static JackLibrary jack {};

            if (! load (jack))
                return nullptr;

            jack.set_error_function (ignoreMessage);
            jack.set_info_function (ignoreMessage);
            return &jack;
        }();

        return library;
    }

    jack_client_t* openJackClient (const JackLibrary& jack, const char* name)
    {
        jack_status_t status {};
        // The flag keeps JACK from launching a server just because the app looks for one. The
        // caller has to close the client it gets.
        auto* client = jack.client_open (name, JackNoStartServer, &status);

        if (client == nullptr)
        {
            static std::atomic<bool> told { false };

            // The exchange returns the previous value, so the first failure prints and later scans
            // stay quiet. A refusal by a running server does not touch the flag and is reported
            // each time.
            if ((status & JackServerFailed) != 0 && ! told.exchange (true))
                std::fprintf (stderr, "Tuutomat: no JACK server is running, so JACK is not among the audio devices\n");
            else if ((status & JackServerFailed) == 0)
                std::fprintf (stderr, "Tuutomat: the JACK server refused the client \"%s\" (status 0x%x)\n",
                              name, (unsigned) status);
        }

        return client;
    }
}
