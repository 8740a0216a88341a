#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
// The events of a Standard MIDI File on one time line in seconds, its tempo map applied
struct Score
{
    juce::MidiMessageSequence events;
    double endSeconds = 0.0; // the time of the last event, meta events included
};

// MIDI files of music are far smaller; the limit keeps a device or a stray large file from filling
// the memory
constexpr size_t maxMidiFileMegabytes = 16;

// Reads a type 0 or type 1 file; the error says what is wrong with it in one line
juce::Result loadScore (const juce::File& file, Score& score);

// One note on MIDI channel 1, struck at the start and let go after holdSeconds
Score oneNoteScore (int note, int velocity, double holdSeconds);
} // namespace render
