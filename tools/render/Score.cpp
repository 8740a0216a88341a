#include <tools/render/Score.h>

#include <algorithm>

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

    juce::MidiFile midiFile;
    int fileType = 0;

    if (! midiFile.readFrom (stream, true, &fileType))
        return juce::Result::fail (name + " is not a Standard MIDI File");

    // A division of 0 ticks (per quarter note or per SMPTE frame) gives no time at all
    if (const auto division = midiFile.getTimeFormat(); (division >= 0 ? division : (division & 0xff)) == 0)
        return juce::Result::fail (name + " has a time division of 0 ticks");

    // Type 2 holds independent patterns that must not sound at once
    if (fileType != 0 && fileType != 1)
        return juce::Result::fail (name + " is a type " + juce::String (fileType)
                                   + " MIDI file; only types 0 and 1 can be rendered");

    midiFile.convertTimestampTicksToSeconds();

    score = {};

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        score.events.addSequence (*midiFile.getTrack (track), 0.0);

    // Within a track the file reader puts note-offs before note-ons of the same time; do the same
    // across tracks, so that a note that ends in one track and starts again in another sounds.
    std::stable_sort (score.events.begin(), score.events.end(), [] (const auto* a, const auto* b)
    {
        const auto timeA = a->message.getTimeStamp();
        const auto timeB = b->message.getTimeStamp();

        if (timeA != timeB)
            return timeA < timeB;

        return a->message.isNoteOff() && b->message.isNoteOn();
    });

    score.endSeconds = score.events.getEndTime();
    return juce::Result::ok();
}
} // namespace render
