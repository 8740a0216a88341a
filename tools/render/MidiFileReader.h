#pragma once

#include <tools/render/Score.h>

namespace render
{
// The most tracks a file may have: the count is read as a signed 16-bit number by many programs
constexpr int maxTracks = 32767;

// Reads a type 0 or type 1 Standard MIDI File held in memory into a score: the same events at the
// same times in the same order as JUCE's MidiFile gives them, in time proportional to N log N in
// the events and tracks. Every track must read to its end: the error says what is wrong in one
// line, naming the file (as `name`) and the track.
juce::Result readScore (const void* data, size_t size, const juce::String& name, Score& score);
} // namespace render
