#pragma once

// Runs the tuutomat-render program as a user would, in a folder of the test's own, and reads the
// files it writes.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace rendertest
{
constexpr double rate = 48000.0;

struct ToolRun
{
    int exitCode = -1;   // -1 when the program did not end by itself
    int signalNumber = 0; // the signal that ended it, if one did
    juce::String out;
    juce::String err;
};

// A WAV file as read back; without channels when it could not be read
struct Wav
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> samples;

    // The loudest sample of any channel between two times
    float peak (double fromSeconds, double toSeconds) const;
    double rms (double fromSeconds, double toSeconds) const;

    // The time of the first sample above the level
    double onset (float level) const;
};

bool sameSamples (const Wav& a, const Wav& b, int from = 0, int to = -1);

// The test song, 480 ticks a quarter note: 120 bpm, from tick 1920 (2.0 s) on 60 bpm. A C major
// chord from 0.5 s to 1.5 s, bent up at 1.0 s, mod wheel up at 1.25 s; then C5 from tick 2400,
// which the tempo change puts at 3.0 s (at 2.5 s without it), to 4.0 s.
struct Song
{
    bool bend = true;
    bool modWheel = true;

    juce::MidiFile build (bool typeZero) const;
};

class RenderTool : public testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    // Files and folders in the test's folder, apart from the programs' captured output
    int numberOfFiles() const;

    juce::String writeSong (const juce::String& name, const Song& s, bool typeZero = false) const;

    // Runs a program (the renderer unless named) to its end
    ToolRun run (const juce::StringArray& arguments, const char* program = nullptr) const;

    // Starts a program (the renderer unless named) and returns at once; finish() waits for it
    pid_t start (const juce::StringArray& arguments, const char* program = nullptr) const;
    ToolRun finish (pid_t process) const;

    // Renders the song (or other arguments) into a new file and reads it back; a failed render
    // fails the test and gives a Wav without channels
    Wav render (const juce::String& name, juce::StringArray arguments = {}, const juce::String& midi = {}) const;

    // A WAV file, or a FLAC or Ogg Vorbis file by its extension
    static Wav read (const juce::File& wavFile);

    juce::File dir;
    juce::String song;
};
} // namespace rendertest
