/*
 * Makes the clients of a running JACK server selectable as output devices and plays into the
 * chosen one. JackDeviceType lists the clients with a short-lived probe client, and createDevice
 * then opens the lasting client that a JackDevice owns until its destruction. The device manager
 * drives open, start, stop and close, while JACK calls process on its own thread. The two sides
 * meet in the atomic callback and inCycle, and in the ports and channel pointers, which are set up
 * before the client is activated and taken down after it is deactivated.
 */
#include "JackDevice.h"
#include "JackLibrary.h"

#include <processor/CycleMidi.h>

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace tuut
{
    namespace
    {
        // This name is also compared with the device type in the saved settings, so changing it
        // would orphan settings saved under the old one.
        constexpr const char* jackTypeName = "JACK";
        constexpr const char* clientName = "Tuutomat";
        // It has to begin with clientName, because the scan leaves out the app's own clients by
        // that prefix.
        constexpr const char* probeName = "Tuutomat-probe";

        // Far more than a keyboard sends in a cycle; what a cycle brings beyond it is dropped
        constexpr int cycleMidiBytes = 16 * 1024;

        // The full names of the ports of one client with the given direction
        juce::StringArray portsOf (const JackLibrary& jack, jack_client_t* client, const juce::String& owner,
                                   const char* type, unsigned long flags)
        {
            juce::StringArray names;

            // JACK returns null rather than an empty list when no port matches, which gives an
            // empty result here. The array belongs to the caller and is released with JACK's own
            // free once the names are copied.
            if (const char** ports = jack.get_ports (client, nullptr, type, flags))
            {
                for (auto** port = ports; *port != nullptr; ++port)
                {
                    const auto name = juce::String::fromUTF8 (*port);

                    // A full name is client and port joined by a colon, so "system:playback_1" has
                    // the owner "system". An empty owner accepts the ports of all clients.
                    if (owner.isEmpty() || name.upToFirstOccurrenceOf (":", false, false) == owner)
                        names.add (name);
                }

                jack.free (ports);
            }

            return names;
        }

        class JackDevice final : public juce::AudioIODevice
        {
        public:
            // Takes over the client, which the destructor closes. The device bears the name of the
            // client it plays into, and targetPorts and getIndexOfDevice rely on that.
            JackDevice (const JackLibrary& library, jack_client_t* jackClient, const juce::String& outputClient)
                : juce::AudioIODevice (outputClient, jackTypeName), jack (library), client (jackClient)
            {
            }

            ~JackDevice() override
            {
                // The cycles must end before the client goes, since JACK's callbacks hold a
                // pointer to this object.
                close();
                jack.client_close (client);
            }

            juce::StringArray getOutputChannelNames() override
            {
                juce::StringArray names;

                // The order is that of targetPorts, so a channel's index here is also its bit in
                // the set that open receives. "system:playback_1" is listed as "playback_1".
                for (const auto& port : targetPorts())
                    names.add (port.fromFirstOccurrenceOf (":", false, false));

                return names;
            }

            juce::StringArray getInputChannelNames() override { return {}; }
            // The server dictates rate and buffer size, so exactly one of each is offered, and
            // open ignores the values asked for.
            juce::Array<double> getAvailableSampleRates() override { return { getCurrentSampleRate() }; }
            juce::Array<int> getAvailableBufferSizes() override { return { getCurrentBufferSizeSamples() }; }
            int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
            int getCurrentBufferSizeSamples() override { return (int) jack.get_buffer_size (client); }
            double getCurrentSampleRate() override { return (double) jack.get_sample_rate (client); }
            int getCurrentBitDepth() override { return 32; }
            bool isOpen() override { return opened; }
            bool isPlaying() override { return callback.load() != nullptr; }
            juce::String getLastError() override { return lastError; }
            juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
            juce::BigInteger getActiveInputChannels() const override { return {}; }
            int getXRunCount() const noexcept override { return xruns.load(); }
            int getInputLatencyInSamples() override { return 0; }

            int getOutputLatencyInSamples() override
            {
                jack_latency_range_t range {};

                // The first port stands for all of them; without open ports the latency is 0.
                if (! outputPorts.isEmpty())
                    jack.port_get_latency_range (outputPorts.getFirst(), JackPlaybackLatency, &range);

                return (int) range.max;
            }

            // Registers one port per requested channel, activates the client and connects the
            // ports to the chosen client. An empty string means success. A failure leaves no ports
            // registered and returns the text that getLastError also gives.
            juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
            {
                close();
                lastError.clear();

                const auto targets = targetPorts();

                for (int channel = 0; channel < targets.size(); ++channel)
                {
                    // Channels left out make outputPorts shorter than the target list. With only
                    // bit 1 set, outputPorts holds a single entry, named "out_2".
                    if (! outputs[channel])
                        continue;

                    const auto portName = "out_" + juce::String (channel + 1);

                    if (auto* port = jack.port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0))
                    {
                        outputPorts.add (port);
                        // Set only for a port that JACK granted, so the number of set bits equals
                        // the number of ports, which the connecting loop below depends on.
                        activeOutputs.setBit (channel);
                    }
                }

                midiPort = jack.port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

                if (outputPorts.isEmpty() || midiPort == nullptr)
                {
                    lastError = TRANS ("JACK would not give the app its ports");
                    unregisterPorts();
                    return lastError;
                }

                // Sized here so that process only has to fill in the pointers and never allocates.
                outputChannels.resize ((size_t) outputPorts.size());
                xruns = 0;
                // JACK accepts these callbacks only while the client is inactive, and cycles can
                // begin as soon as activate is called. Everything that process uses, and the
                // published MIDI buffer, must therefore be ready by then.
                jack.set_process_callback (client, processCallback, this);
                jack.set_xrun_callback (client, xrunCallback, this);
                jack.on_info_shutdown (client, shutdownCallback, this);
                CycleMidi::active.store (&cycleMidi, std::memory_order_release);

                if (jack.activate (client) != 0)
                {
                    CycleMidi::active.store (nullptr);
                    lastError = TRANS ("JACK would not start the app's client");
                    unregisterPorts();
                    return lastError;
                }

                opened = true;

                // JACK connects only the ports of an active client, so this has to follow
                // activate. The port index advances on active channels alone: with only bit 1 set,
                // channel 1 takes outputPorts[0] and connects it to the second target.
                for (int channel = 0, port = 0; channel < targets.size(); ++channel)
                    if (activeOutputs[channel])
                        jack.connect (client, jack.port_name (outputPorts[port++]), targets[channel].toRawUTF8());

                return {};
            }

            void close() override
            {
                // The callback is told of its stop first, then deactivate ends the cycles, and
                // only then do the ports go that process reads. On a device that is not open this
                // does nothing harmful, so open and the destructor call it unconditionally.
                stop();

                if (opened)
                {
                    jack.deactivate (client);
                    CycleMidi::active.store (nullptr);
                    opened = false;
                }

                unregisterPorts();
            }

            void start (juce::AudioIODeviceCallback* newCallback) override
            {
                // Passing the current callback again changes nothing, which also makes stop
                // harmless when nothing plays.
                if (! opened || newCallback == callback.load())
                    return;

                // The callback prepares itself before the exchange, because the next cycle may
                // call it right after.
                if (newCallback != nullptr)
                    newCallback->audioDeviceAboutToStart (this);

                auto* oldCallback = callback.exchange (newCallback);

                // The cycle that may still hold the old callback ends before it hears it stopped
                while (inCycle.load())
                    std::this_thread::yield();

                if (oldCallback != nullptr)
                    oldCallback->audioDeviceStopped();
            }

            void stop() override { start (nullptr); }

        private:
            // The ports of the chosen client that the outputs connect to, e.g. system:playback_1
            juce::StringArray targetPorts() const
            {
                return portsOf (jack, client, getName(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
            }

            // Also clears up after an open that failed halfway. Resetting the members keeps a
            // second call from unregistering a port twice.
            void unregisterPorts()
            {
                for (auto* port : outputPorts)
                    jack.port_unregister (client, port);

                if (midiPort != nullptr)
                    jack.port_unregister (client, midiPort);

                outputPorts.clear();
                midiPort = nullptr;
                activeOutputs.clear();
            }

            // The audio thread: no lock, no allocation. The cycle's MIDI is in place before the
            // callback runs, which hands it to the processor with the audio of the same cycle.
            void process (jack_nframes_t numFrames) noexcept
            {
                cycleMidi.beginCycle();
                auto* midi = jack.port_get_buffer (midiPort, numFrames);
                const auto numEvents = jack.midi_get_event_count (midi);

                for (uint32_t i = 0; i < numEvents; ++i)
                {
                    jack_midi_event_t event {};

                    // The time is an offset in samples within the cycle: with 256 frames, 0 to 255
                    // are accepted.
                    if (jack.midi_event_get (&event, midi, i) == 0 && event.time < numFrames)
                        cycleMidi.add (event.buffer, (int) event.size, (int) event.time);
                }

                // JACK may move a port's buffer between cycles, so the pointers are fetched anew
                // each time. The unchecked access holds because open gave outputChannels the size
                // of outputPorts.
                for (size_t i = 0; i < outputChannels.size(); ++i)
                    outputChannels[i] = static_cast<float*> (jack.port_get_buffer (outputPorts.getUnchecked ((int) i), numFrames));

                // This must come before the callback is loaded. In the opposite order, start could
                // swap the callback and see no cycle running while this thread still held the old
                // one, and would call audioDeviceStopped in the middle of its block.
                inCycle.store (true);

                if (auto* current = callback.load())
                    current->audioDeviceIOCallbackWithContext (nullptr, 0, outputChannels.data(), (int) outputChannels.size(),
                                                               (int) numFrames, {});
                else
                    for (auto* channel : outputChannels)
                        std::fill (channel, channel + numFrames, 0.0f);

                inCycle.store (false);
            }

            static int processCallback (jack_nframes_t numFrames, void* device)
            {
                static_cast<JackDevice*> (device)->process (numFrames);
                return 0;
            }

            static int xrunCallback (void* device)
            {
                // Counted on a JACK thread and read through getXRunCount, hence the atomic.
                ++static_cast<JackDevice*> (device)->xruns;
                return 0;
            }

            // The server is gone: the client is dead, and no cycle comes any more
            static void shutdownCallback (jack_status_t, const char* reason, void* device)
            {
                std::fprintf (stderr, "Tuutomat: the JACK server has ended the app's client: %s\n", reason);
                CycleMidi::active.store (nullptr);
                static_cast<JackDevice*> (device)->callback.store (nullptr);
            }

            const JackLibrary& jack;
            jack_client_t* const client;
            juce::Array<jack_port_t*> outputPorts;
            jack_port_t* midiPort = nullptr;
            // Bit n is set while the target port with index n has a port of ours in outputPorts.
            juce::BigInteger activeOutputs;
            std::vector<float*> outputChannels;
            CycleMidi cycleMidi { cycleMidiBytes };
            std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
            std::atomic<bool> inCycle { false };
            std::atomic<int> xruns { 0 };
            bool opened = false;
            juce::String lastError;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
        };

        // Its devices are the clients that have audio inputs to play into, as the framework's are
        class JackDeviceType final : public juce::AudioIODeviceType
        {
        public:
            explicit JackDeviceType (const JackLibrary& library) : juce::AudioIODeviceType (jackTypeName), jack (library) {}

            void scanForDevices() override
            {
                // Without a server the probe is null and the list stays empty, which
                // useOwnJackDevices reads as no server running.
                outputNames.clear();

                if (auto* probe = openJackClient (jack, probeName))
                {
                    for (const auto& port : portsOf (jack, probe, {}, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
                    {
                        const auto owner = port.upToFirstOccurrenceOf (":", false, false);

                        // JACK adds a suffix to a client name already in use, so the prefix test
                        // also drops further instances of the app, besides the probe itself. A
                        // client with several inputs, such as system:playback_1 and
                        // system:playback_2, is listed once.
                        if (! owner.startsWith (clientName))
                            outputNames.addIfNotAlreadyThere (owner);
                    }

                    jack.client_close (probe);
                }
            }

            juce::StringArray getDeviceNames (bool wantInputNames) const override
            {
                return wantInputNames ? juce::StringArray() : outputNames;
            }

            int getDefaultDeviceIndex (bool forInput) const override
            {
                // A list without "system" gives -1, which becomes 0, the first client.
                return forInput ? -1 : juce::jmax (0, outputNames.indexOf ("system"));
            }

            int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
            {
                return device != nullptr && ! asInput ? outputNames.indexOf (device->getName()) : -1;
            }

            bool hasSeparateInputsAndOutputs() const override { return true; }

            juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String&) override
            {
                // Only names from the last scan are accepted, so scanForDevices has to run first.
                if (! outputNames.contains (outputDeviceName))
                    return nullptr;

                auto* client = openJackClient (jack, clientName);
                // The new device owns the client. A refused client gives null, as an unknown name
                // does.
                return client != nullptr ? new JackDevice (jack, client, outputDeviceName) : nullptr;
            }

        private:
            const JackLibrary& jack;
            juce::StringArray outputNames;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
        };
    }

    void useOwnJackDevices()
    {
        const auto* jack = jackLibrary();
        auto* holder = juce::StandalonePluginHolder::getInstance();

        if (jack == nullptr || holder == nullptr)
            return;

        auto& devices = holder->deviceManager;
        auto own = std::make_unique<JackDeviceType> (*jack);
        // Scanned and queried before the move below, after which own is empty.
        own->scanForDevices();
        const auto serverRuns = ! own->getDeviceNames (false).isEmpty();
        devices.addAudioDeviceType (std::move (own));

        // The settings the framework could not apply without the type, or JACK where nothing opened
        const auto saved = holder->settings != nullptr ? holder->settings->getXmlValue ("audioSetup") : nullptr;
        const auto savedType = saved != nullptr ? saved->getStringAttribute ("deviceType") : juce::String();

        // A saved JACK setup is applied in full. With no saved type, JACK is chosen only if no
        // device is open. A saved type of another name matches neither case and stays as it is, as
        // does everything when the scan found no clients.
        if (serverRuns && savedType == jackTypeName)
            devices.initialise (0, holder->getNumOutputChannels(), saved.get(), true);
        else if (serverRuns && savedType.isEmpty() && devices.getCurrentAudioDevice() == nullptr)
            devices.setCurrentAudioDeviceType (jackTypeName, true);
    }
}
