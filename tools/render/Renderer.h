#pragma once

#include <tools/render/OutputFile.h>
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

// The most --max-seconds allows: at the highest rate its samples still count in 64 bits with room
// to spare
constexpr double maxRenderSeconds = 1.0e9;

// The most samples a channel holds for --trim and --normalize: 23 minutes at 48 kHz, 512 MB in stereo
constexpr juce::int64 maxHeldSamples = (juce::int64) 1 << 26;

// Plays the score through the processor block by block, as a host bouncing offline would, and
// writes every output channel into the writer. A render longer than options.maxSeconds (the
// score and the tail, at most) is refused before it starts.
juce::Result renderScore (juce::AudioProcessor& processor,
                          const Score& score,
                          const RenderOptions& options,
                          juce::AudioFormatWriter& writer,
                          Progress& progress);

// Renders the score into the output file in options.format and commits the file
juce::Result renderAudioFile (juce::AudioProcessor& processor,
                            const Score& score,
                            const RenderOptions& options,
                            OutputFile& output,
                            Progress& progress);
} // namespace render
