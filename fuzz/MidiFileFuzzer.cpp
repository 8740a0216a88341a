#include "FuzzChecks.h"

#include <tools/render/Score.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <unistd.h>

// Any bytes as the renderer's MIDI file: reading either gives a score the renderer can play
// (finite, ordered times from zero on) or fails with a one-line message, and never crashes.
namespace
{
    using fuzzing::fail;

    // The reader takes a file, so every input goes through one file of this process's own.
    struct Rig
    {
        // The file reader asks the length of whatever status byte the file holds, and pairs
        // note-ons with note-offs of whatever note number; it reads on all the same.
#if JUCE_MAJOR_VERSION >= 8
        fuzzing::AssertionLogger logger { "juce_MidiMessage.cpp:119", "juce_MidiMessage.cpp:638" };
#else
        fuzzing::AssertionLogger logger { "juce_MidiMessage.cpp:107", "juce_MidiMessage.cpp:626" };
#endif
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        juce::File file { juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tuutomat-midi-fuzz-" + juce::String (getpid()) + ".mid") };

        ~Rig() { file.deleteFile(); }
    };

    Rig& rig()
    {
        static Rig instance;
        return instance;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& r = rig();

    if (! r.file.replaceWithData (data, size))
        fail ("cannot write", r.file.getFullPathName());

    render::Score score;
    const auto result = render::loadScore (r.file, score);

    if (result.failed())
    {
        const auto message = result.getErrorMessage();

        if (message.isEmpty() || message.containsAnyOf ("\r\n"))
            fail ("unclear error", message);

        return 0;
    }

    auto previous = 0.0;

    for (const auto* event : score.events)
    {
        const auto time = event->message.getTimeStamp();

        if (! std::isfinite (time) || time < previous)
            fail ("bad event time", juce::String (time, 6) + " after " + juce::String (previous, 6));

        previous = time;
    }

    if (! std::isfinite (score.endSeconds) || score.endSeconds < previous)
        fail ("bad end", juce::String (score.endSeconds, 6));

    return 0;
}
