// What the renderer writes to, and what it leaves behind when it fails or is stopped.

#include <processor/TuutomatProcessor.h>
#include <tools/render/OutputFile.h>

#include "RenderTool.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace
{
using namespace rendertest;

// The helpers are public because the lambdas in the case tables reach them through a reference to
// the fixture.
class RenderOutput : public RenderTool
{
public:
    // Every name in the folder (or one inside it), hidden ones too, but the program's own stdout and stderr
    juce::StringArray names (const juce::String& folder = {}) const
    {
        juce::StringArray result;

        // The search does not go into subfolders; a test that cares about one asks for it by name.
        for (const auto& entry : juce::RangedDirectoryIterator (folder.isEmpty() ? dir : file (folder), false, "*",
                                                                juce::File::findFilesAndDirectories))
            if (entry.getFile().getFileName() != "stdout.txt" && entry.getFile().getFileName() != "stderr.txt")
                result.add (entry.getFile().getFileName());

        // A folder is listed in no fixed order, so the names are sorted to let two lists be
        // compared directly.
        result.sort (false);
        return result;
    }

    // The kind of node under this name, without following a link: a link gives S_IFLNK even if its
    // target is missing. Gives 0 when nothing is there.
    mode_t typeOf (const juce::String& name) const
    {
        struct stat info {};
        return lstat (path (name).toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }

    // Follows links, unlike typeOf, so a link gives the permissions of its target. The mask keeps
    // the setuid, setgid and sticky bits too. A missing file gives 0.
    mode_t permissionsOf (const juce::String& name) const
    {
        struct stat info {};
        return stat (path (name).toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    // Saves the state of a fresh processor, so that a render given this file as --state has real
    // state data to read.
    bool writeState (const juce::String& name) const
    {
        TuutomatProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return file (name).replaceWithData (state.getData(), state.getSize());
    }

    // The first name that ends in .tmp, or an empty string, which the tests compare with "" to say
    // that none is left.
    static juce::String temporaryIn (const juce::StringArray& folderNames)
    {
        for (const auto& name : folderNames)
            if (name.endsWith (".tmp"))
                return name;

        return {};
    }
};

struct RefusedCase
{
    const char* what;
    // Empty when the case needs nothing beyond the song. It returns false when the setup fails,
    // which ends the test rather than checking a refusal that had another cause.
    std::function<bool (const RenderOutput&)> prepare; // makes "out" and whatever it needs in the folder
    juce::StringArray arguments;                 // the output and further options; --midi is the song
    const char* says;
    bool asRoot = false; // for devices, which only root can make
    bool asUser = false; // for permissions, which root passes
};

// Nothing in the folder changes: not the node, not an input, and no temporary file stays
TEST_F (RenderOutput, RefusesToReplaceAnythingButARegularFile)
{
    // The cases pass --force wherever something already stands at the output, so the refusal comes
    // from what is there and not merely from its being there.
    const std::vector<RefusedCase> cases {
        { "a FIFO", [] (auto& t) { return mkfifo (t.path ("out").toRawUTF8(), 0644) == 0; },
          { "--out", "out", "--force" }, "it is a FIFO; only regular files are written" },
        { "a device node", [] (auto& t) { return mknod (t.path ("out").toRawUTF8(), S_IFCHR | 0644, makedev (1, 3)) == 0; },
          { "--out", "out", "--force" }, "it is a character device", true },
        { "a directory", [] (auto& t) { return t.file ("out").createDirectory().wasOk(); },
          { "--out", "out", "--force" }, "it is a directory" },
        { "a link to a FIFO", [] (auto& t) { return mkfifo (t.path ("fifo").toRawUTF8(), 0644) == 0
                                                           && symlink ("fifo", t.path ("out").toRawUTF8()) == 0; },
          { "--out", "out", "--force" }, "it is a FIFO" },
        { "the MIDI file", {}, { "--out", "song.mid", "--format", "wav", "--force" }, "it is the input file" },
        { "a hard link of the MIDI file", [] (auto& t) { return link (t.song.toRawUTF8(), t.path ("out").toRawUTF8()) == 0; },
          { "--out", "out", "--force" }, "it is the input file" },
        { "a link to the MIDI file", [] (auto& t) { return symlink ("song.mid", t.path ("out").toRawUTF8()) == 0; },
          { "--out", "out", "--force" }, "it is the input file" },
        { "the state file", [] (auto& t) { return t.writeState ("out"); },
          { "--out", "out", "--force", "--state", "out" }, "it is the input file" },
        { "a file in a missing folder", {}, { "--out", "missing/out.wav" }, "its folder does not exist" },
        { "a path through a file", {}, { "--out", "song.mid/out.wav" }, "Not a directory" },
        { "another user's link in a shared sticky folder", [] (auto& t) {
              // The folder has to be open to all and sticky, and the link has to belong to someone
              // else. lchown changes the owner of the link itself; chown would follow it and
              // change victim.txt. Giving a link away takes root, hence asRoot.
              return t.file ("victim.txt").replaceWithText ("precious") && t.file ("shared").createDirectory().wasOk()
                     && chmod (t.path ("shared").toRawUTF8(), 01777) == 0
                     && symlink ("../victim.txt", t.path ("shared/out.wav").toRawUTF8()) == 0
                     && lchown (t.path ("shared/out.wav").toRawUTF8(), 65534, 65534) == 0; },
          { "--out", "shared/out.wav", "--force" }, "a link that another user made in a shared folder", true },
        { "a folder without write permission", [] (auto& t) { return t.file ("locked").createDirectory().wasOk()
                                                                   && chmod (t.path ("locked").toRawUTF8(), 0500) == 0; },
          { "--out", "locked/out.wav" }, "Permission denied", false, true },
    };

    for (const auto& refused : cases)
    {
        // Root passes permission checks and other users cannot make devices, so one run covers
        // either the asRoot cases or the asUser cases, not both. The others are skipped without a
        // message.
        if ((refused.asRoot && geteuid() != 0) || (refused.asUser && geteuid() == 0))
            continue;

        // GoogleTest sets the fixture up once per test, not per case, so each case renews it by
        // hand. Otherwise the "out" of one case would be in the way of the next.
        TearDown();
        SetUp();

        if (refused.prepare)
        {
            ASSERT_TRUE (refused.prepare (*this)) << refused.what;
        }

        // Taken after prepare, so the nodes it made count as part of what must not change.
        const auto before = names();
        const auto songBytes = file ("song.mid").loadFileAsString();
        // 0 when the case has no "out"; the comparison after the run then checks that none was
        // made.
        const auto outType = typeOf ("out");

        juce::StringArray arguments { "--midi", song, "--tail", "0" };

        // The table holds bare names; all but the options and the format's value become paths in
        // the test's folder. "missing/out.wav" turns into a full path, while "--force" and "wav"
        // stay as they are.
        for (const auto& argument : refused.arguments)
            arguments.add (argument.startsWith ("--") || argument == "wav" ? argument : path (argument));

        const auto result = run (arguments);

        EXPECT_EQ (result.exitCode, 1) << refused.what;
        EXPECT_TRUE (result.err.startsWith ("tuutomat-render: cannot write ")) << refused.what << ": " << result.err;
        EXPECT_TRUE (result.err.contains (refused.says)) << refused.what << ": " << result.err;
        EXPECT_EQ (result.err.indexOfChar ('\n'), result.err.length() - 1) << refused.what;
        // The names cover the top folder, hidden files included, so a temporary file left beside
        // "out" would show up here.
        EXPECT_EQ (names(), before) << refused.what;
        EXPECT_EQ (typeOf ("out"), outType) << refused.what;
        // Several cases reach the song by a link or by a second name, where writing to the output
        // would have overwritten it.
        EXPECT_EQ (file ("song.mid").loadFileAsString(), songBytes) << refused.what;
    }
}

struct WrittenCase
{
    const char* what;
    std::function<void (RenderOutput&)> prepare;
    const char* out;        // given as --out
    const char* written;    // where the WAV must be
    mode_t mode;            // the written file's permissions; 0: a new file's
};

TEST_F (RenderOutput, WritesRegularFilesAndThroughLinks)
{
    // Makes a preparation that leaves old.wav with the given mode and, if link is given, out.wav
    // as a link to it. Both values are captured by copy because the returned lambda runs long
    // after this call has ended.
    const auto existing = [] (mode_t mode, const char* link = nullptr)
    {
        return [mode, link] (RenderOutput& t)
        {
            // An ASSERT in a lambda leaves only the lambda; the test goes on and reports what
            // follows as well.
            ASSERT_TRUE (t.file ("old.wav").replaceWithText ("precious"));
            ASSERT_EQ (chmod (t.path ("old.wav").toRawUTF8(), mode), 0);

            if (link != nullptr)
            {
                ASSERT_EQ (symlink (link, t.path ("out.wav").toRawUTF8()), 0);
            }
        };
    };

    const auto newFileMode = []
    {
        // The mask can only be read by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 a new file gets 0666 & ~022 = 0644; the renderer inherits the same mask from
        // this process.
        const auto mask = umask (0);
        umask (mask);
        return (mode_t) (0666 & ~mask);
    }();

    const std::vector<WrittenCase> cases {
        { "a new file", {}, "out.wav", "out.wav", newFileMode },
        { "a replaced file keeps its mode", existing (0600), "old.wav", "old.wav", 0600 },
        { "another mode", existing (0640), "old.wav", "old.wav", 0640 },
        { "a link to a file", existing (0600, "old.wav"), "out.wav", "old.wav", 0600 },
        { "a link to a link", [] (auto& t) { ASSERT_EQ (symlink ("out.wav", t.path ("first").toRawUTF8()), 0);
                                             // The chain runs from first to out.wav to
                                             // sub/new.wav, a file that does not exist yet. The
                                             // folder sub has to, since an output in a missing
                                             // folder is refused.
                                             ASSERT_EQ (symlink ("sub/new.wav", t.path ("out.wav").toRawUTF8()), 0);
                                             ASSERT_TRUE (t.file ("sub").createDirectory()); },
          "first", "sub/new.wav", newFileMode },
        { "a link in a linked folder, followed from where the folder's link leads",
          [] (auto& t) { ASSERT_TRUE (t.file ("sub/real/deeper").createDirectory());
                         // sub/linked leads to sub/real/deeper, where out.wav points to
                         // ../new.wav. Followed from the real folder that is sub/real/new.wav;
                         // joining the names as text would give sub/new.wav instead.
                         ASSERT_EQ (symlink ("real/deeper", t.path ("sub/linked").toRawUTF8()), 0);
                         ASSERT_EQ (symlink ("../new.wav", t.path ("sub/real/deeper/out.wav").toRawUTF8()), 0); },
          "sub/linked/out.wav", "sub/real/new.wav", newFileMode },
    };

    for (const auto& written : cases)
    {
        TearDown();
        SetUp();

        if (written.prepare)
            written.prepare (*this);

        // Noted before the render, to check afterwards that a link is still a link and was not
        // itself replaced by the WAV.
        const auto linked = typeOf (written.out) == S_IFLNK;
        const auto result = run ({ "--midi", song, "--out", path (written.out), "--force", "--tail", "0" });

        EXPECT_EQ (result.exitCode, 0) << written.what << ": " << result.err;
        // With no tail the render ends at the song's last event, 4 s in; a full count at the
        // expected place shows that the sound went through the links.
        EXPECT_EQ (read (file (written.written)).samples.getNumSamples(), (int) (4.0 * rate)) << written.what;
        EXPECT_EQ (typeOf (written.written), S_IFREG) << written.what;
        EXPECT_EQ (permissionsOf (written.written), written.mode) << written.what;
        EXPECT_EQ (typeOf (written.out) == S_IFLNK, linked) << written.what;
        EXPECT_EQ (temporaryIn (names()), "") << written.what;
        // The temporary file belongs beside the target, which for some links is not the top
        // folder, so sub is looked at too.
        EXPECT_EQ (temporaryIn (names ("sub")), "") << written.what;
    }
}

// Two writers of one new file: the first to commit wins, the second does not replace it, and
// one that never commits leaves nothing
TEST_F (RenderOutput, AFileThatAppearsMeanwhileIsNotReplaced)
{
    const auto write = [] (render::OutputFile& output, const char* text)
    {
        // The arguments ask for UTF-8 without a byte order mark and with line endings untouched,
        // so the file holds just the text.
        return output.createStream()->writeText (text, false, false, nullptr);
    };

    {
        // The inner scope ends before the folder is checked, so the destructors have run by then;
        // that is what has to clear up after the writer that failed and the one that never
        // committed.
        render::OutputFile first (file ("out.txt")), second (file ("out.txt")), abandoned (file ("other.txt"));

        // All three are created before any commits, when neither target exists yet. The second
        // writer therefore cannot be turned away here and has to notice the first one's file when
        // it commits.
        for (auto* output : { &first, &second, &abandoned })
            ASSERT_TRUE (output->create (false).wasOk());

        ASSERT_TRUE (write (first, "first") && write (second, "second") && write (abandoned, "lost"));

        EXPECT_TRUE (first.commit().wasOk());
        EXPECT_TRUE (second.commit().getErrorMessage().contains ("exists; use --force"));
    }

    EXPECT_EQ (names(), juce::StringArray ({ "out.txt", "song.mid" }));
    EXPECT_EQ (file ("out.txt").loadFileAsString(), "first");
}

// The temporary file is hidden beside the target under a new random name each time, and goes when
// the render is stopped; a file it would have replaced stays whole.
TEST_F (RenderOutput, SignalsLeaveNoTemporaryFileBehind)
{
    ASSERT_TRUE (file ("out.wav").replaceWithText ("precious"));
    // The names of the earlier rounds, to show that no temporary name comes twice.
    juce::StringArray seen;

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
    {
        // The 3000 s tail keeps the render busy until the signal arrives and, with the 4 s song,
        // stays below the default limit of 3600 s.
        const auto process = start ({ "--midi", song, "--out", path ("out.wav"), "--force", "--quiet", "--tail", "3000" });
        ASSERT_GT (process, 0);

        juce::String temporary;

        // Polls for up to 2000 times 10 ms, about 20 s, so the signal is sent once the temporary
        // file is really there.
        for (int wait = 0; wait < 2000 && temporary.isEmpty(); ++wait)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            temporary = temporaryIn (names());
        }

        // Sent even when no temporary file was seen, so the long render does not run on; the check
        // of the name then fails.
        kill (process, signalNumber);
        const auto result = finish (process);

        EXPECT_TRUE (temporary.startsWith (".out.wav.")) << temporary;
        // The fixed parts of the name are 13 characters, so at least 29 are wanted, which leaves
        // 16 or more for the random part.
        EXPECT_GE (temporary.length(), juce::String (".out.wav..tmp").length() + 16) << temporary;
        EXPECT_FALSE (seen.contains (temporary)) << temporary;
        seen.add (temporary);

        // The process has to end by the signal itself, so that whoever started it can tell it was
        // stopped, and not by an ordinary exit with some code.
        EXPECT_EQ (result.signalNumber, signalNumber) << result.err;
        EXPECT_EQ (names(), juce::StringArray ({ "out.wav", "song.mid" })) << strsignal (signalNumber);
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "precious");
    }
}

// A signal in the middle of a batch, on any of its workers: no temporary file is left, and every
// sound file has its state file
TEST_F (RenderOutput, SignalsDuringABatchLeaveNoTemporaryFileAndNoFileAlone)
{
    for (const auto signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        // Each signal gets a folder of its own, as the files finished before the first signal stay
        // and would otherwise be counted in the second round.
        const auto folder = file (juce::String ("batch-") + juce::String (signalNumber));
        ASSERT_TRUE (folder.createDirectory());
        // 400 variations on eight jobs are meant to outlast the wait below, so that the signal
        // finds workers in the middle of their files.
        const auto process = start ({ "--note", "C3", "--hold", "0.5", "--vary", "400", "--jobs", "8", "--quiet",
                                      "--out", folder.getChildFile ("take-%d.wav").getFullPathName() });
        ASSERT_GT (process, 0);

        // Waits, for about 20 s at most, until four state files exist, so that there are finished
        // files to check for their partners and not just an empty folder.
        for (int wait = 0; wait < 2000 && folder.getNumberOfChildFiles (juce::File::findFiles, "*.tuutomat") < 4; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        kill (process, signalNumber);
        EXPECT_EQ (finish (process).signalNumber, signalNumber);

        const auto left = names (folder.getFileName());
        EXPECT_EQ (temporaryIn (left), "");

        // Checked in both directions: take-7.wav needs take-7.tuutomat and take-7.tuutomat needs
        // take-7.wav.
        for (const auto& name : left)
            EXPECT_TRUE (left.contains (name.endsWith (".wav") ? name.replace (".wav", ".tuutomat") : name.replace (".tuutomat", ".wav")))
                << name << " alone";
    }
}

// A file system that takes no more, or the file size limit, whose signal the renderer ignores:
// the reason is named and nothing is left, of a single file or of a batch
TEST_F (RenderOutput, AFailedWriteSaysWhyAndLeavesNothing)
{
    // The whole of stderr, newline included. EFBIG is what a write past the limit fails with once
    // the signal is ignored; its text comes from strerror, as it may differ between systems.
    const auto failure = [this] (const juce::String& name) { return "tuutomat-render: cannot write '" + path (name) + "': " + juce::String (std::strerror (EFBIG)) + "\n"; };
    const struct
    {
        juce::StringArray arguments;
        juce::String err;
    } cases[] {
        { { "--midi", song, "--out", path ("out.wav"), "--tail", "10" }, failure ("out.wav") },
        { { "--note", "C3", "--hold", "3", "--vary", "1", "--quiet", "--out", path ("take-%d.wav") }, failure ("take-1.wav") },
    };

    for (const auto& c : cases)
    {
        // ulimit -f counts blocks of 512 bytes
        juce::StringArray arguments { "-c", "ulimit -f 100 && exec \"$0\" \"$@\"", TUUTOMAT_RENDER };
        // The limit is 100 times 512, or 51,200 bytes, which these sounds exceed. After the
        // script, sh takes the next argument as $0, here the renderer, and the rest as $@. exec
        // puts the renderer in the shell's place, so the exit code and stderr are its own.
        arguments.addArray (c.arguments);
        const auto result = run (arguments, "sh");

        EXPECT_EQ (result.exitCode, 1);
        // Compared as a whole, so a second message or a leftover line of progress fails too.
        EXPECT_EQ (result.err, c.err);
        // Only the song is left: no partial sound, no temporary file and, for the batch, no state
        // file without its sound.
        EXPECT_EQ (names(), juce::StringArray ({ "song.mid" }));
    }
}
} // namespace
