#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace render
{
// A file written completely or not at all. The data goes into a new temporary file beside the
// target, created exclusively under an unguessable name; commit() moves it over the target, and
// anything else (a failure, the object going away, SIGINT, SIGTERM, SIGHUP or SIGPIPE on any
// thread) removes it. The file size limit (SIGXFSZ, which is ignored) shows as a failed write.
//
// Only regular files are written: a link is followed to the file it names, as the kernel follows
// it (in a sticky folder that everyone may write to, only the user's own links and the folder
// owner's), a replaced file keeps its mode, and devices, FIFOs, sockets and folders are refused.
//
// On Windows the same holds in the system's own terms: Ctrl+C, Ctrl+Break and closing the console
// remove the temporary files, a symbolic link is followed while any other reparse point at the
// target is refused, devices are refused, and MoveFileExW puts the file in place. A replaced
// file's attributes are not carried over.
class OutputFile
{
public:
    // How many can be under way at once
    static constexpr int maxFilesAtOnce = 1024;

    // Whether the system refuses the file's name or its path as too long
    static bool isNameTooLong (const juce::File& file);

    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    // Checks the target and creates the temporary file. An existing target is replaced only when
    // mayReplace is set, and never when it is one of the inputs (the same file under any name).
    juce::Result create (bool mayReplace, const juce::Array<juce::File>& inputs = {});

    // A stream over the temporary file, from its start; the OutputFile must outlive it
    std::unique_ptr<juce::OutputStream> createStream();

    // The size of the temporary file so far
    juce::int64 getSize() const;

    // Whether everything written so far reached the file; the error names the reason
    juce::Result getWriteStatus() const;

    // Writes the data to disk and puts the file in the target's place
    juce::Result commit();

    // Makes the commit provisional: the committed file is still removed on the signals or when the
    // object goes away, until it is kept. A file and the one that belongs to it so appear together
    // or not at all: commit the first provisionally, then the second with commitAndKeep.
    void commitProvisionally() { provisional = true; }

    // Commits this file and keeps the provisional one at once, as far as the signals can tell
    juce::Result commitAndKeep (OutputFile& provisionalFile);

    // The file the data goes to once committed: the target, or the file a link at it names
    const juce::File& getDestination() const { return destination; }

private:
    class Stream;

    bool writeAt (juce::int64 position, const void* data, size_t numBytes);
    juce::Result fail (const juce::String& reason) const;
    juce::Result failWithErrno() const;
    juce::Result refuseExisting() const;
    juce::Result checkDestination (bool mayReplace, const juce::Array<juce::File>& inputs);
    juce::Result createTemporary();
    juce::Result writeToDisk();
    void keep();
    // Within one critical section with the move, keeps the provisional file given
    juce::Result moveIntoPlace (OutputFile* provisionalToKeep = nullptr);
    void removeTemporary();

    const juce::File target;
    juce::File destination;
    bool mayReplace = false;
    mode_t replacedMode = 0;
    bool replacing = false;
    bool provisional = false;
    int folder = -1;
    int descriptor = -1;
    int slot = -1;
    int writeError = 0;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
} // namespace render
