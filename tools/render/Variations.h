#pragma once

#include <processor/TuutomatProcessor.h>
#include <tools/render/RenderOptions.h>
#include <tools/render/Score.h>

#include <functional>

namespace render
{
// Sets a processor up as the command line asks (preset, state file, --set), before any
// variation is drawn
using SetUp = std::function<juce::Result (TuutomatProcessor&)>;

// What the processor, set up as asked, plays: the MIDI file, or the one note held for --hold,
// by default for its "length" setting (an endless note for 8 s)
juce::Result scoreFor (const TuutomatProcessor& processor, const RenderOptions& options, Score& score);

// Renders the --vary variations into the files the --out pattern names, each with its state
// file unless --no-state-files. No file is written when one of them exists and --force is not
// given. The settings pinned by --set are not varied.
// With --first and --count, variations first to first + count - 1 alone: the same files as one
// run of them all.
juce::Result renderVariations (const RenderOptions& options, const juce::Array<juce::File>& inputs, const SetUp& setUp);

// Renders every factory preset, with what --set gives, into the file the --out pattern names
// with the preset's name in ASCII (%s); no state files, as the presets are installed ones
juce::Result renderAllPresets (const RenderOptions& options, const juce::Array<juce::File>& inputs, const SetUp& setUp);
} // namespace render
