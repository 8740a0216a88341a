#pragma once

#include <tools/render/AudioFile.h>
#include <tools/render/Shaping.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace render
{
constexpr double maxHoldSeconds = 600.0;
constexpr int maxVariations = 100000;
constexpr int maxJobs = 256;
constexpr double defaultSpread = 0.2;
constexpr int defaultOggQuality = 5;
constexpr double defaultTrimLevel = -60.0;

// What the command line asks for
struct RenderOptions
{
    juce::File midiFile;                                           // none when a note is played
    std::optional<int> note;                                       // --note, instead of a MIDI file
    std::optional<int> velocity;                                   // none: 100
    std::optional<double> holdSeconds;                             // none: the note's "length" setting
    juce::File outFile;                                            // with --vary, a pattern (FilePattern)
    juce::File stateFile;                                          // none when not given
    juce::String presetName;                                       // a factory preset, or empty
    int variations = 0;                                            // --vary; 0 renders one file
    std::optional<int> first, count;                               // --first and --count: a share of the variations
    bool allPresets = false;                                       // --all-presets
    juce::String around;                                           // --around, read into presetName or stateFile
    std::optional<double> spread;                                  // --spread; none: defaultSpread
    std::optional<std::uint64_t> seed;                             // none: 1
    int jobs = 0;                                                  // 0: one per core
    bool noStateFiles = false;
    double sampleRate = 48000.0;
    int blockSize = 256;
    int bitsPerSample = 24;                                        // 32 writes floating point
    std::optional<AudioFileFormat> format;                         // --format, or once parsed the --out file's
    std::optional<int> oggQuality;                                 // --quality; none: defaultOggQuality
    Shaping shaping;                                               // --trim and --normalize
    std::optional<double> tailSeconds;                             // none: until the output is silent
    double maxSeconds = 3600.0;                                    // the longest render allowed
    std::vector<std::pair<juce::String, juce::String>> settings;   // --set ID=VALUE, in order
    bool force = false;
    bool quiet = false;
    bool showHelp = false;
    bool listPresets = false;
};

// Reads the arguments after the program's name; the error is one line
juce::Result parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options);

// The --help text, with the parameters the processor offers
juce::String helpText (const juce::AudioProcessor& processor);
} // namespace render
