// The WAV files the renderer writes hold JUCE's samples under a header every reader takes.

#include <processor/TuutomatProcessor.h>
#include <tools/render/Renderer.h>
#include <tools/render/WavFile.h>

#include "RenderTool.h"

namespace
{
using namespace rendertest;

// Renders the song through the processor into a writer
void renderSong (const juce::File& midi, int bits, juce::AudioFormatWriter& writer)
{
    render::Score score;
    ASSERT_TRUE (render::loadScore (midi, score).wasOk());

    render::RenderOptions options;
    options.bitsPerSample = bits;
    options.tailSeconds = 0.5;

    TuutomatProcessor processor;
    // The false keeps the progress display silent.
    render::Progress progress (false);
    ASSERT_TRUE (render::renderScore (processor, score, options, writer, progress).wasOk());
}

TEST_F (RenderTool, EveryBitsSettingWritesJucesSamplesUnderAHeaderSoxTakes)
{
    // The offset of the first sample in the 32-bit file: the data chunk's name is at 96, followed
    // by four bytes of name and four of size.
    constexpr size_t headerSize = 104;

    for (const auto bits : { 16, 24, 32 })
    {
        const auto plain = file ("plain-" + juce::String (bits) + ".wav");
        const auto written = file ("written-" + juce::String (bits) + ".wav");

        {
            // The inner block ends the writer before the file is read back, since JUCE completes
            // the header's sizes only when the writer is destroyed.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (plain.createOutputStream().release(), rate, 2, bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            renderSong (file ("song.mid"), bits, *writer);
        }

        {
            // The same song goes through the renderer's own output path. finishWav takes the
            // writer over, so nothing can be written after it.
            render::OutputFile output (written);
            ASSERT_TRUE (output.create (false).wasOk());
            auto writer = render::createWavWriter (output, rate, 2, bits);
            ASSERT_NE (writer, nullptr);
            renderSong (file ("song.mid"), bits, *writer);
            ASSERT_TRUE (render::finishWav (std::move (writer), output).wasOk());
        }

        juce::MemoryBlock plainBytes, writtenBytes;
        ASSERT_TRUE (plain.loadFileAsData (plainBytes));
        ASSERT_TRUE (written.loadFileAsData (writtenBytes));
        ASSERT_EQ (plainBytes.getSize(), writtenBytes.getSize()) << bits;
        ASSERT_GT (plainBytes.getSize(), headerSize);

        // The samples are where JUCE put them; only a floating-point header is mended
        const auto from = bits == 32 ? headerSize : 0;
        // At 16 and 24 bits the comparison starts at 0 and covers the whole file, header included.
        // At 32 bits it starts at byte 104, where the samples begin.
        EXPECT_EQ (std::memcmp (plainBytes.begin() + from, writtenBytes.begin() + from, writtenBytes.getSize() - from), 0) << bits;
        EXPECT_TRUE (sameSamples (read (plain), read (written))) << bits;

        // The first call reads only the header; the second decodes all samples and discards them,
        // which would also reveal a wrong data size.
        for (const auto& arguments : { juce::StringArray { "--i", written.getFullPathName() },
                                       juce::StringArray { written.getFullPathName(), "-n", "stat" } })
        {
            const auto sox = run (arguments, "sox");
            EXPECT_EQ (sox.exitCode, 0) << bits << ": " << sox.err;
            // Sox can complain about a header and still exit with 0, so its messages are searched
            // too.
            EXPECT_FALSE (sox.err.containsIgnoreCase ("warn")) << bits << ": " << sox.err;
        }
    }

    // A floating-point header as the format asks: an 18-byte fmt chunk and the frame count in fact
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("written-32.wav").loadFileAsData (bytes));
    const auto* header = static_cast<const char*> (bytes.getData());
    // A frame is two channels of four bytes. A file of 8104 bytes, for example, holds 8000 bytes
    // of samples and so 1000 frames.
    const auto numFrames = (juce::uint32) (bytes.getSize() - headerSize) / 8;

    // The first 12 bytes are the RIFF name, its size and the WAVE name. The fmt body starts at 20
    // and is 18 bytes long, which puts the next chunk at 38.
    EXPECT_EQ (juce::String (header + 12, 4), "fmt ");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (header + 16), 18u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (header + 20), 3); // IEEE float
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (header + 36), 0); // cbSize
    EXPECT_EQ (juce::String (header + 38, 4), "fact");
    // The chunk's name at 38 and its size at 42 take four bytes each, so the count follows at 46.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (header + 46), numFrames);
    EXPECT_EQ (juce::String (header + 96, 4), "data");
}
} // namespace
