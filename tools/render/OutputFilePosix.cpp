#include <tools/render/OutputFile.h>
#include <tools/render/OutputFileTable.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render
{
namespace
{
    // The temporary files that exist, kept where a signal handler can reach them without
    // allocating or locking
    using namespace outputFileTable;

    struct Temporary
    {
        std::atomic<int> state { unused };
        int folder = -1;
        char name[NAME_MAX + 1] {};
    };

    static_assert (std::atomic<int>::is_always_lock_free);

    std::array<Temporary, OutputFile::maxFilesAtOnce> temporaries;

    // The signals that end the renderer: the user's, the terminal's and a closed pipe on stdout or
    // stderr. (SIGXFSZ is ignored, so that the file size limit shows as a failed write.)
    constexpr std::array<int, 4> endingSignals { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

    // The first signal, on whichever thread, removes the files; any other waits for it to end the
    // process with that first signal
    void removeTemporariesAndDie (int signalNumber)
    {
        if (ending.exchange (true))
            for (;;)
                pause();

        while (criticalSections.load() > 0) {}

        for (auto& temporary : temporaries)
            if (temporary.state.load() == created)
                unlinkat (temporary.folder, temporary.name, 0);

        // Delivered with the default action once the handler returns
        signal (signalNumber, SIG_DFL);
        raise (signalNumber);
    }

    void removeTemporariesOnSignals()
    {
        static std::once_flag installed;

        std::call_once (installed, []
        {
            signal (SIGXFSZ, SIG_IGN);

            for (const auto signalNumber : endingSignals)
            {
                struct sigaction action {};
                sigaction (signalNumber, nullptr, &action);

                if (action.sa_handler == SIG_IGN) // e.g. SIGHUP under nohup: the user wants it ignored
                    continue;

                action = {};
                action.sa_handler = removeTemporariesAndDie;
                sigemptyset (&action.sa_mask);

                for (const auto other : endingSignals)
                    sigaddset (&action.sa_mask, other);

                sigaction (signalNumber, &action, nullptr);
            }
        });
    }

    // A file and its record coming into being together: the ending signals are kept away from
    // this thread (whose handler would wait for it), and the handler elsewhere waits until the
    // section ends. None begins once a signal has come.
    class CriticalSection
    {
    public:
        CriticalSection()
        {
            sigset_t signals;
            sigemptyset (&signals);

            for (const auto signalNumber : endingSignals)
                sigaddset (&signals, signalNumber);

            pthread_sigmask (SIG_BLOCK, &signals, &previous);
            section.emplace();
        }

        ~CriticalSection()
        {
            section.reset();
            pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        }

        bool isAllowed() const { return section->isAllowed(); }

    private:
        sigset_t previous;
        std::optional<Section> section;
    };

    // About 82 random bits in letters and digits, which every file system takes in a name
    std::string randomName()
    {
        static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::array<unsigned char, 16> bytes {};

        for (size_t got = 0; got < bytes.size();)
        {
            const auto count = getrandom (bytes.data() + got, bytes.size() - got, 0);

            if (count > 0)
                got += (size_t) count;
            else if (errno != EINTR)
                juce::Random::getSystemRandom().fillBitsRandomly (bytes.data() + got, bytes.size() - got);
        }

        std::string name;

        for (const auto byte : bytes)
            name += alphabet[byte % (sizeof (alphabet) - 1)];

        return name;
    }

    const char* describeKind (mode_t mode)
    {
        if (S_ISCHR (mode))
            return "a character device";

        if (S_ISBLK (mode))
            return "a block device";

        if (S_ISFIFO (mode))
            return "a FIFO";

        if (S_ISSOCK (mode))
            return "a socket";

        return "not a regular file";
    }
} // namespace

bool OutputFile::writeAt (juce::int64 position, const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = pwrite (descriptor, bytes, numBytes, position);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            if (writeError == 0)
                writeError = written < 0 ? errno : EIO;

            return false;
        }

        bytes += written;
        numBytes -= (size_t) written;
        position += written;
    }

    return true;
}

bool OutputFile::isNameTooLong (const juce::File& file)
{
    return file.getFileName().getNumBytesAsUTF8() > NAME_MAX || file.getFullPathName().getNumBytesAsUTF8() >= PATH_MAX;
}

OutputFile::~OutputFile()
{
    removeTemporary();

    if (folder >= 0)
        close (folder);
}

juce::int64 OutputFile::getSize() const
{
    struct stat info {};
    return fstat (descriptor, &info) == 0 ? (juce::int64) info.st_size : 0;
}

juce::Result OutputFile::getWriteStatus() const
{
    return writeError == 0 ? juce::Result::ok() : fail (std::strerror (writeError));
}

juce::Result OutputFile::writeToDisk()
{
    if (writeError != 0)
        return getWriteStatus();

    const auto synced = fsync (descriptor) == 0;
    const auto closed = close (descriptor) == 0;
    descriptor = -1;

    return synced && closed ? juce::Result::ok() : failWithErrno();
}

juce::Result OutputFile::failWithErrno() const
{
    return fail (std::strerror (errno));
}

juce::Result OutputFile::checkDestination (bool mayReplaceFile, const juce::Array<juce::File>& inputs)
{
    mayReplace = mayReplaceFile;
    struct stat info {};

    // Links are followed as the kernel follows them: each name in the folder its path really
    // leads to, with ".." taken after the links before it, never by cutting the text
    auto path = target.getFullPathName().toStdString();

    for (int links = 0;; ++links)
    {
        const auto slash = path.rfind ('/');
        const auto name = path.substr (slash + 1);
        std::array<char, PATH_MAX> folderPath {};

        if (realpath (slash == 0 ? "/" : path.substr (0, slash).c_str(), folderPath.data()) == nullptr)
            return errno == ENOENT ? fail ("its folder does not exist") : failWithErrno();

        const std::string realFolder = folderPath.data();
        path = (realFolder == "/" ? "" : realFolder) + "/" + name;
        destination = juce::File (juce::String::fromUTF8 (path.c_str()));

        if (name == "." || name == "..")
            return fail ("it is a directory");

        if (lstat (path.c_str(), &info) != 0)
            return errno == ENOENT ? juce::Result::ok() : failWithErrno();

        if (! S_ISLNK (info.st_mode))
            break;

        // As fs.protected_symlinks has it: in a sticky folder that everyone may write to, a link is
        // followed only if it is the user's own or the folder owner's
        struct stat folderInfo {};

        if (stat (realFolder.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0
            && info.st_uid != geteuid() && info.st_uid != folderInfo.st_uid)
            return fail ("it is a link that another user made in a shared folder; it is not followed");

        std::array<char, PATH_MAX> link {};
        const auto length = readlink (path.c_str(), link.data(), link.size());

        if (length < 0)
            return failWithErrno();

        if (links == 40 || (size_t) length == link.size())
            return fail (std::strerror (ELOOP));

        const std::string linked (link.data(), (size_t) length);
        path = ! linked.empty() && linked.front() == '/' ? linked : realFolder + "/" + linked;
    }

    if (S_ISDIR (info.st_mode))
        return fail ("it is a directory");

    if (! S_ISREG (info.st_mode))
        return fail (juce::String ("it is ") + describeKind (info.st_mode) + "; only regular files are written");

    for (const auto& input : inputs)
    {
        struct stat inputInfo {};

        if (stat (input.getFullPathName().toRawUTF8(), &inputInfo) == 0 && inputInfo.st_dev == info.st_dev
            && inputInfo.st_ino == info.st_ino)
            return fail ("it is the input file " + input.getFullPathName().quoted ('\''));
    }

    if (! mayReplace)
        return refuseExisting();

    replacing = true;
    replacedMode = info.st_mode & 07777;
    return juce::Result::ok();
}

juce::Result OutputFile::createTemporary()
{
    removeTemporariesOnSignals();

    folder = open (destination.getParentDirectory().getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
        return failWithErrno();

    slot = claim (temporaries);

    if (slot < 0)
        return fail ("too many files are being written at once");

    auto& temporary = temporaries[(size_t) slot];
    temporary.folder = folder;

    // Hidden, and short enough for any name the target may have
    const auto prefix = "." + destination.getFileName().toStdString().substr (0, 200) + ".";

    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        std::snprintf (temporary.name, sizeof (temporary.name), "%s%s.tmp", prefix.c_str(), randomName().c_str());

        const CriticalSection section;

        if (! section.isAllowed())
            return fail ("the renderer is being ended");

        descriptor = openat (folder, temporary.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (descriptor >= 0)
            temporary.state = created;
        else if (errno != EEXIST)
            return failWithErrno();
    }

    if (descriptor < 0)
        return fail (std::strerror (EEXIST));

    if (replacing && fchmod (descriptor, replacedMode) != 0)
        return failWithErrno();

    return juce::Result::ok();
}

juce::Result OutputFile::moveIntoPlace (OutputFile* provisionalToKeep)
{
    auto& temporary = temporaries[(size_t) slot];
    const auto name = destination.getFileName().toStdString();
    const CriticalSection section;

    if (! section.isAllowed())
        return fail ("the renderer is being ended");

    // A provisional file goes on being removed under its new name; any other is done with
    const auto moved = [&]
    {
        if (provisional)
        {
            std::snprintf (temporary.name, sizeof (temporary.name), "%s", name.c_str());
        }
        else
        {
            temporary.state = claimed;
            removeTemporary();
        }

        if (provisionalToKeep != nullptr)
            provisionalToKeep->keep();

        return juce::Result::ok();
    };

    // Not over a file that appeared in the meantime, unless replacing was asked for
    if (! mayReplace)
    {
        if (renameat2 (folder, temporary.name, folder, name.c_str(), RENAME_NOREPLACE) == 0)
            return moved();

        if (errno == EEXIST)
            return refuseExisting();

        if (errno != EINVAL) // EINVAL: the file system cannot rename that way
            return failWithErrno();
    }

    struct stat info {};

    if (lstat (destination.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        return fail ("it is no longer a regular file");

    if (renameat (folder, temporary.name, folder, name.c_str()) != 0)
        return failWithErrno();

    return moved();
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
    if (descriptor >= 0)
        close (descriptor);

    descriptor = -1;

    if (slot < 0)
        return;

    auto& temporary = temporaries[(size_t) slot];

    if (temporary.state == created)
        unlinkat (folder, temporary.name, 0);

    temporary.state = unused;
    slot = -1;
}
} // namespace render
