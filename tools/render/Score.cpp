/*
 * Makes a Score either from a MIDI file, which loadScore() checks and reads into memory before
 * readScore() parses it, or from a single note.
 */
#include <tools/render/MidiFileReader.h>
#include <tools/render/Score.h>

namespace render
{
juce::Result loadScore (const juce::File& file, Score& score)
{
    const auto name = file.getFullPathName().quoted ('\'');

    if (file.isDirectory())
        return juce::Result::fail ("cannot read MIDI file " + name + ": it is a directory");

    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read MIDI file " + name + ": no such file");

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return juce::Result::fail ("cannot read MIDI file " + name + ": " + stream.getStatus().getErrorMessage());

    constexpr auto maxBytes = maxMidiFileMegabytes << 20;
    juce::MemoryBlock data;
    // Asking for one byte more than the limit tells a file that is too large from one of exactly
    // 16 MB, without reading all of it.
    stream.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);

    if (data.getSize() > maxBytes)
        return juce::Result::fail ("cannot read MIDI file " + name + ": it is larger than "
                                   + juce::String (maxMidiFileMegabytes) + " MB");

    return readScore (data.getData(), data.getSize(), name, score);
}

Score oneNoteScore (int note, int velocity, double holdSeconds)
{
    Score score;
    score.events.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0.0);
    score.events.addEvent (juce::MidiMessage::noteOff (1, note), holdSeconds);
    score.events.updateMatchedPairs();
    // The score ends at the note-off, so the tail is counted from the release of the key.
    score.endSeconds = holdSeconds;
    return score;
}
} // namespace render
