#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <utility>
#include <vector>

// Sounds drawn at random, the same on every machine: the renderer's variations and the editor's
// dice share them.
namespace tuut
{
// A parameter and a value for it
using Setting = std::pair<juce::String, float>;

// The settings of variation `index` of `seed`: a plain value for every parameter but "gain" and
// those in `pinned`, drawn from ranges that sound like the instrument. The draws come from a
// fixed generator in a fixed order, one per parameter whether pinned or not, so a variation is
// the same on every machine, whatever else is rendered and whatever is pinned beside it.
std::vector<Setting> drawVariation (std::uint64_t seed, int index, const juce::StringArray& pinned);

// Variation `index` of `seed` around a sound: `centre` holds normalised values (0 to 1) and each
// but "gain" and those in `pinned` moves by up to `spread` (0 to 1) of its range either way, kept
// within the range. The result is normalised too. Spread 0 gives the sound itself.
std::vector<Setting> drawAround (const std::vector<Setting>& centre,
                                 double spread,
                                 std::uint64_t seed,
                                 int index,
                                 const juce::StringArray& pinned);

// Every parameter of the processor with its normalised value, in the processor's order: the
// centre for drawAround
std::vector<Setting> normalisedSettings (const juce::AudioProcessor& processor);

// The ranges of drawVariation, for --help
juce::String variationRangesText();
} // namespace tuut
