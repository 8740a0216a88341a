#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace render
{
// JUCE's FLAC and Ogg Vorbis formats, which the plug-ins' shared code leaves out (Codecs.cpp)
std::unique_ptr<juce::AudioFormat> createFlacFormat();
std::unique_ptr<juce::AudioFormat> createOggVorbisFormat();
} // namespace render
