// What writing an output file is on every system; OutputFilePosix.cpp and OutputFileWindows.cpp
// hold the rest, each in its own system's terms.
#include <tools/render/OutputFile.h>

namespace render
{
// Writes at its own position, so that several streams over one file do not disturb each other
class OutputFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (OutputFile& fileToWrite) : file (fileToWrite) {}

    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition < 0)
            return false;

        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        if (! file.writeAt (position, data, numBytes))
            return false;

        position += (juce::int64) numBytes;
        return true;
    }

private:
    OutputFile& file;
    juce::int64 position = 0;
};

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    return std::make_unique<Stream> (*this);
}

OutputFile::OutputFile (const juce::File& targetFile) : target (targetFile), destination (targetFile) {}

juce::Result OutputFile::create (bool mayReplaceFile, const juce::Array<juce::File>& inputs)
{
    jassert (slot < 0); // once only

    if (const auto result = checkDestination (mayReplaceFile, inputs); result.failed())
        return result;

    return createTemporary();
}

juce::Result OutputFile::commit()
{
    if (const auto result = writeToDisk(); result.failed())
        return result;

    return moveIntoPlace();
}

juce::Result OutputFile::commitAndKeep (OutputFile& provisionalFile)
{
    if (const auto result = writeToDisk(); result.failed())
        return result;

    return moveIntoPlace (&provisionalFile);
}

juce::Result OutputFile::fail (const juce::String& reason) const
{
    return juce::Result::fail ("cannot write " + target.getFullPathName().quoted ('\'') + ": " + reason);
}

juce::Result OutputFile::refuseExisting() const
{
    return juce::Result::fail (target.getFullPathName().quoted ('\'') + " exists; use --force to overwrite it");
}
} // namespace render
