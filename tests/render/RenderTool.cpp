/*
 * Spawns the renderer as a child process with its two output streams sent to files, waits for it,
 * and decodes the audio it wrote so that tests can measure and compare it. SetUp() gives each test
 * a folder and a default song, and the paths and captured text all live in that folder. A run goes
 * from start() to finish(), and render() wraps the pair with the song, an output name and checks
 * before read() loads the result. The capture files have fixed names, so finish one run before
 * starting the next.
 */
#include "RenderTool.h"

#include <tools/render/Codecs.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program; the spawned child inherits the tests' environment
// through it.
extern char** environ;

namespace rendertest
{
float Wav::peak (double fromSeconds, double toSeconds) const
{
    // Limits outside the file are clamped, so peak (0.0, 1000.0) covers a short file whole, and a
    // reversed range is empty and gives 0.
    const auto from = juce::jlimit (0, samples.getNumSamples(), (int) (fromSeconds * sampleRate));
    const auto to = juce::jlimit (from, samples.getNumSamples(), (int) (toSeconds * sampleRate));
    auto loudest = 0.0f;

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        loudest = std::max (loudest, samples.getMagnitude (channel, from, to - from));

    return loudest;
}

// Averages the power over the channels before taking the root: 0.2 in one channel and silence in
// the other give sqrt (0.04 / 2), about 0.14.
double Wav::rms (double fromSeconds, double toSeconds) const
{
    const auto from = juce::jlimit (0, samples.getNumSamples(), (int) (fromSeconds * sampleRate));
    const auto to = juce::jlimit (from, samples.getNumSamples(), (int) (toSeconds * sampleRate));
    double sum = 0.0;

    // Also returns for a Wav that could not be read, which would otherwise divide by zero
    // channels.
    if (to == from)
        return 0.0;

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        sum += std::pow (samples.getRMSLevel (channel, from, to - from), 2.0f);

    return std::sqrt (sum / samples.getNumChannels());
}

double Wav::onset (float level) const
{
    // Time is the outer loop, so the earliest channel decides. The -1 at the end cannot be
    // mistaken for a time.
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            if (std::abs (samples.getSample (channel, i)) > level)
                return i / sampleRate;

    return -1.0;
}

// Compares exactly, without a tolerance, from "from" up to but not including "to". A negative "to"
// means the whole file and requires equal lengths; otherwise only the range has to match.
bool sameSamples (const Wav& a, const Wav& b, int from, int to)
{
    if (a.samples.getNumChannels() != b.samples.getNumChannels())
        return false;

    if (to < 0)
    {
        if (a.samples.getNumSamples() != b.samples.getNumSamples())
            return false;

        to = a.samples.getNumSamples();
    }

    if (to > a.samples.getNumSamples() || to > b.samples.getNumSamples())
        return false;

    for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            if (a.samples.getSample (channel, i) != b.samples.getSample (channel, i))
                return false;

    return true;
}

juce::MidiFile Song::build (bool typeZero) const
{
    juce::MidiMessageSequence tempo, notes;

    const auto at = [] (juce::MidiMessage message, double tick)
    {
        message.setTimeStamp (tick);
        return message;
    };

    // Microseconds a quarter note. Tick 2400 is thus 1920 / 480 * 0.5 s + 480 / 480 * 1.0 s = 3.0
    // s.
    tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (500000), 0));
    tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (1000000), 1920));

    for (const auto note : { 60, 64, 67 })
    {
        notes.addEvent (at (juce::MidiMessage::noteOn (1, note, 0.8f), 480));
        notes.addEvent (at (juce::MidiMessage::noteOff (1, note), 1440));
    }

    // 16383 is the top of the 14-bit bend range. addEvent() sorts by time stamp, so this lands
    // before the note-offs at 1440.
    if (bend)
        notes.addEvent (at (juce::MidiMessage::pitchWheel (1, 16383), 960));

    if (modWheel)
        notes.addEvent (at (juce::MidiMessage::controllerEvent (1, 1, 127), 1200));

    notes.addEvent (at (juce::MidiMessage::noteOn (1, 72, 0.8f), 2400));
    notes.addEvent (at (juce::MidiMessage::noteOff (1, 72), 2880));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);

    if (typeZero)
    {
        // A type 0 file has a single track, so the notes are merged into the tempo events by time.
        tempo.addSequence (notes, 0.0);
        file.addTrack (tempo);
    }
    else
    {
        file.addTrack (tempo);
        file.addTrack (notes);
    }

    return file;
}

void RenderTool::SetUp()
{
    // Unique to this test in this process, so that copies of the suite can run side by side
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tuutomat-render-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    // mkdtemp() replaces the X's in place, so the string then holds the folder's real name. On
    // failure dir stays empty, which TearDown() checks before deleting.
    ASSERT_NE (mkdtemp (pattern.data()), nullptr);
    dir = juce::File (pattern);
    song = writeSong ("song.mid", {});
}

void RenderTool::TearDown()
{
    if (dir != juce::File())
        dir.deleteRecursively();
}

juce::String RenderTool::writeSong (const juce::String& name, const Song& s, bool typeZero) const
{
    const auto midi = file (name);
    // Appends if the file exists, so each song needs a new name. The stream closes on return,
    // before a program reads the file.
    juce::FileOutputStream stream (midi);
    s.build (typeZero).writeTo (stream, typeZero ? 0 : 1);
    return midi.getFullPathName();
}

int RenderTool::numberOfFiles() const
{
    auto count = dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    // These appear with the first run; leaving them out keeps counts from before and after it
    // comparable.
    for (const auto* captured : { "stdout.txt", "stderr.txt" })
        count -= file (captured).exists() ? 1 : 0;

    return count;
}

pid_t RenderTool::start (const juce::StringArray& arguments, const char* program) const
{
    if (program == nullptr)
        program = TUUTOMAT_RENDER;

    const auto outPath = path ("stdout.txt").toStdString();
    const auto errPath = path ("stderr.txt").toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // Whatever started the tests may have had these ignored; the program must see them
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ })
        sigaddset (&defaults, signalNumber);

    posix_spawnattr_setsigdefault (&attributes, &defaults);
    // Without this flag the signal set above has no effect.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words { program };

    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());

    std::vector<char*> argv;

    // Take the pointers only once words is complete, as a growing vector moves its strings.
    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    pid_t pid = 0;

    // Searches PATH for a name without a slash, such as "soxi" or "bash".
    if (posix_spawnp (&pid, program, &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

ToolRun RenderTool::finish (pid_t process) const
{
    ToolRun result;
    int status = 0;

    // A failed start arrives as -1 and keeps the defaults, so the exit code is -1 and the signal
    // 0.
    if (process > 0 && waitpid (process, &status, 0) == process)
    {
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        result.signalNumber = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    }

    result.out = file ("stdout.txt").loadFileAsString();
    result.err = file ("stderr.txt").loadFileAsString();
    return result;
}

ToolRun RenderTool::run (const juce::StringArray& arguments, const char* program) const
{
    return finish (start (arguments, program));
}

Wav RenderTool::render (const juce::String& name, juce::StringArray arguments, const juce::String& midi) const
{
    arguments.insert (0, "--midi");
    arguments.insert (1, midi.isEmpty() ? song : midi);
    arguments.add ("--out");
    arguments.add (path (name));
    arguments.add ("--quiet"); // a slow machine would otherwise see progress lines

    const auto result = run (arguments);
    // A warning also fails the test here; tests that expect one call run() instead.
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");
    EXPECT_EQ (result.out, "");
    return read (file (name));
}

Wav RenderTool::read (const juce::File& wavFile)
{
    Wav wav;
    juce::WavAudioFormat wavFormat;
    const auto flac = render::createFlacFormat();
    const auto ogg = render::createOggVorbisFormat();
    // Any other extension is read as WAV. The cast gives both branches one type.
    auto& format = wavFile.hasFileExtension ("flac") ? *flac : wavFile.hasFileExtension ("ogg") ? *ogg : (juce::AudioFormat&) wavFormat;
    auto stream = wavFile.createInputStream(); // the format's reader takes no null stream
    // The reader takes over the stream; true has it deleted if the format cannot read it.
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? format.createReaderFor (stream.release(), true)
                                                                       : nullptr);

    if (reader == nullptr)
    {
        ADD_FAILURE() << "no WAV file at " << wavFile.getFullPathName();
        return wav;
    }

    wav.sampleRate = reader->sampleRate;
    wav.bitsPerSample = (int) reader->bitsPerSample;
    wav.isFloat = reader->usesFloatingPointData;
    wav.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&wav.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return wav;
}
} // namespace rendertest
