#pragma once

#include <tools/render/OutputFile.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace render
{
enum class AudioFileFormat
{
    wav,
    flac,
    ogg
};

// "wav", "flac" or "ogg", in any letter case, with or without the leading point
std::optional<AudioFileFormat> audioFileFormatNamed (const juce::String& name);

// The format a file's extension names; WAV for a file without one
std::optional<AudioFileFormat> audioFileFormatOf (const juce::File& file);

const char* describe (AudioFileFormat format);

// How a file is written: bitsPerSample is 16, 24 or 32 (floating point, WAV only) and unused by
// Ogg Vorbis; oggQuality is Vorbis's quality scale, 0 to 10.
struct AudioFileSettings
{
    AudioFileFormat format = AudioFileFormat::wav;
    double sampleRate = 48000.0;
    int numChannels = 2;
    int bitsPerSample = 24;
    int oggQuality = 5;
};

// Writes samples into an output file in one of the formats. The same samples give the same
// bytes on every run, in every format.
class AudioFileWriter
{
public:
    // Nothing when the format cannot take these settings
    static std::unique_ptr<AudioFileWriter> create (OutputFile& file, const AudioFileSettings& settings);

    bool write (const juce::AudioBuffer<float>& samples, int numSamples);

    // Completes the file and commits it
    juce::Result finish();

private:
    AudioFileWriter (OutputFile& file, AudioFileFormat format);

    OutputFile& file;
    const AudioFileFormat format;
    juce::MemoryBlock encoded; // Ogg Vorbis pages, numbered when finished
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (AudioFileWriter)
};
} // namespace render
