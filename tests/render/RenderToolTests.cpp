// Runs the tuutomat-render program as a user would and listens to the files it writes.

#include <processor/TuutomatProcessor.h>
#include <tools/render/Renderer.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr double rate = 48000.0;

struct ToolRun
{
    int exitCode = -1;
    juce::String out;
    juce::String err;
};

struct Wav
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> samples;

    // The loudest sample of any channel between two times
    float peak (double fromSeconds, double toSeconds) const
    {
        const auto from = juce::jlimit (0, samples.getNumSamples(), (int) (fromSeconds * sampleRate));
        const auto to = juce::jlimit (from, samples.getNumSamples(), (int) (toSeconds * sampleRate));
        auto loudest = 0.0f;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            loudest = std::max (loudest, samples.getMagnitude (channel, from, to - from));

        return loudest;
    }

    double rms (double fromSeconds, double toSeconds) const
    {
        const auto from = (int) (fromSeconds * sampleRate);
        const auto to = std::min (samples.getNumSamples(), (int) (toSeconds * sampleRate));
        double sum = 0.0;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            sum += std::pow (samples.getRMSLevel (channel, from, to - from), 2.0f);

        return std::sqrt (sum / samples.getNumChannels());
    }

    // The time of the first sample above the level
    double onset (float level) const
    {
        for (int i = 0; i < samples.getNumSamples(); ++i)
            for (int channel = 0; channel < samples.getNumChannels(); ++channel)
                if (std::abs (samples.getSample (channel, i)) > level)
                    return i / sampleRate;

        return -1.0;
    }
};

// The test song, 480 ticks a quarter note: 120 bpm, from tick 1920 (2.0 s) on 60 bpm. A C major
// chord from 0.5 s to 1.5 s, bent up at 1.0 s, mod wheel up at 1.25 s; then C5 from tick 2400,
// which the tempo change puts at 3.0 s (at 2.5 s without it), to 4.0 s.
struct Song
{
    bool bend = true;
    bool modWheel = true;

    juce::MidiFile build (bool typeZero) const
    {
        juce::MidiMessageSequence tempo, notes;

        const auto at = [] (juce::MidiMessage message, double tick)
        {
            message.setTimeStamp (tick);
            return message;
        };

        tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (500000), 0));
        tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (1000000), 1920));

        for (const auto note : { 60, 64, 67 })
        {
            notes.addEvent (at (juce::MidiMessage::noteOn (1, note, 0.8f), 480));
            notes.addEvent (at (juce::MidiMessage::noteOff (1, note), 1440));
        }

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
};

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (dir.createDirectory());
        song = writeSong ("song.mid", {});
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

    juce::String writeSong (const juce::String& name, const Song& s, bool typeZero = false) const
    {
        const auto midi = file (name);
        juce::FileOutputStream stream (midi);
        s.build (typeZero).writeTo (stream, typeZero ? 0 : 1);
        return midi.getFullPathName();
    }

    ToolRun run (const juce::StringArray& arguments) const
    {
        const auto outPath = file ("stdout.txt").getFullPathName().toStdString();
        const auto errPath = file ("stderr.txt").getFullPathName().toStdString();

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        std::vector<std::string> words { TUUTOMAT_RENDER };

        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& word : words)
            argv.push_back (word.data());

        argv.push_back (nullptr);

        ToolRun result;
        pid_t pid = 0;

        if (posix_spawn (&pid, TUUTOMAT_RENDER, &actions, nullptr, argv.data(), environ) == 0)
        {
            int status = 0;
            waitpid (pid, &status, 0);
            result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        posix_spawn_file_actions_destroy (&actions);
        result.out = file ("stdout.txt").loadFileAsString();
        result.err = file ("stderr.txt").loadFileAsString();
        return result;
    }

    // Renders the song (or other arguments) into a new file and reads it back
    Wav render (const juce::String& name, juce::StringArray arguments = {}, const juce::String& midi = {}) const
    {
        arguments.insert (0, "--midi");
        arguments.insert (1, midi.isEmpty() ? song : midi);
        arguments.add ("--out");
        arguments.add (file (name).getFullPathName());
        arguments.add ("--quiet"); // a slow machine would otherwise see progress lines

        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");
        EXPECT_EQ (result.out, "");
        return read (file (name));
    }

    static Wav read (const juce::File& wavFile)
    {
        Wav wav;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wavFile.createInputStream().release(), true));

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

    static bool sameSamples (const Wav& a, const Wav& b, int from = 0, int to = -1)
    {
        if (a.samples.getNumChannels() != b.samples.getNumChannels())
            return false;

        if (to < 0)
        {
            if (a.samples.getNumSamples() != b.samples.getNumSamples())
                return false;

            to = a.samples.getNumSamples();
        }

        for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
            for (int i = from; i < to; ++i)
                if (a.samples.getSample (channel, i) != b.samples.getSample (channel, i))
                    return false;

        return true;
    }

    const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("tuutomat-render-test", "");
    juce::String song;
};

TEST_F (RenderTool, NotesSoundWhereTheFilePutsThem)
{
    // No reverb, so that the rests between the notes are silent
    const auto wav = render ("song.wav", { "--tail", "1", "--set", "cabin=0" });

    EXPECT_EQ (wav.samples.getNumChannels(), 2);
    EXPECT_EQ (wav.sampleRate, rate);
    EXPECT_EQ (wav.bitsPerSample, 24);
    EXPECT_FALSE (wav.isFloat);
    EXPECT_EQ (wav.samples.getNumSamples(), (int) (5.0 * rate)); // last event at 4.0 s, then the tail

    EXPECT_EQ (wav.peak (0.0, 0.5), 0.0f);
    EXPECT_NEAR (wav.onset (1.0e-3f), 0.5, 0.02);
    EXPECT_GT (wav.rms (0.5, 1.5), 0.01);
    EXPECT_LT (wav.peak (2.3, 2.95), 1.0e-4f); // where C5 would start if the tempo change were lost
    EXPECT_GT (wav.rms (3.0, 4.0), 0.01);
    EXPECT_LT (wav.peak (4.5, 5.0), 1.0e-4f);
}

TEST_F (RenderTool, TypeZeroAndTypeOneGiveTheSameFile)
{
    render ("type1.wav");
    render ("type0.wav", {}, writeSong ("song0.mid", {}, true));

    EXPECT_TRUE (file ("type1.wav").hasIdenticalContentTo (file ("type0.wav")));
}

TEST_F (RenderTool, SecondRunGivesAByteIdenticalFile)
{
    render ("first.wav", { "--set", "type=Feuchter" });
    render ("second.wav", { "--set", "type=Feuchter" });

    EXPECT_TRUE (file ("first.wav").hasIdenticalContentTo (file ("second.wav")));
}

TEST_F (RenderTool, PitchBendAndModWheelReachTheInstrument)
{
    // Bend at 1.0 s, mod wheel at 1.25 s: without either the sound stays the same up to it
    const auto both = render ("both.wav", { "--tail", "1" });
    const auto noBend = render ("nobend.wav", { "--tail", "1" }, writeSong ("nobend.mid", { false, true }));
    const auto noWheel = render ("nowheel.wav", { "--tail", "1" }, writeSong ("nowheel.mid", { true, false }));

    const auto bendAt = (int) (1.0 * rate) - 256;
    const auto wheelAt = (int) (1.25 * rate) - 256;

    EXPECT_TRUE (sameSamples (both, noBend, 0, bendAt));
    EXPECT_FALSE (sameSamples (both, noBend, bendAt, (int) (1.5 * rate)));
    EXPECT_TRUE (sameSamples (both, noWheel, 0, wheelAt));
    EXPECT_FALSE (sameSamples (both, noWheel, wheelAt, (int) (1.5 * rate)));
}

TEST_F (RenderTool, WritesTheRequestedFormat)
{
    struct Format
    {
        const char* bits;
        const char* rate;
        const char* block;
    };

    for (const auto& format : { Format { "16", "44100", "256" }, Format { "24", "44100", "1000" },
                                Format { "32", "44100", "256" }, Format { "32", "96000", "64" } })
    {
        const auto name = juce::String ("format-") + format.bits + "-" + format.rate + ".wav";
        const auto wav = render (name, { "--bits", format.bits, "--rate", format.rate, "--block", format.block,
                                         "--tail", "0.5" });
        const auto sampleRate = juce::String (format.rate).getDoubleValue();

        EXPECT_EQ (wav.bitsPerSample, juce::String (format.bits).getIntValue()) << name;
        EXPECT_EQ (wav.isFloat, juce::String (format.bits) == "32") << name;
        EXPECT_EQ (wav.sampleRate, sampleRate) << name;
        EXPECT_EQ (wav.samples.getNumChannels(), 2) << name;
        EXPECT_EQ (wav.samples.getNumSamples(), (int) std::llround (4.5 * sampleRate)) << name;
        EXPECT_GT (wav.rms (0.5, 1.5), 0.01) << name;
    }

    // Only the sample format differs between these two (16-bit is written with steps of 1/32767)
    const auto coarse = read (file ("format-16-44100.wav"));
    const auto fine = read (file ("format-32-44100.wav"));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fine.samples.getNumSamples(); ++i)
            ASSERT_NEAR (coarse.samples.getSample (channel, i), fine.samples.getSample (channel, i), 1.5 / 32768.0);
}

TEST_F (RenderTool, WithoutTailRendersUntilTheOutputIsSilent)
{
    const auto wav = render ("tail.wav");
    const auto seconds = wav.samples.getNumSamples() / rate;

    EXPECT_GT (seconds, 4.0 + render::silenceSeconds);
    EXPECT_LT (seconds, 4.0 + render::maxTailSeconds);
    EXPECT_LT (wav.peak (seconds - render::silenceSeconds, seconds), render::silenceLevel);
    EXPECT_GT (wav.peak (seconds - render::silenceSeconds - 0.01, seconds - render::silenceSeconds), 0.0f);
}

TEST_F (RenderTool, SettingsChangeTheSound)
{
    const auto plain = render ("plain.wav", { "--tail", "1" });
    const auto byName = render ("name.wav", { "--tail", "1", "--set", "type=Knatterer" });
    render ("index.wav", { "--tail", "1", "--set", "type=1" });
    const auto quieter = render ("quieter.wav", { "--tail", "1", "--set", "gain=-6 dB" });
    render ("minus6.wav", { "--tail", "1", "--set", "gain=-6" });
    const auto laterWins = render ("later.wav", { "--tail", "1", "--set", "gain=-6 dB", "--set", "gain=0" });

    EXPECT_FALSE (sameSamples (plain, byName));
    EXPECT_TRUE (file ("name.wav").hasIdenticalContentTo (file ("index.wav")));
    EXPECT_TRUE (file ("quieter.wav").hasIdenticalContentTo (file ("minus6.wav")));
    EXPECT_LT (juce::Decibels::gainToDecibels (quieter.rms (0.5, 4.0) / plain.rms (0.5, 4.0)), -3.0); // soft-clipped
    EXPECT_TRUE (sameSamples (plain, laterWins));
}

TEST_F (RenderTool, StateFileSetsTheSound)
{
    {
        TuutomatProcessor processor;
        auto& type = *processor.apvts.getParameter ("type");
        auto& pressure = *processor.apvts.getParameter ("pressure");
        type.setValueNotifyingHost (type.convertTo0to1 (2.0f));
        pressure.setValueNotifyingHost (pressure.convertTo0to1 (0.9f));

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (file ("saved.state").replaceWithData (state.getData(), state.getSize()));
    }

    const auto state = file ("saved.state").getFullPathName();
    const auto plain = render ("plain.wav", { "--tail", "1" });
    const auto fromState = render ("state.wav", { "--tail", "1", "--state", state });
    render ("set.wav", { "--tail", "1", "--set", "type=Schleicher", "--set", "pressure=0.9" });
    render ("over.wav", { "--tail", "1", "--set", "type=Trompete", "--state", state });
    render ("pressure.wav", { "--tail", "1", "--set", "pressure=90 %" });

    EXPECT_FALSE (sameSamples (plain, fromState));
    EXPECT_TRUE (file ("state.wav").hasIdenticalContentTo (file ("set.wav")));
    EXPECT_TRUE (file ("over.wav").hasIdenticalContentTo (file ("pressure.wav"))); // --set comes after --state
}

TEST_F (RenderTool, KeepsAnExistingFileUnlessForced)
{
    const auto out = file ("kept.wav");
    ASSERT_TRUE (out.replaceWithText ("precious"));

    const auto refused = run ({ "--midi", song, "--out", out.getFullPathName() });
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.err.contains ("--force")) << refused.err;
    EXPECT_EQ (out.loadFileAsString(), "precious");

    const auto forced = run ({ "--midi", song, "--out", out.getFullPathName(), "--force", "--tail", "0" });
    EXPECT_EQ (forced.exitCode, 0) << forced.err;
    EXPECT_EQ (read (out).samples.getNumSamples(), (int) (4.0 * rate));
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 4); // song, output, stdout, stderr
}

TEST_F (RenderTool, BadInputGetsOneLineAndAFailure)
{
    ASSERT_TRUE (file ("notes.txt").replaceWithText ("C E G, then a long pause\n"));
    ASSERT_TRUE (file ("empty.mid").create());
    ASSERT_TRUE (file ("junk.state").replaceWithText ("VC2!"));
    ASSERT_TRUE (file ("folder").createDirectory());

    {
        juce::MemoryBlock other;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHERSYNTH"), other);
        ASSERT_TRUE (file ("other.state").replaceWithData (other.getData(), other.getSize()));
    }

    const auto path = [this] (const char* name) { return file (name).getFullPathName(); };
    const auto out = path ("out.wav");

    struct BadCase
    {
        juce::StringArray arguments;
        const char* says;
    };

    const std::vector<BadCase> cases {
        { { "--midi", path ("missing.mid"), "--out", out }, "no such file" },
        { { "--midi", path ("folder"), "--out", out }, "directory" },
        { { "--midi", path ("notes.txt"), "--out", out }, "not a Standard MIDI File" },
        { { "--midi", path ("empty.mid"), "--out", out }, "not a Standard MIDI File" },
        { { "--midi", song, "--out", out, "--set", "volume=3" }, "unknown parameter 'volume'" },
        { { "--midi", song, "--out", out, "--set", "type=Furz" }, "cannot read 'Furz'" },
        { { "--midi", song, "--out", out, "--set", "gain=loud" }, "cannot read 'loud'" },
        { { "--midi", song, "--out", out, "--set", "gain" }, "ID=VALUE" },
        { { "--midi", song, "--out", out, "--state", path ("missing.state") }, "cannot read state file" },
        { { "--midi", song, "--out", out, "--state", path ("junk.state") }, "not a Tuutomat state file" },
        { { "--midi", song, "--out", out, "--state", path ("other.state") }, "not a Tuutomat state file" },
        { { "--midi", song, "--out", path ("nowhere/out.wav") }, "cannot write" },
        { { "--midi", song, "--out", path ("folder") }, "cannot write" },
        { { "--midi", song, "--out", out, "--bits", "8" }, "--bits" },
        { { "--midi", song, "--out", out, "--rate", "fast" }, "--rate" },
        { { "--midi", song, "--out", out, "--block", "0" }, "--block" },
        { { "--midi", song, "--out", out, "--tail", "-1" }, "--tail" },
        { { "--midi", song, "--out", out, "--loud" }, "unknown option '--loud'" },
        { { "--midi", song, "--out" }, "--out needs a value" },
        { { "--out", out }, "--midi" },
        { { "--midi", song }, "--out" },
    };

    for (const auto& badCase : cases)
    {
        const auto result = run (badCase.arguments);
        const auto context = badCase.arguments.joinIntoString (" ") + "\n" + result.err;

        EXPECT_EQ (result.exitCode, 1) << context;
        EXPECT_TRUE (result.err.startsWith ("tuutomat-render: ")) << context;
        EXPECT_TRUE (result.err.contains (badCase.says)) << context;
        EXPECT_EQ (result.err.indexOfChar ('\n'), result.err.length() - 1) << context; // one line
        EXPECT_EQ (result.out, "") << context;
        EXPECT_FALSE (file ("out.wav").exists()) << context;
    }
}

TEST_F (RenderTool, HelpListsEveryOptionAndTheParameters)
{
    const auto result = run ({ "--help" });

    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.err, "");

    for (const auto* word : { "--midi", "--out", "--rate", "--block", "--bits", "--tail", "--state", "--set",
                              "--force", "--quiet", "--help", "Example:", "Knatterer", "-24.0 dB" })
        EXPECT_TRUE (result.out.contains (word)) << word;

    TuutomatProcessor processor;

    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (result.out.contains (dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter)->getParameterID()));
}
} // namespace
