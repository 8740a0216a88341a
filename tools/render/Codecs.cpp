// JUCE's FLAC and Ogg Vorbis classes, for the renderer alone. The plug-ins' shared code leaves
// them out (JUCE_USE_FLAC=0, JUCE_USE_OGGVORBIS=0), so that no plug-in links a codec library.
// Debian's JUCE ships no codec sources: its juce_core.h sets JUCE_INCLUDE_FLAC_CODE and
// JUCE_INCLUDE_OGGVORBIS_CODE to 0, and the classes are built on the system's libFLAC and libvorbis.
// Nothing else of the module changes with these two flags, so this file and the shared code agree
// on every other class.

#undef JUCE_USE_FLAC
#undef JUCE_USE_OGGVORBIS
#define JUCE_USE_FLAC 1
#define JUCE_USE_OGGVORBIS 1
#define JUCE_INCLUDE_FLAC_CODE 0
#define JUCE_INCLUDE_OGGVORBIS_CODE 0

#include <tools/render/Codecs.h>

#include <juce_audio_formats/codecs/juce_FlacAudioFormat.cpp>
#include <juce_audio_formats/codecs/juce_OggVorbisAudioFormat.cpp>

namespace render
{
std::unique_ptr<juce::AudioFormat> createFlacFormat()
{
    return std::make_unique<juce::FlacAudioFormat>();
}

std::unique_ptr<juce::AudioFormat> createOggVorbisFormat()
{
    return std::make_unique<juce::OggVorbisAudioFormat>();
}
} // namespace render
