#pragma once

#include <tools/render/Progress.h>
#include <tools/render/RenderOptions.h>
#include <tools/render/Score.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// Without --tail, rendering goes on after the last event until the output has stayed below
// silenceLevel (-100 dBFS, under 16-bit resolution) for silenceSeconds, at most maxTailSeconds.
constexpr float silenceLevel = 1.0e-5f;
constexpr double silenceSeconds = 0.5;
constexpr double maxTailSeconds = 30.0;

// Plays the score through the processor block by block, as a host bouncing offline would, and
// writes every output channel into the writer.
juce::Result renderScore (juce::AudioProcessor& processor,
                          const Score& score,
                          const RenderOptions& options,
                          juce::AudioFormatWriter& writer,
                          Progress& progress);
} // namespace render
