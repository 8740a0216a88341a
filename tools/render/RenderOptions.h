#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>
#include <vector>

namespace render
{
// What the command line asks for
struct RenderOptions
{
    juce::File midiFile;
    juce::File outFile;
    juce::File stateFile;                                          // none when not given
    double sampleRate = 48000.0;
    int blockSize = 256;
    int bitsPerSample = 24;                                        // 32 writes floating point
    std::optional<double> tailSeconds;                             // none: until the output is silent
    double maxSeconds = 3600.0;                                    // the longest render allowed
    std::vector<std::pair<juce::String, juce::String>> settings;   // --set ID=VALUE, in order
    bool force = false;
    bool quiet = false;
    bool showHelp = false;
};

// Reads the arguments after the program's name; the error is one line
juce::Result parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options);

// The --help text, with the parameters the processor offers
juce::String helpText (const juce::AudioProcessor& processor);
} // namespace render
