#include <tools/render/WavFile.h>

namespace render
{
namespace
{
    // JUCE's writer lays a file out as RIFF (12 bytes), JUNK (60, room for an RF64 header), fmt
    // (24) and data. For floating-point samples its fmt chunk lacks the size of the format's
    // extension (cbSize, 0 here), and the fact chunk that non-PCM formats need is missing: both
    // take their room from the JUNK chunk, so the samples stay where they are.
    constexpr juce::int64 junkStart = 12;
    constexpr juce::int64 headerSize = 104;

    void writeFloatFormat (juce::OutputStream& stream, int numChannels, double sampleRate, juce::int64 numFrames)
    {
        juce::MemoryOutputStream header;

        const auto chunk = [&header] (const char* name, int size)
        {
            header.writeInt ((int) juce::ByteOrder::littleEndianInt (name));
            header.writeInt (size);
        };

        const auto bytesPerFrame = numChannels * 4;

        chunk ("fmt ", 18);
        header.writeShort (3); // WAVE_FORMAT_IEEE_FLOAT
        header.writeShort ((short) numChannels);
        header.writeInt ((int) sampleRate);
        header.writeInt ((int) sampleRate * bytesPerFrame);
        header.writeShort ((short) bytesPerFrame);
        header.writeShort (32);
        header.writeShort (0);
        chunk ("fact", 4);
        header.writeInt ((int) (juce::uint32) numFrames);
        chunk ("JUNK", 38);
        header.writeRepeatedByte (0, 38);
        jassert ((juce::int64) header.getDataSize() == headerSize - 8 - junkStart);

        stream.setPosition (junkStart);
        stream.write (header.getData(), header.getDataSize());
    }
} // namespace

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (OutputFile& file,
                                                          double sampleRate,
                                                          int numChannels,
                                                          int bitsPerSample)
{
    auto stream = file.createStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    if (writer != nullptr)
        stream.release(); // now owned by the writer

    return writer;
}

juce::Result finishWav (std::unique_ptr<juce::AudioFormatWriter> writer, OutputFile& file)
{
    const auto numChannels = writer->getNumChannels();
    const auto sampleRate = writer->getSampleRate();
    const auto isFloat = writer->isFloatingPoint();
    writer.reset(); // writes the header

    // A file of 4 GiB of samples or more has an RF64 header, whose format chunk is complete.
    // A failure to write shows in the file's write status, which commit() reports.
    if (const auto dataSize = file.getSize() - headerSize; isFloat && dataSize < ((juce::int64) 1 << 32))
        writeFloatFormat (*file.createStream(), (int) numChannels, sampleRate, dataSize / (numChannels * 4));

    return file.commit();
}
} // namespace render
