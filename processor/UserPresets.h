#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class TuutomatProcessor;

// The user's own presets: state files "<name>.tuutomat" (the block the app's "Save current
// state..." writes and tuutomat-render --state reads) in $XDG_DATA_HOME/Tuutomat/Presets, or
// ~/.local/share/Tuutomat/Presets where XDG_DATA_HOME is unset or not absolute.
namespace userpresets
{
struct Entry
{
    juce::String name;
    juce::File file;
    bool usable = false; // a state the processor can load
};

juce::File folder();

// The presets in the folder, sorted by name; other files are left out, and so is all beyond the
// first few hundred, so that a crowded folder cannot stall the editor
std::vector<Entry> list (const TuutomatProcessor& processor);

// Whether the name can be a preset's: not empty, not too long, and a plain file name
bool isValidName (const juce::String& name);

// Saves the processor's state under the name, replacing a preset of that name
bool save (juce::AudioProcessor& processor, const juce::String& name);

// Whether the folder holds a preset of that name
bool exists (const juce::String& name);

// Loads the preset into the processor; false if it cannot be read or is no usable state
bool load (const Entry& entry, TuutomatProcessor& processor);

// Loads a state file from anywhere (one the app saved) as one step of the processor's history;
// false, with no step made, if it cannot be read or is no usable state
bool loadAsStep (const juce::File& file, TuutomatProcessor& processor);

bool rename (const Entry& entry, const juce::String& newName);
bool remove (const Entry& entry);
} // namespace userpresets
