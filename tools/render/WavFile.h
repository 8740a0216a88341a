#pragma once

#include <tools/render/OutputFile.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace render
{
// A WAV writer into the output file: 16 or 24-bit integer or 32-bit floating-point samples.
// Gives nothing when the format cannot be written.
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (OutputFile& file,
                                                          double sampleRate,
                                                          int numChannels,
                                                          int bitsPerSample);

// Completes the file's header and commits the file
juce::Result finishWav (std::unique_ptr<juce::AudioFormatWriter> writer, OutputFile& file);
} // namespace render
