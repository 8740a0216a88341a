#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace render
{
// A parameter's plain value
using Setting = std::pair<juce::String, float>;

// The settings of variation `index` (from 1) of `seed`: a value for every parameter but "gain"
// and those in `pinned`, drawn from ranges that sound like the instrument. The draws come from
// a fixed generator in a fixed order, one per parameter whether pinned or not, so a variation is
// the same on every machine, whatever else is rendered and whatever is pinned beside it.
std::vector<Setting> drawVariation (std::uint64_t seed, int index, const juce::StringArray& pinned);

// The ranges, for --help
juce::String variationRangesText();
} // namespace render
