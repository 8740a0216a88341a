/*
 * Writes rendered samples as WAV, FLAC or Ogg Vorbis and commits the result to its output file. A
 * writer is made by create, fed by write and completed by one call to finish, after which it has
 * no encoder left. WAV and FLAC go to the output file as they are encoded. Ogg pages are gathered
 * in memory first, because finish replaces the serial number and checksum in their headers before
 * they reach the file.
 */
#include <tools/render/AudioFile.h>
#include <tools/render/Codecs.h>
#include <tools/render/WavFile.h>

#include <array>
#include <cstring>

namespace render
{
namespace
{
    std::unique_ptr<juce::AudioFormatWriter> writerFor (juce::AudioFormat& format,
                                                        std::unique_ptr<juce::OutputStream> stream,
                                                        const AudioFileSettings& settings,
                                                        int qualityIndex)
    {
        // createWriterFor takes a raw pointer and owns the stream only if it succeeds. On failure
        // the unique_ptr still holds the stream and deletes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream.get(), settings.sampleRate, (unsigned int) settings.numChannels, settings.bitsPerSample, {}, qualityIndex));

        if (writer != nullptr)
            stream.release(); // now owned by the writer

        return writer;
    }

    // Lowest byte first, whatever the machine's own order: 0x54757574 becomes 74 75 75 54.
    void putLittleEndian (juce::uint8* bytes, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[i] = (juce::uint8) (value >> (8 * i));
    }

    // Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, most significant bit first, from 0
    juce::uint32 oggChecksum (const juce::uint8* data, size_t size)
    {
        // Built once, on the first call; the language makes this initialisation safe when several
        // threads render at once.
        static const auto table = []
        {
            std::array<juce::uint32, 256> entries {};

            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto r = i << 24;

                // Entry i is the checksum of the single byte i. For i = 1, seven shifts bring the
                // bit to the top and the eighth pushes it out, leaving 0x04c11db7.
                for (int bit = 0; bit < 8; ++bit)
                    r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

                entries[i] = r;
            }

            return entries;
        }();

        juce::uint32 crc = 0;

        for (size_t i = 0; i < size; ++i)
            crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];

        return crc;
    }

    // JUCE's Ogg writer gives its stream a random serial number; a fixed one makes the same
    // samples give the same file. Each page carries the number and a checksum over itself.
    void numberOggPages (juce::MemoryBlock& pages)
    {
        constexpr size_t headerSize = 27, serialAt = 14, checksumAt = 22, segmentsAt = 26;
        auto* bytes = static_cast<juce::uint8*> (pages.getData());
        const auto size = pages.getSize();

        for (size_t page = 0; page + headerSize <= size;)
        {
            // The loop condition guarantees a full fixed header, so this byte can be read.
            const auto segments = (size_t) bytes[page + segmentsAt];

            // The segment table must lie inside the data before the loop below reads it. At
            // anything that is not a complete page the walk stops and leaves the rest unchanged.
            if (std::memcmp (bytes + page, "OggS", 4) != 0 || page + headerSize + segments > size)
                break;

            auto pageSize = headerSize + segments;

            // Each table entry is the length of one segment. Two segments of 255 and 10 bytes give
            // a page of 27 + 2 + 265 = 294 bytes.
            for (size_t i = 0; i < segments; ++i)
                pageSize += bytes[page + headerSize + i];

            if (page + pageSize > size)
                break;

            putLittleEndian (bytes + page + serialAt, 0x54757574); // "Tuut"
            // The checksum is defined over the page with this field at zero, and it covers the
            // serial number, so that is written first.
            putLittleEndian (bytes + page + checksumAt, 0);
            putLittleEndian (bytes + page + checksumAt, oggChecksum (bytes + page, pageSize));
            page += pageSize;
        }
    }
} // namespace

std::optional<AudioFileFormat> audioFileFormatNamed (const juce::String& name)
{
    // File extensions arrive with their point, names typed by a user perhaps without: ".FLAC" and
    // "flac" both match.
    const auto extension = name.trimCharactersAtStart (".").toLowerCase();

    if (extension == "wav")
        return AudioFileFormat::wav;

    if (extension == "flac")
        return AudioFileFormat::flac;

    if (extension == "ogg")
        return AudioFileFormat::ogg;

    return std::nullopt;
}

std::optional<AudioFileFormat> audioFileFormatOf (const juce::File& file)
{
    // Only a missing extension means WAV. An unknown one, as in "take.xyz", gives nullopt.
    return file.getFileExtension().isEmpty() ? AudioFileFormat::wav : audioFileFormatNamed (file.getFileExtension());
}

const char* describe (AudioFileFormat format)
{
    switch (format)
    {
        case AudioFileFormat::flac: return "FLAC";
        case AudioFileFormat::ogg: return "Ogg Vorbis";
        case AudioFileFormat::wav: break;
    }

    return "WAV";
}

// Keeps a reference to the output file, which must therefore outlive this object.
AudioFileWriter::AudioFileWriter (OutputFile& fileToWrite, AudioFileFormat fileFormat) : file (fileToWrite), format (fileFormat) {}

std::unique_ptr<AudioFileWriter> AudioFileWriter::create (OutputFile& file, const AudioFileSettings& settings)
{
    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<AudioFileWriter> result (new AudioFileWriter (file, settings.format));
    auto& writer = result->writer;

    switch (settings.format)
    {
        case AudioFileFormat::wav:
            writer = createWavWriter (file, settings.sampleRate, settings.numChannels, settings.bitsPerSample);
            break;
        case AudioFileFormat::flac:
            writer = writerFor (*createFlacFormat(), file.createStream(), settings, 5); // libFLAC's default compression
            break;
        case AudioFileFormat::ogg:
            // The stream writes into the member `encoded`, which stays at its address because the
            // object lives on the heap and cannot be copied. It is declared before `writer`, so it
            // also outlives the encoder.
            writer = writerFor (*createOggVorbisFormat(), std::make_unique<juce::MemoryOutputStream> (result->encoded, false),
                                settings, settings.oggQuality);
            break;
    }

    // Without an encoder the half-made object is destroyed here, so write and finish can rely on
    // `writer`.
    return writer != nullptr ? std::move (result) : nullptr;
}

bool AudioFileWriter::write (const juce::AudioBuffer<float>& samples, int numSamples)
{
    return writer->writeFromAudioSampleBuffer (samples, 0, numSamples);
}

juce::Result AudioFileWriter::finish()
{
    if (format == AudioFileFormat::wav)
        return finishWav (std::move (writer), file);

    writer.reset(); // writes the last pages, or FLAC's stream information at the start

    // The pages are complete only now that the encoder and its memory stream are gone; numbering
    // them earlier would miss the last ones.
    if (format == AudioFileFormat::ogg)
    {
        numberOggPages (encoded);
        // The temporary stream is destroyed at the end of this statement, before the commit.
        file.createStream()->write (encoded.getData(), encoded.getSize());
    }

    return file.commit();
}
} // namespace render
