// Starts the standalone app as a user would, each time with another settings file in a home
// folder of its own, and ends it with SIGTERM, which quits it as the user's quit does. Needs an
// X display (run under xvfb-run) and xdotool.

#include <processor/TuutomatProcessor.h>
#include <tests/StateBlocks.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this; App copies the child's environment from it.
extern char** environ;

namespace
{
    using namespace std::chrono_literals;

    // One settings file to start the app with: contents is written to disk as it stands, and
    // unusable tells whether the app must set it aside or leave it in place.
    struct SettingsCase
    {
        juce::String name;
        juce::MemoryBlock contents;
        bool unusable = true;
        juce::MemoryBlock state; // what the app must start with and save again
    };

    // Passes the block through a fresh processor and returns what that saves, so the expected
    // bytes have the form the app itself would write. settingsCases passes an empty block to get
    // the defaults.
    juce::MemoryBlock stateAfterLoading (const juce::MemoryBlock& block)
    {
        TuutomatProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        return saved;
    }

    // The framework's own comparison of blocks hands memcmp a null pointer for empty ones.
    std::string bytesIn (const juce::MemoryBlock& block)
    {
        return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    // The byte count leaves out the terminating null, so none ends up in the file.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // A folder of the test's own, unique to the process, removed with all it holds (a read-only
    // folder in it made writable again first)
    struct TestFolder
    {
        explicit TestFolder (const juce::String& name)
            : file (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-" + juce::String (getpid())))
        {
        }

        ~TestFolder()
        {
            for (const auto& folder : file.findChildFiles (juce::File::findDirectories, true))
                chmod (folder.getFullPathName().toRawUTF8(), 0755);

            file.deleteRecursively();
        }

        const juce::File file;
    };

    // A settings file as the framework writes one, with the given values.
    juce::MemoryBlock settingsWith (const juce::StringPairArray& values)
    {
        juce::XmlElement properties ("PROPERTIES");

        for (const auto& key : values.getAllKeys())
        {
            auto* value = properties.createNewChildElement ("VALUE");
            value->setAttribute ("name", key);
            value->setAttribute ("val", values[key]);
        }

        return bytesOf (properties.toString());
    }

    // Takes the text as it is, so that a case can also supply text that is no proper encoding.
    // savedState reads the same key back.
    juce::MemoryBlock settingsWithState (const juce::String& encodedState)
    {
        juce::StringPairArray values;
        values.set ("filterState", encodedState);
        return settingsWith (values);
    }

    std::vector<SettingsCase> settingsCases()
    {
        const auto defaults = stateAfterLoading ({});
        const auto usableState = stateblocks::blockWithText (stateblocks::stateText (stateblocks::paramText ("gain", "-3")));
        const auto usable = settingsWithState (usableState.toBase64Encoding());
        auto withByteOrderMark = usable;
        withByteOrderMark.insert ("\xef\xbb\xbf", 3, 0);
        std::string nested;

        for (int i = 0; i < 26000; ++i)
            nested += "<a>";

        juce::StringPairArray entityInTheAudioSetup;
        entityInTheAudioSetup.set ("audioSetup", R"(<!DOCTYPE DEVICESETUP [<!ENTITY a "x&a;">]><DEVICESETUP deviceType="&a;"/>)");
        juce::StringPairArray overOneMegabyte;
        overOneMegabyte.set ("lastStateFile", juce::String::repeatedString ("x", 1 << 20));

        const auto loads = [] (const juce::MemoryBlock& block) { return TuutomatProcessor().canLoadState (block.getData(), block.getSize()); };
        const auto [largest, tooLarge] = stateblocks::blocksAtTheSizeLimit (loads);

        std::vector<SettingsCase> cases {
            { "usable", usable, false, stateAfterLoading (usableState) },
            { "usable, after a byte order mark", withByteOrderMark, false, stateAfterLoading (usableState) },
            { "a state of size -1", settingsWithState ("-1.AAAA"), true, defaults },
            { "a state of 2 GB", settingsWithState ("2000000000.AAAA"), true, defaults },
            { "a state of the largest size that loads", settingsWithState (largest.toBase64Encoding()), false, stateAfterLoading (largest) },
            { "a state one byte larger", settingsWithState (tooLarge.toBase64Encoding()), true, defaults },
            { "a self-referencing entity", bytesOf (R"(<?xml version="1.0"?><!DOCTYPE PROPERTIES [<!ENTITY a "x&a;">]>)"
                                                    R"(<PROPERTIES><VALUE name="windowX" val="&a;"/></PROPERTIES>)"), true, defaults },
            { "26000 nested elements", bytesOf ("<PROPERTIES>" + nested), true, defaults },
            { "a processing instruction in an element", bytesOf ("<PROPERTIES><?x?>y</PROPERTIES>"), true, defaults },
            { "an entity in the audio setup", settingsWith (entityInTheAudioSetup), true, defaults },
            { "over 1 MB", settingsWith (overOneMegabyte), true, defaults },
            { "truncated", { usable.getData(), usable.getSize() / 2 }, true, defaults },
            { "binary", juce::MemoryBlock ("PROP\xff\xff\xff\x7f\x01\x02", 10), true, defaults },
            { "empty", {}, true, defaults },
            { "another root", bytesOf ("<SETTINGS/>"), true, defaults },
        };

        for (const auto& [name, block] : stateblocks::hostile())
            cases.push_back ({ juce::String ("saved state: ") + name, settingsWithState (block.toBase64Encoding()), true, defaults });

        return cases;
    }

    // Owns one child process, started by the constructor. A positive pid means a child not yet
    // reaped; -1 means there is none, because it failed to start or has been waited for.
    class App
    {
    public:
        explicit App (const juce::File& homeFolder) : home (homeFolder)
        {
            std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString(),
                                                   "XDG_CONFIG_HOME=" + settingsFolder().getFullPathName().toStdString() };

            // The inherited values of the two variables set above are dropped, as a duplicate name
            // would leave it open which one the app sees.
            for (auto** variable = environ; *variable != nullptr; ++variable)
                if (! juce::String (*variable).startsWith ("HOME=") && ! juce::String (*variable).startsWith ("XDG_CONFIG_HOME="))
                    environment.emplace_back (*variable);

            std::vector<char*> envp;

            // Pointers are taken only once the vector is complete, since growing it could move the
            // strings they point into.
            for (auto& variable : environment)
                envp.push_back (variable.data());

            envp.push_back (nullptr);

            const auto log = logFile().getFullPathName().toStdString();
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            // Standard error goes to the log file, where the test looks for the app's message.
            posix_spawn_file_actions_addopen (&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::string path = TUUTOMAT_STANDALONE;
            char* argv[] { path.data(), nullptr };

            // After a failed spawn the value of pid is unspecified, so it is reset here for the
            // checks in the other methods.
            if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
                pid = -1;

            posix_spawn_file_actions_destroy (&actions);
        }

        // Ends an app that quit() did not, for instance when an assertion left the test early.
        // SIGKILL can't be caught, so the blocking wait returns, and the child is gone before its
        // folder is deleted.
        ~App()
        {
            if (pid > 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }

        juce::File settingsFolder() const { return home.getChildFile (".config"); }
        juce::File logFile() const { return home.getChildFile ("app.log"); }

        // Whether the app shows its window while it runs, within a time that suits slow trees.
        bool showsItsWindow()
        {
            // Only the pauses are counted, so the searches come on top of the 120 s. An app that
            // dies ends the loop early.
            for (auto waited = 0ms; waited < 120s && isRunning(); waited += 200ms)
            {
                juce::ChildProcess search;
                // With --all a window must match both the pid and the name; otherwise another app
                // of the same batch could answer for this one.
                const auto command = "xdotool search --all --onlyvisible --pid " + juce::String (pid) + " --name Tuutomat";

                if (search.start (command) && search.readAllProcessOutput().trim().isNotEmpty())
                    return true;

                std::this_thread::sleep_for (200ms);
            }

            return false;
        }

        // The exit status after SIGTERM, or -1 if the app died of a signal or did not end.
        int quit()
        {
            // This check must come before the signal: kill with a pid of -1 would reach every
            // process the user may signal. An app that ended by itself counts as a failure,
            // whatever its status.
            if (! isRunning())
                return -1;

            kill (pid, SIGTERM);

            for (auto waited = 0ms; waited < 60s; waited += 100ms)
            {
                int status = 0;

                if (waitpid (pid, &status, WNOHANG) == pid)
                {
                    // Once reaped, the number may be given to another process, so the destructor
                    // must not signal it.
                    pid = -1;
                    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                }

                std::this_thread::sleep_for (100ms);
            }

            // The pid is kept here, which leaves it to the destructor to kill the app.
            return -1;
        }

    private:
        bool isRunning()
        {
            if (pid <= 0)
                return false;

            int status = 0;

            // With WNOHANG the result is 0 while the child runs. When it has ended, this call
            // reaps it and its status is lost, hence the reset of pid.
            if (waitpid (pid, &status, WNOHANG) != pid)
                return true;

            pid = -1;
            return false;
        }

        juce::File home;
        pid_t pid = -1;
    };

    // Reads the file through the framework's own class, as saved by the app. A file without the
    // value gives an empty block.
    juce::MemoryBlock savedState (const juce::File& settings)
    {
        juce::MemoryBlock block;
        juce::PropertiesFile file (settings, {});
        block.fromBase64Encoding (file.getValue ("filterState"));
        return block;
    }

    // A file the framework cannot use is kept aside byte for byte, the app says so and starts at
    // its defaults, and quits normally, saving those; a usable file is used and kept in place.
    TEST (AppSettings, UnusableSettingsFilesAreKeptAsideAndTheAppStartsAtItsDefaults)
    {
        const TestFolder folder ("tuutomat-app-settings");

        const auto& root = folder.file;
        const auto cases = settingsCases();

        // A few at a time: each waits mostly for its window to come up.
        constexpr size_t atOnce = 6;

        for (size_t first = 0; first < cases.size(); first += atOnce)
        {
            std::vector<std::unique_ptr<App>> apps;

            for (auto i = first; i < std::min (cases.size(), first + atOnce); ++i)
            {
                const auto home = root.getChildFile (juce::String (i));
                const auto settings = home.getChildFile (".config/Tuutomat.settings");
                const auto& contents = cases[i].contents;
                ASSERT_TRUE (settings.create()); // an empty file, which replaceWithData would not leave
                ASSERT_TRUE (contents.isEmpty() || juce::FileOutputStream (settings).write (contents.getData(), contents.getSize()));
                apps.push_back (std::make_unique<App> (home));
            }

            for (auto i = first; i < first + apps.size(); ++i)
            {
                auto& app = *apps[i - first];
                const auto& c = cases[i];
                SCOPED_TRACE (c.name);

                EXPECT_TRUE (app.showsItsWindow());
                EXPECT_EQ (app.quit(), 0);

                const auto settingsFolder = app.settingsFolder();
                const auto aside = settingsFolder.getChildFile ("Tuutomat.unusable.settings");
                const auto log = app.logFile().loadFileAsString();
                juce::MemoryBlock kept;

                if (c.unusable)
                {
                    EXPECT_TRUE (aside.loadFileAsData (kept));
                    EXPECT_EQ (bytesIn (kept), bytesIn (c.contents));
                    EXPECT_TRUE (log.contains ("Tuutomat: the settings file " + settingsFolder.getChildFile ("Tuutomat.settings")
                                                                                    .getFullPathName().quoted ('\''))
                                 && log.contains ("cannot be used") && log.contains (aside.getFullPathName().quoted ('\'')))
                        << log;
                }
                else
                {
                    EXPECT_FALSE (aside.exists());
                    EXPECT_FALSE (log.contains ("cannot be used")) << log;
                }

                const auto saved = savedState (settingsFolder.getChildFile ("Tuutomat.settings"));
                EXPECT_EQ (saved, c.state);
                EXPECT_TRUE (TuutomatProcessor().canLoadState (saved.getData(), saved.getSize())); // at the next start
            }
        }
    }
}

namespace
{
    // An unusable file that cannot be moved aside, because its folder is read-only (which root
    // overrides) or because the name it would be kept under is longer than a path may be (which
    // holds for root too), is never opened: the app starts at its defaults, says so in one line and
    // leaves the file as it was.
    TEST (AppSettings, AnUnusableFileThatCannotBeMovedIsLeftAsItWas)
    {
        const TestFolder folder ("tuutomat-app-stuck-settings");
        const auto readOnly = folder.file.getChildFile ("read-only/.config");

        // A home whose settings file's path is a few bytes below the longest a path may be
        auto longHome = folder.file.getChildFile ("long");
        const auto settingsName = juce::String ("/.config/Tuutomat.settings");

        while (longHome.getFullPathName().length() + settingsName.length() < PATH_MAX - 200)
            longHome = longHome.getChildFile (juce::String::repeatedString ("d", 150));

        longHome = longHome.getChildFile (juce::String::repeatedString ("e", PATH_MAX - 6 - settingsName.length()
                                                                                 - longHome.getFullPathName().length()));
        std::vector<juce::File> homes { longHome };

        if (geteuid() != 0)
            homes.push_back (readOnly.getParentDirectory());

        const auto contents = settingsWithState ("-1.AAAA");

        for (const auto& home : homes)
        {
            SCOPED_TRACE (home.getFullPathName().length());
            const auto settings = home.getChildFile (".config/Tuutomat.settings");
            ASSERT_TRUE (settings.getParentDirectory().createDirectory());
            ASSERT_TRUE (settings.create() && juce::FileOutputStream (settings).write (contents.getData(), contents.getSize()));

            if (home != longHome)
            {
                ASSERT_EQ (chmod (settings.getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);
            }

            App app (home);
            EXPECT_TRUE (app.showsItsWindow());
            EXPECT_EQ (app.quit(), 0);

            juce::MemoryBlock kept;
            EXPECT_TRUE (settings.loadFileAsData (kept));
            EXPECT_EQ (bytesIn (kept), bytesIn (contents));
            EXPECT_EQ (settings.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

            const auto log = app.logFile().loadFileAsString();
            EXPECT_TRUE (log.contains ("cannot be used (its saved state cannot be used), nor moved to ")
                         && log.contains ("Tuutomat starts with its default settings and leaves the file as it is\n"))
                << log;
        }
    }
}

namespace
{
    // A settings file that is a link stays one, and the file it leads to gets the saved settings
    TEST (AppSettings, ALinkedSettingsFileStaysALink)
    {
        const TestFolder folder ("tuutomat-app-linked-settings");

        const auto usableState = stateblocks::blockWithText (stateblocks::stateText (stateblocks::paramText ("gain", "-3")));
        const auto real = folder.file.getChildFile ("kept/real.settings");
        const auto link = folder.file.getChildFile (".config/Tuutomat.settings");
        const auto contents = settingsWithState (usableState.toBase64Encoding());
        ASSERT_TRUE (real.getParentDirectory().createDirectory() && link.getParentDirectory().createDirectory());
        ASSERT_TRUE (real.replaceWithData (contents.getData(), contents.getSize()));
        ASSERT_EQ (symlink ("../kept/real.settings", link.getFullPathName().toRawUTF8()), 0);

        App app (folder.file);
        EXPECT_TRUE (app.showsItsWindow());
        EXPECT_EQ (app.quit(), 0);

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (savedState (real), stateAfterLoading (usableState));
        EXPECT_TRUE (juce::PropertiesFile (real, {}).containsKey ("audioSetup")) << real.loadFileAsString();
    }
}
