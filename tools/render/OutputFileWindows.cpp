#include <tools/render/OutputFile.h>
#include <tools/render/OutputFileTable.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include <windows.h>
#include <bcrypt.h>

namespace render
{
namespace
{
    // The files being written, kept where the console's handler can reach them: it removes those
    // still to be removed (created) through their handles, opened with the right to delete. The
    // handle of a file stays open until the file is done with.
    using namespace outputFileTable;

    struct Temporary
    {
        std::atomic<int> state { unused };
        HANDLE handle = INVALID_HANDLE_VALUE;
        std::wstring path;
    };

    static_assert (std::atomic<int>::is_always_lock_free);

    std::array<Temporary, OutputFile::maxFilesAtOnce> temporaries;

    void removeOnClose (HANDLE handle)
    {
        FILE_DISPOSITION_INFO disposition { TRUE };
        SetFileInformationByHandle (handle, FileDispositionInfo, &disposition, sizeof (disposition));
        CloseHandle (handle);
    }

    // The first event removes the files and ends the process at once, with the status the
    // system's own handler gives (as a signal ends it on Linux: no other thread runs on); any
    // other waits for that
    BOOL WINAPI removeTemporariesAndEnd (DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
            return FALSE;

        if (ending.exchange (true))
            Sleep (INFINITE);

        while (criticalSections.load() > 0)
            Sleep (0);

        for (auto& temporary : temporaries)
            if (temporary.state.load() == created)
                removeOnClose (temporary.handle);

        TerminateProcess (GetCurrentProcess(), (UINT) STATUS_CONTROL_C_EXIT);
        return TRUE;
    }

    void removeTemporariesOnConsoleEvents()
    {
        static std::once_flag installed;
        std::call_once (installed, [] { SetConsoleCtrlHandler (removeTemporariesAndEnd, TRUE); });
    }

    // The handler runs on a thread of its own, which no section holds up: a section is the count alone
    using CriticalSection = Section;

    // About 82 random bits in letters and digits
    std::wstring randomName()
    {
        static constexpr wchar_t alphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
        std::array<unsigned char, 16> bytes {};

        if (BCryptGenRandom (nullptr, bytes.data(), (ULONG) bytes.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
            juce::Random::getSystemRandom().fillBitsRandomly (bytes.data(), bytes.size());

        std::wstring name;

        for (const auto byte : bytes)
            name += alphabet[byte % (std::size (alphabet) - 1)];

        return name;
    }

    juce::String describeError (DWORD error)
    {
        wchar_t* text = nullptr;
        const auto length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                            nullptr, error, MAKELANGID (LANG_ENGLISH, SUBLANG_DEFAULT), (LPWSTR) &text, 0, nullptr);
        auto description = length > 0 ? juce::String (text, length).trim().trimCharactersAtEnd (".")
                                      : "error " + juce::String ((juce::int64) error);
        LocalFree (text);
        return description;
    }

    std::wstring wide (const juce::File& file) { return file.getFullPathName().toWideCharPointer(); }

    // A path the system gave back in its long form (\\?\C:\..., \\?\UNC\server\...) as users write it
    juce::File plainFile (std::wstring path)
    {
        if (path.rfind (L"\\\\?\\UNC\\", 0) == 0)
            path = L"\\\\" + path.substr (8);
        else if (path.rfind (L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':')
            path = path.substr (4);

        return juce::File (juce::String (path.c_str()));
    }

    // The final path of what a handle names, every link and junction resolved
    std::optional<juce::File> finalPathOf (HANDLE handle)
    {
        std::wstring path (MAX_PATH, L'\0');

        for (;;)
        {
            const auto length = GetFinalPathNameByHandleW (handle, path.data(), (DWORD) path.size(), FILE_NAME_NORMALIZED);

            if (length == 0)
                return std::nullopt;

            if (length < path.size())
                return plainFile (path.substr (0, length));

            path.resize (length + 1);
        }
    }

    struct Handle
    {
        explicit Handle (HANDLE h) : handle (h) {}
        ~Handle() { if (isValid()) CloseHandle (handle); }
        bool isValid() const { return handle != INVALID_HANDLE_VALUE; }

        HANDLE handle;
        JUCE_DECLARE_NON_COPYABLE (Handle)
    };

    // Opens what a path names for reading its attributes alone, a reparse point itself or what it leads to
    HANDLE openAttributes (const std::wstring& path, bool followReparsePoint)
    {
        return CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followReparsePoint ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    }
} // namespace

bool OutputFile::writeAt (juce::int64 position, const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        OVERLAPPED at {};
        at.Offset = (DWORD) position;
        at.OffsetHigh = (DWORD) (position >> 32);
        DWORD written = 0;

        if (! WriteFile (temporaries[(size_t) slot].handle, bytes, (DWORD) std::min<size_t> (numBytes, 1 << 30), &written, &at) || written == 0)
        {
            if (writeError == 0)
                writeError = (int) GetLastError();

            return false;
        }

        bytes += written;
        numBytes -= written;
        position += written;
    }

    return true;
}

// A name of at most 255 UTF-16 units, in a path that the long form takes
bool OutputFile::isNameTooLong (const juce::File& file)
{
    return wcslen (file.getFileName().toWideCharPointer()) > 255 || wcslen (file.getFullPathName().toWideCharPointer()) >= 32000;
}

OutputFile::~OutputFile()
{
    removeTemporary();
}

juce::int64 OutputFile::getSize() const
{
    LARGE_INTEGER size {};
    return slot >= 0 && GetFileSizeEx (temporaries[(size_t) slot].handle, &size) ? (juce::int64) size.QuadPart : 0;
}

juce::Result OutputFile::getWriteStatus() const
{
    return writeError == 0 ? juce::Result::ok() : fail (describeError ((DWORD) writeError));
}

juce::Result OutputFile::writeToDisk()
{
    if (writeError != 0)
        return getWriteStatus();

    return FlushFileBuffers (temporaries[(size_t) slot].handle) ? juce::Result::ok() : failWithErrno();
}

// The system's last error (Windows keeps no errno for its own calls)
juce::Result OutputFile::failWithErrno() const
{
    return fail (describeError (GetLastError()));
}

juce::Result OutputFile::checkDestination (bool mayReplaceFile, const juce::Array<juce::File>& inputs)
{
    mayReplace = mayReplaceFile;

    // The folder as the system resolves it, its links and junctions followed
    const Handle folderHandle (openAttributes (wide (target.getParentDirectory()), true));

    if (! folderHandle.isValid())
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? fail ("its folder does not exist") : failWithErrno();

    const auto realFolder = finalPathOf (folderHandle.handle);

    if (! realFolder)
        return failWithErrno();

    destination = realFolder->getChildFile (target.getFileName());
    const Handle found (openAttributes (wide (destination), false));

    if (! found.isValid())
        return GetLastError() == ERROR_FILE_NOT_FOUND ? juce::Result::ok() : failWithErrno();

    if (GetFileType (found.handle) != FILE_TYPE_DISK)
        return fail ("it is a device; only regular files are written");

    FILE_ATTRIBUTE_TAG_INFO tag {};

    if (! GetFileInformationByHandleEx (found.handle, FileAttributeTagInfo, &tag, sizeof (tag)))
        return failWithErrno();

    auto attributes = tag.FileAttributes;

    // A symbolic link is followed to the file it names; a junction, a mount point or any other
    // reparse point at the target is no file to write
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        if (tag.ReparseTag != IO_REPARSE_TAG_SYMLINK)
            return fail ("it is a reparse point that is not a symbolic link; it is not followed");

        const Handle linked (openAttributes (wide (destination), true));

        if (! linked.isValid())
            return GetLastError() == ERROR_FILE_NOT_FOUND ? fail ("it is a link to a file that does not exist") : failWithErrno();

        const auto final = finalPathOf (linked.handle);
        FILE_BASIC_INFO basic {};

        if (! final || ! GetFileInformationByHandleEx (linked.handle, FileBasicInfo, &basic, sizeof (basic)))
            return failWithErrno();

        destination = *final;
        attributes = basic.FileAttributes;
    }

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail ("it is a directory");

    BY_HANDLE_FILE_INFORMATION info {};
    const Handle existing (openAttributes (wide (destination), true));

    if (! existing.isValid() || ! GetFileInformationByHandle (existing.handle, &info))
        return failWithErrno();

    for (const auto& input : inputs)
    {
        const Handle inputHandle (openAttributes (wide (input), true));
        BY_HANDLE_FILE_INFORMATION inputInfo {};

        if (inputHandle.isValid() && GetFileInformationByHandle (inputHandle.handle, &inputInfo)
            && inputInfo.dwVolumeSerialNumber == info.dwVolumeSerialNumber
            && inputInfo.nFileIndexHigh == info.nFileIndexHigh && inputInfo.nFileIndexLow == info.nFileIndexLow)
            return fail ("it is the input file " + input.getFullPathName().quoted ('\''));
    }

    if (! mayReplace)
        return refuseExisting();

    replacing = true;
    return juce::Result::ok();
}

juce::Result OutputFile::createTemporary()
{
    removeTemporariesOnConsoleEvents();
    slot = claim (temporaries);

    if (slot < 0)
        return fail ("too many files are being written at once");

    auto& temporary = temporaries[(size_t) slot];
    const auto prefix = wide (destination.getParentDirectory().getChildFile (
        "." + destination.getFileName().substring (0, 200) + "."));

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary.path = prefix + randomName() + L".tmp";
        const CriticalSection section;

        if (! section.isAllowed())
            return fail ("the renderer is being ended");

        // CREATE_NEW makes the file exclusively and follows no link at its name
        temporary.handle = CreateFileW (temporary.path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);

        if (temporary.handle != INVALID_HANDLE_VALUE)
        {
            temporary.state = created;
            return juce::Result::ok();
        }

        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return failWithErrno();
    }

    return fail ("a temporary file of that name exists each time");
}

// MoveFileExW moves the file by its name while its handle stays open, which the file's sharing
// allows; the handle then names the file in its new place. Without --force a file that appeared in
// the meantime stays: the move then fails.
juce::Result OutputFile::moveIntoPlace (OutputFile* provisionalToKeep)
{
    const CriticalSection section;

    if (! section.isAllowed())
        return fail ("the renderer is being ended");

    const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? (DWORD) MOVEFILE_REPLACE_EXISTING : 0);

    if (! MoveFileExW (temporaries[(size_t) slot].path.c_str(), wide (destination).c_str(), flags))
        return GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS ? refuseExisting() : failWithErrno();

    // A provisional file goes on being removed; any other is done with
    if (! provisional)
    {
        temporaries[(size_t) slot].state = claimed;
        removeTemporary();
    }

    if (provisionalToKeep != nullptr)
        provisionalToKeep->keep();

    return juce::Result::ok();
}

void OutputFile::keep()
{
    jassert (provisional);

    if (slot >= 0)
        temporaries[(size_t) slot].state = claimed;

    removeTemporary();
}

void OutputFile::removeTemporary()
{
    const CriticalSection section;

    // Once the renderer is being ended the console's handler removes the file, and the handle
    // must stay valid for it
    if (slot < 0 || ! section.isAllowed())
        return;

    auto& temporary = temporaries[(size_t) slot];

    if (temporary.state == created)
        removeOnClose (temporary.handle);
    else if (temporary.handle != INVALID_HANDLE_VALUE)
        CloseHandle (temporary.handle);

    temporary.handle = INVALID_HANDLE_VALUE;
    temporary.state = unused;
    slot = -1;
}
} // namespace render
