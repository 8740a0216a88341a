#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// The instrument's named factory sounds. The build turns this one table into the installed state
// files, the LV2 bundle's presets and the renderer's --preset.
namespace bank
{
// The parameters the presets set, by ID, in the order of a preset's values
inline constexpr std::array<const char*, 12> presetColumns {
    "type", "mode", "pressure", "length", "flutter", "wetness", "tension", "cheeks", "sag", "release", "cabin", "gain"
};

// One sound: a plain value for each parameter of presetColumns
struct Preset
{
    const char* name;
    std::array<float, presetColumns.size()> values;

    // The plain value this preset gives the parameter with that ID: its own, or for a parameter
    // it does not set, the parameter's default
    float value (const juce::String& id) const;
};

// The bank, in the order it is listed
const std::vector<Preset>& factoryPresets();

// The preset of that name, ignoring letter case, or nullptr
const Preset* findPreset (const juce::String& name);

// Sets every parameter of a Tuutomat processor to the preset's value for it, as a user would
void applyPreset (const Preset& preset, juce::AudioProcessor& processor);

// The host's programs: "Standard", every parameter at its default, then the bank in its order
juce::StringArray programNames();

// Sets every parameter of a Tuutomat processor to its default, as a user would
void applyDefaults (juce::AudioProcessor& processor);

// Sets a Tuutomat processor to program `index` of programNames(); other indices change nothing
void applyProgram (int index, juce::AudioProcessor& processor);

// The normalised values that program `index` gives a Tuutomat processor's parameters
std::vector<float> programValues (int index, const juce::AudioProcessor& processor);

// The name in ASCII letters, digits and hyphens ("Nasser Lappen" gives "nasser-lappen"), for
// file names and URIs
juce::String presetSlug (const Preset& preset);
} // namespace bank
