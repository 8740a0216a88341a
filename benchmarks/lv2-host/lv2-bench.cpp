// Times an LV2 instrument's run calls while it holds a number of notes, so that plug-ins can be compared
// per voice through one host: 48 kHz, blocks of 256 frames, the notes sent in the first block.
//
//   tuutomat-lv2-bench URI [voices=8] [seconds=10] [repeats=5] [symbol=value ...]
//
// Control ports and parameters keep their defaults unless set, a control port by its symbol, a parameter
// (patch:Set in the first block) by the last part of its URI: e.g. length=8 for Tuutomat's endless notes.
// Prints the run time per voice and output frame of every repeat and their median. Each repeat starts
// from a fresh instance. Work a plug-in schedules runs between blocks, outside the timed calls, as a
// host's worker thread would do it.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int32_t blockSize = 256;
// The size of one atom port's buffer, 64 KiB, which the plug-in also learns through the
// sequenceSize option.
constexpr uint32_t atomBufferBytes = 1 << 16;
// Notes go up from here, so 128 - 48 = 80 voices are the limit that main enforces.
constexpr int firstNote = 48;
constexpr uint8_t velocity = 100;

//==============================================================================
class UridMap
{
public:
    // Gives a URI its place in the list plus one, adding it if it is new: the first gets 1, the
    // second 2, and asking again gives the same number. 0 stays free, since LV2 reserves it for no
    // URID.
    LV2_URID map (const char* uri)
    {
        // The plug-in holds this function through a feature and may call it from a thread of its
        // own.
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = std::find (uris.begin(), uris.end(), uri);

        if (found != uris.end())
            return (LV2_URID) (found - uris.begin()) + 1;

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    // Returns nullptr for 0 and for numbers not given out yet. The text belongs to the map and
    // lives as long as it does.
    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    // LV2 calls back through plain C functions, so a captureless lambda finds the object again by
    // its handle. Both structs hold this, so the map must keep its address while a plug-in uses
    // them.
    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri)
                                  { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid)
                                      { return static_cast<UridMap*> (h)->unmap (urid); } };

private:
    std::mutex mutex;
    std::deque<std::string> uris; // keeps the texts unmap gave out where they are
};

//==============================================================================
// Collects the jobs a plug-in schedules during run and performs them, with their responses, between blocks.
class Worker
{
public:
    // To be called for each new instance before its first run. The interface is null for a plug-in
    // without the worker extension, and clearing the queues keeps an earlier instance's jobs from
    // reaching this one.
    void attach (const LilvInstance* instance)
    {
        handle = lilv_instance_get_handle (instance);
        interface = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));
        jobs.clear();
        responses.clear();
    }

    void performScheduledWork()
    {
        if (interface == nullptr)
            return;

        // work may answer at once through respond, which appends to responses and leaves the list
        // walked here alone.
        for (const auto& job : jobs)
            interface->work (handle, respond, this, (uint32_t) job.size(), job.data());

        // Emptied before the responses go out, so that a job scheduled from work_response stays
        // queued for the next call.
        jobs.clear();

        for (const auto& response : responses)
            interface->work_response (handle, (uint32_t) response.size(), response.data());

        responses.clear();

        // end_run is optional in the interface. It is called after each block, even when there was
        // no response.
        if (interface->end_run != nullptr)
            interface->end_run (handle);
    }

    LV2_Worker_Schedule scheduleFeatureData { this, [] (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data)
                                              { return static_cast<Worker*> (h)->keep (static_cast<Worker*> (h)->jobs, size, data); } };

private:
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle h, uint32_t size, const void* data)
    {
        return static_cast<Worker*> (h)->keep (static_cast<Worker*> (h)->responses, size, data);
    }

    // Copies the bytes, because the caller's memory need only last for the call, while the queue
    // is read later.
    LV2_Worker_Status keep (std::vector<std::vector<char>>& queue, uint32_t size, const void* data)
    {
        const auto* bytes = static_cast<const char*> (data);
        queue.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    LV2_Handle handle = nullptr;
    const LV2_Worker_Interface* interface = nullptr;
    std::vector<std::vector<char>> jobs, responses;
};

//==============================================================================
struct Urids
{
    // Looks up the numbers once, so that preparing a block needs no search through the map.
    explicit Urids (UridMap& m)
        : atomInt (m.map (LV2_ATOM__Int)), atomFloat (m.map (LV2_ATOM__Float)), atomChunk (m.map (LV2_ATOM__Chunk)),
          midiEvent (m.map (LV2_MIDI__MidiEvent)), minBlockLength (m.map (LV2_BUF_SIZE__minBlockLength)),
          maxBlockLength (m.map (LV2_BUF_SIZE__maxBlockLength)),
          nominalBlockLength (m.map (LV2_BUF_SIZE__nominalBlockLength)),
          sequenceSize (m.map (LV2_BUF_SIZE__sequenceSize)), paramSampleRate (m.map (LV2_PARAMETERS__sampleRate)),
          patchSet (m.map (LV2_PATCH__Set)), patchProperty (m.map (LV2_PATCH__property)), patchValue (m.map (LV2_PATCH__value))
    {
    }

    LV2_URID atomInt, atomFloat, atomChunk, midiEvent;
    LV2_URID minBlockLength, maxBlockLength, nominalBlockLength, sequenceSize, paramSampleRate;
    LV2_URID patchSet, patchProperty, patchValue;
};

// An atom port's buffer, aligned for the atoms in it.
using AtomBuffer = std::vector<uint64_t>;

// One repeat's outcome. The peak tells whether the notes still sounded at the end: 0 means that
// the first audio output was silent in the last block.
struct Result
{
    double nanosecondsPerVoiceSample = 0.0;
    float lastBlockPeak = 0.0f;
};

//==============================================================================
class Bench
{
public:
    // Keeps the plug-in and world without owning them, so both must outlive the bench. The nodes
    // made here serve to tell port types apart and are freed by the destructor.
    Bench (const LilvPlugin* p, LilvWorld* w) : plugin (p), world (w), urids (uridMap)
    {
        // The forge maps the atom types it writes, so the map has to exist by now.
        lv2_atom_forge_init (&forge, &uridMap.mapFeatureData);
        audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
        cvPort = lilv_new_uri (world, LV2_CORE__CVPort);
        controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
        atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
        optionalConnection = lilv_new_uri (world, LV2_CORE__connectionOptional);
    }

    ~Bench()
    {
        for (auto* node : { audioPort, cvPort, controlPort, atomPort, inputPort, optionalConnection })
            lilv_node_free (node);
    }

    // A control input by its symbol, or a parameter that hosts may write by the last part of its URI
    bool set (const std::string& name, float value)
    {
        auto* symbol = lilv_new_string (world, name.c_str());
        // Ports are tried first, so a name that fits both a port and a parameter sets the port.
        const bool isPort = lilv_plugin_get_port_by_symbol (plugin, symbol) != nullptr;
        lilv_node_free (symbol);

        if (isPort)
        {
            portSettings.emplace_back (name, value);
            return true;
        }

        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        // The parameters are the objects of the plug-in's patch:writable statements.
        auto* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);
        lilv_node_free (writable);
        LV2_URID parameter = 0;

        LILV_FOREACH (nodes, i, parameters)
        {
            const std::string uri = lilv_node_as_string (lilv_nodes_get (parameters, i));
            // Where the name would start if the URI ended in it: with a URI of 30 characters and
            // the name length, 24. Character 23 must then be #, : or /, so a URI ending in
            // wavelength does not match. A name as long as the URI or longer gives 0, which the
            // next test rejects before it looks at the character in front.
            const auto nameStart = uri.size() - std::min (uri.size(), name.size());

            if (nameStart > 0 && uri.compare (nameStart, std::string::npos, name) == 0
                && std::string ("#:/").find (uri[nameStart - 1]) != std::string::npos)
                parameter = uridMap.map (uri.c_str());
        }

        lilv_nodes_free (parameters);

        // map never gives out 0, so it stands for no match here.
        if (parameter == 0)
        {
            std::fprintf (stderr, "The plug-in has neither a control port nor a parameter %s.\n", name.c_str());
            return false;
        }

        parameterSettings.emplace_back (parameter, value);
        return true;
    }

    // Takes one instance through its whole life: instantiate, attach the worker, connect the
    // ports, play, free. On failure it prints why, returns false and leaves the result as it was.
    bool run (int voices, double seconds, Result& result)
    {
        auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

        if (instance == nullptr)
        {
            std::fprintf (stderr, "The plug-in could not be instantiated.\n");
            return false;
        }

        worker.attach (instance);
        const bool connected = connectPorts (instance);

        if (connected)
            result = play (instance, voices, seconds);

        // Reached whether or not the ports could be connected, so the instance is freed either
        // way.
        lilv_instance_free (instance);
        return connected;
    }

private:
    // Builds new buffers for one instance and connects its ports to them. The plug-in keeps these
    // raw pointers, so the buffers must stay in place until the instance is freed.
    bool connectPorts (LilvInstance* instance)
    {
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (numPorts), minimums (numPorts);
        // lilv writes NaN where a port declares no such value, which the control branch below
        // tests for.
        lilv_plugin_get_port_ranges_float (plugin, minimums.data(), nullptr, defaults.data());

        // Sized once before the loop, since growing it later would move the values that ports
        // already point to.
        controls.assign (numPorts, 0.0f);
        // Forgotten along with the last instance's buffers, which it points into.
        firstOutput = nullptr;
        audioBuffers.clear();
        atomInputs.clear();
        atomOutputs.clear();
        audioBuffers.reserve (numPorts);
        atomInputs.reserve (numPorts);
        atomOutputs.reserve (numPorts);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputPort);

            if (lilv_port_is_a (plugin, port, audioPort) || lilv_port_is_a (plugin, port, cvPort))
            {
                // Inputs get a buffer too. Nothing here writes to it, so they hear silence.
                audioBuffers.emplace_back ((size_t) blockSize, 0.0f);
                lilv_instance_connect_port (instance, i, audioBuffers.back().data());

                // The first audio output is the one measured for the peak. CV outputs are passed
                // over.
                if (! isInput && lilv_port_is_a (plugin, port, audioPort) && firstOutput == nullptr)
                    firstOutput = audioBuffers.back().data();
            }
            else if (lilv_port_is_a (plugin, port, controlPort))
            {
                // The declared default, else the minimum, else 0: no default and a minimum of 0.25
                // give 0.25.
                controls[i] = ! std::isnan (defaults[i]) ? defaults[i] : ! std::isnan (minimums[i]) ? minimums[i] : 0.0f;
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

                // Runs through all the settings without stopping, so the last one given for a
                // symbol wins.
                for (const auto& [name, value] : portSettings)
                    if (name == symbol)
                        controls[i] = value;

                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomPort))
            {
                auto& buffers = isInput ? atomInputs : atomOutputs;
                // 65536 / 8 = 8192 elements of 64 bits, which gives atoms the 8-byte alignment
                // they need.
                buffers.emplace_back (atomBufferBytes / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, i, buffers.back().data());
            }
            else if (! lilv_port_has_property (plugin, port, optionalConnection))
            {
                // A port of another type may stay unconnected only if it is marked
                // connectionOptional. Running with a required port unconnected would break the
                // plug-in's contract.
                std::fprintf (stderr, "Port %u is of a type this host does not know.\n", i);
                return false;
            }
        }

        // The notes need an atom input to go into, and play reads the peak through firstOutput.
        if (atomInputs.empty() || firstOutput == nullptr)
        {
            std::fprintf (stderr, "The plug-in needs an atom input and an audio output.\n");
            return false;
        }

        return true;
    }

    Result play (LilvInstance* instance, int voices, double seconds)
    {
        // Rounded up to whole blocks: 10 s are exactly 1875 blocks, 1 s is 187.5 and becomes 188.
        const auto blocks = (long) std::ceil (seconds * sampleRate / blockSize);
        std::chrono::steady_clock::duration runTime {};

        lilv_instance_activate (instance);

        for (long block = 0; block < blocks; ++block)
        {
            // Repeated for each block, because run overwrites the output atoms, and the first
            // block's events would otherwise be sent again.
            prepareAtomPorts (block == 0, voices);

            const auto start = std::chrono::steady_clock::now();
            runBlock (instance);
            runTime += std::chrono::steady_clock::now() - start;

            worker.performScheduledWork();
        }

        lilv_instance_deactivate (instance);

        Result result;
        // Divides by the notes asked for, whether or not the plug-in sounds them all. With 8
        // voices over 1875 blocks that is 3,840,000 voice-samples, so 192 ms of run time give 50
        // ns.
        result.nanosecondsPerVoiceSample = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (runTime).count()
                                         / ((double) voices * (double) blocks * blockSize);

        for (int i = 0; i < blockSize; ++i)
            result.lastBlockPeak = std::max (result.lastBlockPeak, std::abs (firstOutput[i]));

        return result;
    }

    // The first block's events, the parameters first; every other input gets an empty sequence.
    void prepareAtomPorts (bool firstBlock, int voices)
    {
        for (auto& buffer : atomInputs)
        {
            LV2_Atom_Forge_Frame sequence;
            // Puts the forge back at the start of this port's buffer, over the sequence of the
            // block before.
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (buffer.data()), atomBufferBytes);
            // The 0 is the time unit, which means that event times count frames.
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            if (firstBlock && &buffer == &atomInputs.front())
                writeFirstEvents (voices);

            // Events written while the sequence was open have already been added to its size, so
            // closing it completes the buffer.
            lv2_atom_forge_pop (&forge, &sequence);
        }

        // Before run, an output atom tells the plug-in how much room it has: 65536 less the 8-byte
        // header, 65528 bytes. The plug-in replaces this with what it writes.
        for (auto& buffer : atomOutputs)
            *reinterpret_cast<LV2_Atom*> (buffer.data()) = { atomBufferBytes - (uint32_t) sizeof (LV2_Atom), urids.atomChunk };
    }

    void writeFirstEvents (int voices)
    {
        for (const auto& [parameter, value] : parameterSettings)
        {
            LV2_Atom_Forge_Frame object;
            // An event is a time stamp followed by its atom. All are at frame 0, so their order in
            // the sequence is what puts the settings ahead of the notes.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.patchSet);
            // Each key must be followed directly by its value.
            lv2_atom_forge_key (&forge, urids.patchProperty);
            lv2_atom_forge_urid (&forge, parameter);
            lv2_atom_forge_key (&forge, urids.patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }

        for (int i = 0; i < voices; ++i)
        {
            // Consecutive notes on the first MIDI channel. No note-off ever follows, so they stay
            // held until the instance is deactivated.
            const uint8_t noteOn[3] = { LV2_MIDI_MSG_NOTE_ON, (uint8_t) (firstNote + i), velocity };
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_atom (&forge, sizeof (noteOn), urids.midiEvent);
            // Also pads the three bytes to eight, so that the next event starts aligned.
            lv2_atom_forge_write (&forge, noteOn, sizeof (noteOn));
        }
    }

    // Apart so that callgrind can count the instructions inside the run calls alone.
    __attribute__ ((noinline)) static void runBlock (LilvInstance* instance)
    {
        lilv_instance_run (instance, (uint32_t) blockSize);
    }

    const LilvPlugin* plugin;
    LilvWorld* world;
    // Settings outlast the instances, so they apply to every repeat.
    std::vector<std::pair<std::string, float>> portSettings;
    std::vector<std::pair<LV2_URID, float>> parameterSettings;
    LilvNode *audioPort, *cvPort, *controlPort, *atomPort, *inputPort, *optionalConnection;

    // Members are initialised in the order declared: urids and the forge need the map, the options
    // need urids, and the feature list needs the features. Moving one of them up would make it
    // read members not yet set.
    UridMap uridMap;
    Urids urids;
    Worker worker;
    LV2_Atom_Forge forge;

    // The options point at these three members instead of holding their values.
    int32_t blockLength = blockSize, sequenceBytes = (int32_t) atomBufferBytes;
    float rate = (float) sampleRate;
    // Minimum, maximum and nominal length are all 256, so the plug-in can count on a constant
    // block. The zeroed entry ends the table.
    const LV2_Options_Option options[6] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.minBlockLength, sizeof (int32_t), urids.atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.maxBlockLength, sizeof (int32_t), urids.atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.nominalBlockLength, sizeof (int32_t), urids.atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.sequenceSize, sizeof (int32_t), urids.atomInt, &sequenceBytes },
        { LV2_OPTIONS_INSTANCE, 0, urids.paramSampleRate, sizeof (float), urids.atomFloat, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    LV2_Feature mapFeature { LV2_URID__map, &uridMap.mapFeatureData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &uridMap.unmapFeatureData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // Carries no data; its presence is the message.
    LV2_Feature boundedBlockFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &worker.scheduleFeatureData };
    // Ends in a null pointer, as instantiation expects of a feature list.
    const std::vector<const LV2_Feature*> features { &mapFeature, &unmapFeature, &optionsFeature,
                                                     &boundedBlockFeature, &scheduleFeature, nullptr };

    std::vector<float> controls;
    std::vector<std::vector<float>> audioBuffers;
    std::vector<AtomBuffer> atomInputs, atomOutputs;
    const float* firstOutput = nullptr;
};

// lilv 0.24 crashes on a relative folder in LV2_PATH.
bool lv2PathIsAbsolute()
{
    const char* path = std::getenv ("LV2_PATH");
    std::string folders = path != nullptr ? path : "";

    // Cuts the path at its colons and skips empty entries: /a:b passes /a, then fails on b. An
    // unset or empty path never enters the loop and is accepted.
    for (size_t start = 0; start < folders.size();)
    {
        const auto end = std::min (folders.find (':', start), folders.size());

        // A leading ~ or $ passes, since lilv expands it.
        if (end > start && std::string ("/~$").find (folders[start]) == std::string::npos)
            return false;

        start = end + 1;
    }

    return true;
}

// The whole text must be one finite number: no digits, trailing characters as in 8x, infinity and
// NaN all fail. The value may be overwritten even then.
bool parseNumber (const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text, &end);
    return end != text && *end == '\0' && std::isfinite (value);
}

bool parsePositive (const char* text, double& value) { return parseNumber (text, value) && value > 0.0; }

} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    double voices = 8.0, seconds = 10.0, repeats = 5.0;

    // Checks only the arguments that are there, and the parsing stores them as it goes, so the
    // last test sees the voices asked for. 81 voices are refused, as the last would be note 128,
    // past MIDI's 127.
    if (argc < 2 || (argc > 2 && ! parsePositive (argv[2], voices)) || (argc > 3 && ! parsePositive (argv[3], seconds))
        || (argc > 4 && ! parsePositive (argv[4], repeats)) || voices > 128.0 - firstNote)
    {
        std::fprintf (stderr, "Usage: %s URI [voices=8 (1..%d)] [seconds=10] [repeats=5] [symbol=value ...]\n", argv[0],
                      128 - firstNote);
        return 2;
    }

    // Must come before the world loads, as that is when lilv reads the path.
    if (! lv2PathIsAbsolute())
    {
        std::fprintf (stderr, "LV2_PATH must name its folders by absolute paths.\n");
        return 2;
    }

    auto* world = lilv_world_new();
    lilv_world_load_all (world);

    auto* uri = lilv_new_uri (world, argv[1]);
    // The plug-in belongs to the world, so it stays valid after the URI node is freed.
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);

    // The exit code: 1 when the plug-in is missing or cannot be run, 2 for bad arguments.
    int status = 0;

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "No LV2 plug-in %s on the LV2 path.\n", argv[1]);
        status = 1;
    }
    else
    {
        std::vector<double> figures;
        // Lives in this block so that its nodes are freed before the world is.
        Bench bench (plugin, world);

        // Settings start at the fifth argument, so voices, seconds and repeats must be written out
        // before any of them. The first bad one ends the loop and skips the repeats.
        for (int i = 5; i < argc && status == 0; ++i)
        {
            const std::string setting = argv[i];
            // For length=8 this is 6: the name is the six characters before it, the number the
            // text after it.
            const auto equals = setting.find ('=');
            double value = 0.0;

            if (equals == std::string::npos || ! parseNumber (setting.c_str() + equals + 1, value))
            {
                std::fprintf (stderr, "A setting reads symbol=value, not %s.\n", argv[i]);
                status = 2;
            }
            else if (! bench.set (setting.substr (0, equals), (float) value))
            {
                status = 2;
            }
        }

        for (int i = 0; i < (int) repeats && status == 0; ++i)
        {
            Result result;

            if (bench.run ((int) voices, seconds, result))
            {
                std::printf ("%.2f ns per voice-sample (last block's peak %.3f)\n", result.nanosecondsPerVoiceSample,
                             (double) result.lastBlockPeak);
                figures.push_back (result.nanosecondsPerVoiceSample);
            }
            else
            {
                // Ends the repeats, but the figures gathered so far still get their median.
                status = 1;
            }
        }

        if (! figures.empty())
        {
            std::sort (figures.begin(), figures.end());
            // Five figures give index 2, the middle one. Four also give 2, and the median is then
            // the mean of indices 1 and 2.
            const auto middle = figures.size() / 2;
            const auto median = figures.size() % 2 != 0 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2.0;
            std::printf ("median %.2f ns per voice-sample\n", median);
        }
    }

    lilv_world_free (world);
    return status;
}
