// Runs the tuutomat-render program as a user would and listens to the files it writes.

#include <processor/TuutomatProcessor.h>
#include <tests/StateBlocks.h>
#include <tools/render/Renderer.h>
#include <tools/render/Shaping.h>

#include "RenderTool.h"

namespace
{
using namespace rendertest;

// Checks the default format first, then the timing in windows that follow the song: silence,
// chord, rest, C5, silence. Only the tail and the reverb are set, so the channel count, rate and
// bit depth are the program's defaults.
TEST_F (RenderTool, NotesSoundWhereTheFilePutsThem)
{
    // No reverb, so that the rests between the notes are silent
    const auto wav = render ("song.wav", { "--tail", "1", "--set", "cabin=0" });

    EXPECT_EQ (wav.samples.getNumChannels(), 2);
    EXPECT_EQ (wav.sampleRate, rate);
    EXPECT_EQ (wav.bitsPerSample, 24);
    EXPECT_FALSE (wav.isFloat);
    EXPECT_EQ (wav.samples.getNumSamples(), (int) (5.0 * rate)); // last event at 4.0 s, then the tail

    // Exactly zero, not just quiet: nothing may sound before the first note-on at tick 480.
    EXPECT_EQ (wav.peak (0.0, 0.5), 0.0f);
    // The level is crossed a little after the note-on, so the onset gets 20 ms of room.
    EXPECT_NEAR (wav.onset (1.0e-3f), 0.5, 0.02);
    EXPECT_GT (wav.rms (0.5, 1.5), 0.01);
    EXPECT_LT (wav.peak (2.3, 2.95), 1.0e-4f); // where C5 would start if the tempo change were lost
    EXPECT_GT (wav.rms (3.0, 4.0), 0.01);
    // C5 ends at 4.0 s, which leaves its release half a second to die away.
    EXPECT_LT (wav.peak (4.5, 5.0), 1.0e-4f);
}

// The same events go in as one track and as two. The whole files are compared, so the header, the
// length and every sample must agree. No tail is given, so the point where the renderer finds
// silence has to agree as well.
TEST_F (RenderTool, TypeZeroAndTypeOneGiveTheSameFile)
{
    render ("type1.wav");
    render ("type0.wav", {}, writeSong ("song0.mid", {}, true));

    EXPECT_TRUE (file ("type1.wav").hasIdenticalContentTo (file ("type0.wav")));
}

// Each render is a process of its own, so anything that differs from run to run, such as a time
// stamp or a random start value, would fail this if it reached the file.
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
    // The braces fill Song in order, bend and then mod wheel. Each of the two songs lacks one
    // event and keeps the other, so a difference from "both" can come only from the event left
    // out.
    const auto noBend = render ("nobend.wav", { "--tail", "1" }, writeSong ("nobend.mid", { false, true }));
    const auto noWheel = render ("nowheel.wav", { "--tail", "1" }, writeSong ("nowheel.mid", { true, false }));

    // The split lies 256 samples, about 5 ms, before the event, so that a change setting in
    // slightly early counts as after it. At 48000 Hz the bend splits at 47744 and the wheel at
    // 59744.
    const auto bendAt = (int) (1.0 * rate) - 256;
    const auto wheelAt = (int) (1.25 * rate) - 256;

    // Each event needs both checks: equality up to the split shows that nothing else differs, and
    // the difference after it, up to the chord's end at 1.5 s, shows that the event is heard.
    EXPECT_TRUE (sameSamples (both, noBend, 0, bendAt));
    EXPECT_FALSE (sameSamples (both, noBend, bendAt, (int) (1.5 * rate)));
    EXPECT_TRUE (sameSamples (both, noWheel, 0, wheelAt));
    EXPECT_FALSE (sameSamples (both, noWheel, wheelAt, (int) (1.5 * rate)));
}

TEST_F (RenderTool, WritesTheRequestedFormat)
{
    // Kept as text because the values serve as arguments and as parts of the file name; the checks
    // below parse them back into numbers.
    struct Format
    {
        const char* bits;
        const char* rate;
        const char* block;
    };

    // 44100 Hz with blocks of 256 comes up at both 16 and 32 bits on purpose: those two files are
    // compared after the loop, so they must agree in everything but the bit depth. The block of
    // 1000 covers a size that is no power of two.
    for (const auto& format : { Format { "16", "44100", "256" }, Format { "24", "44100", "1000" },
                                Format { "32", "44100", "256" }, Format { "32", "96000", "64" } })
    {
        const auto name = juce::String ("format-") + format.bits + "-" + format.rate + ".wav";
        const auto wav = render (name, { "--bits", format.bits, "--rate", format.rate, "--block", format.block,
                                         "--tail", "0.5" });
        const auto sampleRate = juce::String (format.rate).getDoubleValue();

        EXPECT_EQ (wav.bitsPerSample, juce::String (format.bits).getIntValue()) << name;
        // Only 32 bits are written as floating point; 16 and 24 are integers.
        EXPECT_EQ (wav.isFloat, juce::String (format.bits) == "32") << name;
        EXPECT_EQ (wav.sampleRate, sampleRate) << name;
        EXPECT_EQ (wav.samples.getNumChannels(), 2) << name;
        // The last event at 4.0 s and a tail of 0.5 s: 4.5 * 44100 = 198450 samples, or 432000 at
        // 96000 Hz.
        EXPECT_EQ (wav.samples.getNumSamples(), (int) std::llround (4.5 * sampleRate)) << name;
        EXPECT_GT (wav.rms (0.5, 1.5), 0.01) << name;
    }

    // Only the sample format differs between these two (16-bit is written with steps of 1/32767)
    const auto coarse = read (file ("format-16-44100.wav"));
    const auto fine = read (file ("format-32-44100.wav"));
    // These stop the test, since the loops below index both files by the size of one.
    ASSERT_EQ (coarse.samples.getNumChannels(), fine.samples.getNumChannels());
    ASSERT_EQ (coarse.samples.getNumSamples(), fine.samples.getNumSamples());

    // Rounding costs up to half a step and the scale up to one more: full scale is written as
    // 32767 but read back as about 32767 / 32768. Together that makes the 1.5 steps allowed.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fine.samples.getNumSamples(); ++i)
            ASSERT_NEAR (coarse.samples.getSample (channel, i), fine.samples.getSample (channel, i), 1.5 / 32768.0);
}

// FLAC holds the samples of a 24-bit WAV file exactly, Ogg Vorbis close to them; sox reads both
TEST_F (RenderTool, WritesFlacAndOggVorbisByTheirExtensionOrAsTold)
{
    // The reference for the other formats. It has the default 24 bits, as the FLAC file does, so
    // both round the samples alike.
    const auto wav = render ("song.wav", { "--tail", "0.5" });
    render ("song.flac", { "--tail", "0.5" });
    render ("song.ogg", { "--tail", "0.5", "--quality", "3" });
    render ("again.ogg", { "--tail", "0.5", "--quality", "3" });
    // The name's extension tells no format here, so --format has to. read() goes by the extension
    // and would take this file for WAV, which is why only soxi looks at it.
    const auto told = run ({ "--midi", song, "--out", path ("flac.data"), "--tail", "0.5", "--format", "FLAC" });
    EXPECT_EQ (told.exitCode, 0) << told.err;

    // Asks soxi for one property and returns the bare value. It goes through run() and so replaces
    // the captured output of the render before it, which is already held in "told". soxi has to be
    // on the PATH, or the exit code is -1.
    const auto soxSays = [this] (const char* option, const juce::String& name)
    {
        const auto result = run ({ option, path (name) }, "soxi");
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return result.out.trim();
    };

    for (const auto* name : { "song.flac", "song.ogg", "flac.data" })
    {
        EXPECT_EQ (soxSays ("-s", name), juce::String (wav.samples.getNumSamples())) << name;
        EXPECT_EQ (soxSays ("-r", name), "48000") << name;
        EXPECT_EQ (soxSays ("-c", name), "2") << name;
    }

    // The type comes from soxi, a reader independent of the renderer's own codecs. For flac.data
    // the name gives it no hint, so the content must be FLAC.
    EXPECT_EQ (soxSays ("-t", "song.flac"), "flac");
    EXPECT_EQ (soxSays ("-t", "flac.data"), "flac");
    EXPECT_EQ (soxSays ("-t", "song.ogg"), "vorbis");
    EXPECT_EQ (soxSays ("-b", "song.flac"), "24");
    // An Ogg stream carries a serial number in its pages; it has to be the same in each run for
    // the files to match.
    EXPECT_TRUE (file ("song.ogg").hasIdenticalContentTo (file ("again.ogg")));

    const auto flac = read (file ("song.flac"));
    const auto ogg = read (file ("song.ogg"));
    EXPECT_TRUE (sameSamples (wav, flac));
    ASSERT_EQ (ogg.samples.getNumSamples(), wav.samples.getNumSamples());
    // Lossy coding changes single samples, so the two are compared by level, within 5 percent, and
    // by exact length.
    EXPECT_NEAR (ogg.rms (0.5, 4.0), wav.rms (0.5, 4.0), 0.05 * wav.rms (0.5, 4.0));
}

// The file ends a short fade after the last sample at the trim level, and the sound up to there
// is untouched; normalising brings the peak or the loudness to the level asked for
TEST_F (RenderTool, TrimsTheEndAndNormalisesThePeakOrTheLoudness)
{
    // Floating point keeps low levels and peaks beyond full scale intact, so the limits below can
    // be tight. The cabin setting gives the sound a reverb to decay, unlike the 0 used for silent
    // rests.
    const juce::StringArray floats { "--bits", "32", "--set", "cabin=0.3" };
    // Works on its own copy and puts the shared options last. A bare --trim is thus followed by
    // --bits and not by a value.
    const auto with = [&floats] (juce::StringArray more)
    {
        more.addArray (floats);
        return more;
    };
    // The untrimmed render that the trimmed ones are measured against. It has no --tail either, so
    // it runs on until silent.
    const auto plain = render ("plain.wav", floats);
    const auto fade = (int) std::lround (render::trimFadeSeconds * rate);

    for (const auto level : { -60.0, -30.0 })
    {
        // The level becomes part of the name, so -60 gives trim-60.wav, which is read again after
        // the loop.
        const auto trimmed = render ("trim" + juce::String (level) + ".wav", with ({ "--trim", juce::String (level) }));
        // Decibels to amplitude: -60 dB is 0.001 and -30 dB about 0.032.
        const auto threshold = (float) std::pow (10.0, level / 20.0);
        const auto end = trimmed.samples.getNumSamples();
        // The last frame before the fade. If the file had 100000 frames and the fade 480, the fade
        // would start at frame 99520 and this would be 99519.
        const auto lastLoud = end - fade - 1;
        // Takes frame numbers, where Wav::peak() takes seconds, because the checks below turn on
        // single frames. It looks at both channels.
        const auto peak = [] (const Wav& wav, int from, int to)
        {
            return std::max (wav.samples.getMagnitude (0, from, to - from), wav.samples.getMagnitude (1, from, to - from));
        };

        // Stops the test if nothing was cut, as the ranges below rely on the plain render being
        // the longer one.
        ASSERT_LT (end, plain.samples.getNumSamples());
        EXPECT_TRUE (sameSamples (trimmed, plain, 0, end - fade)) << level;
        // Measured on the plain render, whose end is not faded. This frame reaches the threshold
        // and everything after it stays below, so the cut is at the last loud frame and not at an
        // earlier dip.
        EXPECT_GE (peak (plain, lastLoud, lastLoud + 1), threshold) << level;
        EXPECT_LT (peak (plain, lastLoud + 1, plain.samples.getNumSamples()), threshold) << level;
        // The faded part starts below the threshold, and a fade over this many frames leaves about
        // 1 / fade of it on the last one. The factor of two gives that some room.
        EXPECT_LT (peak (trimmed, end - 1, end), threshold / (float) fade * 2) << level; // faded out
    }

    // --trim without a value must cut where --trim -60 does; equal lengths show it.
    EXPECT_EQ (render ("default.wav", with ({ "--trim" })).samples.getNumSamples(),
               read (file ("trim-60.wav")).samples.getNumSamples());

    const auto peak = render ("peak.wav", with ({ "--normalize", "peak=-1" }));
    const auto loud = render ("lufs.wav", with ({ "--normalize", "lufs=-16" }));
    // Both options at once, and in a 24-bit format. This render leaves out the cabin setting that
    // the others share.
    const auto both = render ("both.flac", { "--normalize", "lufs=-23", "--trim", "-50" });
    // Measures with the renderer's own loudness code, so this checks that the gain was applied as
    // asked, not the measure itself.
    const auto loudness = [] (const Wav& wav) { return render::integratedLoudness (wav.samples, wav.samples.getNumSamples(), rate); };

    // 1000 s is far beyond the end and is clamped to it, so this is the peak of the whole file.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak.peak (0.0, 1000.0)), -1.0, 0.01);
    EXPECT_NEAR (loudness (loud), -16.0, 0.01);
    EXPECT_NEAR (loudness (both), -23.0, 0.05); // 24 bits, trimmed below the loudness gate
    EXPECT_LT (both.samples.getNumSamples(), plain.samples.getNumSamples());
    EXPECT_GT (std::abs (loudness (plain) + 16.0), 1.0); // the render was elsewhere to begin with

    // Floating point holds a peak beyond full scale; 24 bits clip, and say so
    const auto loudest = run ({ "--midi", song, "--quiet", "--normalize", "lufs=0", "--out", path ("loud.wav") });
    EXPECT_EQ (loudest.exitCode, 0);
    EXPECT_TRUE (loudest.err.startsWith ("tuutomat-render: warning: --normalize puts the peak of 'loud.wav' at +")) << loudest.err;
    EXPECT_TRUE (loudest.err.endsWith (" dBFS: it clips\n")) << loudest.err;
    // The same loudness at 32 bits must give no warning at all.
    EXPECT_EQ (run ({ "--midi", song, "--quiet", "--normalize", "lufs=0", "--bits", "32", "--out", path ("float.wav") }).err, "");
}

TEST_F (RenderTool, WithoutTailRendersUntilTheOutputIsSilent)
{
    const auto wav = render ("tail.wav");
    const auto seconds = wav.samples.getNumSamples() / rate;

    // The last event is at 4.0 s. More than the silent stretch must follow it, and less than the
    // longest tail allowed, which shows that silence ended the render and not the limit.
    EXPECT_GT (seconds, 4.0 + render::silenceSeconds);
    EXPECT_LT (seconds, 4.0 + render::maxTailSeconds);
    // The closing stretch is below the silence level, and the 10 ms just before it still hold some
    // sound. Together they show that the render stopped neither too early nor much too late.
    EXPECT_LT (wav.peak (seconds - render::silenceSeconds, seconds), render::silenceLevel);
    EXPECT_GT (wav.peak (seconds - render::silenceSeconds - 0.01, seconds - render::silenceSeconds), 0.0f);
}

TEST_F (RenderTool, SettingsChangeTheSound)
{
    const auto plain = render ("plain.wav", { "--tail", "1" });
    // The type is given once by name and once by its index, where 1 stands for Knatterer. The two
    // files must match to the byte.
    const auto byName = render ("name.wav", { "--tail", "1", "--set", "type=Knatterer" });
    render ("index.wav", { "--tail", "1", "--set", "type=1" });
    const auto quieter = render ("quieter.wav", { "--tail", "1", "--set", "gain=-6 dB" });
    render ("minus6.wav", { "--tail", "1", "--set", "gain=-6" });
    // The same ID twice: the later value wins. It matches the plain render, so 0 dB is also the
    // default gain.
    const auto laterWins = render ("later.wav", { "--tail", "1", "--set", "gain=-6 dB", "--set", "gain=0" });

    EXPECT_FALSE (sameSamples (plain, byName));
    EXPECT_TRUE (file ("name.wav").hasIdenticalContentTo (file ("index.wav")));
    EXPECT_TRUE (file ("quieter.wav").hasIdenticalContentTo (file ("minus6.wav")));
    // Soft clipping holds the louder render down more than the quieter one, so 6 dB less gain
    // lowers the level by less than 6 dB. More than 3 dB is asked for.
    EXPECT_LT (juce::Decibels::gainToDecibels (quieter.rms (0.5, 4.0) / plain.rms (0.5, 4.0)), -3.0); // soft-clipped
    EXPECT_TRUE (sameSamples (plain, laterWins));
}

// German names beside the IDs; a value beyond the range is clamped with one warning, however
// many files are rendered
TEST_F (RenderTool, SetTakesGermanNamesAndWarnsOnceWhenItClamps)
{
    // 0.8 and "80 %" are the same pressure, and the German name for gain is accepted in lower
    // case. juce::String takes a plain literal as ASCII, so the one with an umlaut goes through
    // fromUTF8().
    render ("ids.wav", { "--tail", "1", "--set", "pressure=0.8", "--set", "gain=6" });
    render ("names.wav", { "--tail", "1", "--set", "Druck=80 %", "--set", juce::String::fromUTF8 ("lautstärke=6") });
    EXPECT_TRUE (file ("ids.wav").hasIdenticalContentTo (file ("names.wav")));

    // Spells the umlaut as "ae". The warning repeats the name and value as they were typed but
    // names the range by the parameter's ID.
    const auto clamped = run ({ "--midi", song, "--tail", "1", "--quiet", "--set", "Lautstaerke=20", "--out", path ("clamped.wav") });
    EXPECT_EQ (clamped.exitCode, 0);
    EXPECT_EQ (clamped.err, "tuutomat-render: warning: Lautstaerke=20 is beyond the range of gain; it is set to 6.0 dB\n");
    EXPECT_TRUE (file ("ids.wav").hasIdenticalContentTo (file ("clamped.wav")) == false); // pressure differs
    // Clamping 20 must give the very file that asking for the limit of 6 gives.
    render ("six.wav", { "--tail", "1", "--set", "gain=6" });
    EXPECT_TRUE (file ("six.wav").hasIdenticalContentTo (file ("clamped.wav")));

    // Three files come from one command, and the whole error text is compared, so a warning for
    // each file would fail here.
    const auto batch = run ({ "--note", "C3", "--hold", "0.1", "--vary", "3", "--quiet", "--set", "pressure=150 %", "--out", path ("v-%d.wav") });
    EXPECT_EQ (batch.exitCode, 0);
    EXPECT_EQ (batch.err, "tuutomat-render: warning: pressure=150 % is beyond the range of pressure; it is set to 100 %\n");

    // A pressure above 1 counts as percent, so 80 lies within the range and must not be clamped.
    const auto within = run ({ "--note", "C3", "--quiet", "--set", "pressure=80", "--set", "length=500", "--out", path ("within.wav") });
    EXPECT_EQ (within.err, ""); // 80 % and 500 ms
}

// Whatever the locale, as every Linux desktop passes them
TEST_F (RenderTool, ArgumentsAreUtf8)
{
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    // Umlauts in the input name, the output name and a value at once. The second render has the
    // same value but ASCII file names, so a difference between the files would come from the
    // names.
    const auto umlauts = render (utf8 ("Fürze.wav"), { "--tail", "1", "--set", utf8 ("cheeks=Üppig") },
                                 writeSong (utf8 ("Fürze.mid"), {}));
    render ("ascii.wav", { "--tail", "1", "--set", utf8 ("cheeks=Üppig") });
    const auto plain = render ("plain.wav", { "--tail", "1" });

    EXPECT_TRUE (file (utf8 ("Fürze.wav")).hasIdenticalContentTo (file ("ascii.wav")));
    // Shows that the value did something; if it were dropped, the comparison above would still
    // hold.
    EXPECT_FALSE (sameSamples (umlauts, plain));
}

TEST_F (RenderTool, StateFileSetsTheSound)
{
    {
        TuutomatProcessor processor;
        auto& type = *processor.apvts.getParameter ("type");
        auto& pressure = *processor.apvts.getParameter ("pressure");
        // setValueNotifyingHost() takes a value from 0 to 1, so the real value is converted first.
        // Index 2 is the type that --set below calls Schleicher.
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
    // --set stands before --state here and still has to win. Trompete is the default type, so it
    // undoes the saved type while the saved pressure of 0.9 stays, which leaves the same sound as
    // setting the pressure alone.
    render ("over.wav", { "--tail", "1", "--set", "type=Trompete", "--state", state });
    render ("pressure.wav", { "--tail", "1", "--set", "pressure=90 %" });

    EXPECT_FALSE (sameSamples (plain, fromState));
    EXPECT_TRUE (file ("state.wav").hasIdenticalContentTo (file ("set.wav")));
    EXPECT_TRUE (file ("over.wav").hasIdenticalContentTo (file ("pressure.wav"))); // --set comes after --state
}

// The largest state file that loads gives state files that load again; one byte more is refused.
TEST_F (RenderTool, AStateFileAtTheSizeLimitSavesStatesThatLoad)
{
    const TuutomatProcessor processor;
    // Asks the plug-in itself whether a state loads. The helper uses this to look for the limit,
    // so the test holds no size of its own.
    const auto loads = [&] (const juce::MemoryBlock& block) { return processor.canLoadState (block.getData(), block.getSize()); };
    const auto [largest, tooLarge] = stateblocks::blocksAtTheSizeLimit (loads);
    // Stops if the helper did not find a block on each side of the limit, since everything below
    // rests on that.
    ASSERT_TRUE (loads (largest) && ! loads (tooLarge));
    ASSERT_TRUE (file ("largest.state").replaceWithData (largest.getData(), largest.getSize()));
    ASSERT_TRUE (file ("too-large.state").replaceWithData (tooLarge.getData(), tooLarge.getSize()));

    // Varies the sound around the largest state. Each take leaves a state file beside its sound
    // file, and those are what has to load again.
    const auto result = run ({ "--note", "C3", "--hold", "0.1", "--vary", "2", "--quiet", "--around", path ("largest.state"),
                               "--out", path ("take-%d.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    for (const auto* saved : { "take-1.tuutomat", "take-2.tuutomat" })
    {
        SCOPED_TRACE (saved);
        juce::MemoryBlock block;
        ASSERT_TRUE (file (saved).loadFileAsData (block));
        EXPECT_TRUE (loads (block));
        // Loads the saved state through the program as well as in this process. --force is needed
        // because the second round writes again.wav once more.
        EXPECT_EQ (run ({ "--note", "C3", "--hold", "0.1", "--quiet", "--state", path (saved), "--out", path ("again.wav"), "--force" }).exitCode, 0);
    }

    const auto refusal = run ({ "--note", "C3", "--state", path ("too-large.state"), "--out", path ("refused.wav") });
    EXPECT_EQ (refusal.exitCode, 1);
    // Compared whole and without --quiet, so the refusal must come before any progress line.
    EXPECT_EQ (refusal.err, "tuutomat-render: " + path ("too-large.state").quoted ('\'') + " is not a Tuutomat state file\n");
    EXPECT_FALSE (file ("refused.wav").exists());
}

// A batch reads its state file once, so that a FIFO or a process substitution serves it
TEST_F (RenderTool, ABatchReadsItsStateFileOnce)
{
    juce::MemoryBlock state;
    // A processor just made gives the default state; the test needs a valid file, not a special
    // sound.
    TuutomatProcessor().getStateInformation (state);
    ASSERT_TRUE (file ("saved.tuutomat").replaceWithData (state.getData(), state.getSize()));

    // bash gets the renderer as $0, the state file as $1 and the output pattern as $2. The <(...)
    // is a pipe that gives its bytes only once, so a second read would find nothing. exec puts the
    // renderer in the shell's place, so the exit code is the renderer's own.
    const auto result = run ({ "-c", "exec \"$0\" --note C3 --hold 0.1 --vary 3 --quiet --around <(cat \"$1\") --out \"$2\"",
                               TUUTOMAT_RENDER, path ("saved.tuutomat"), path ("take-%d.wav") },
                             "bash");
    EXPECT_EQ (result.exitCode, 0) << result.err;

    for (const auto* name : { "take-1.wav", "take-2.wav", "take-3.wav" })
        EXPECT_TRUE (file (name).existsAsFile()) << name;
}

// "Einmalig" plays a note held for no time to its length, in a batch as well
TEST_F (RenderTool, ABatchOfNotesHeldForNoTimeSoundsEinmalig)
{
    // The mode is what makes this valid: the same hold of 0 without it is refused as playing
    // nothing, as the bad cases further down check.
    const auto result = run ({ "--note", "C3", "--hold", "0", "--set", "mode=Einmalig", "--vary", "2", "--quiet", "--out", path ("take-%d.wav") });
    EXPECT_EQ (result.exitCode, 0) << result.err;

    // Files that exist could still be silent, so each take must reach a peak above 0.01 within its
    // first second.
    for (const auto* name : { "take-1.wav", "take-2.wav" })
        EXPECT_GT (read (file (name)).peak (0.0, 1.0), 0.01f) << name;
}

TEST_F (RenderTool, KeepsAnExistingFileUnlessForced)
{
    const auto out = file ("kept.wav");
    // Not audio, only text that is easy to recognise if it is still there after the refusal.
    ASSERT_TRUE (out.replaceWithText ("precious"));

    const auto refused = run ({ "--midi", song, "--out", out.getFullPathName() });
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.err.contains ("--force")) << refused.err;
    EXPECT_EQ (out.loadFileAsString(), "precious");

    // With a tail of 0 the file ends at the last event, so 4.0 s make 192000 samples. That length
    // also shows that the old text was replaced and not added to.
    const auto forced = run ({ "--midi", song, "--out", out.getFullPathName(), "--force", "--tail", "0" });
    EXPECT_EQ (forced.exitCode, 0) << forced.err;
    EXPECT_EQ (read (out).samples.getNumSamples(), (int) (4.0 * rate));
    // Counts everything in the folder, so a temporary file left behind by either run would show.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 4); // song, output, stdout, stderr
}

TEST_F (RenderTool, BadInputGetsOneLineAndAFailure)
{
    // The files that the cases below point at. They must all exist before filesBefore is counted.
    ASSERT_TRUE (file ("notes.txt").replaceWithText ("C E G, then a long pause\n"));
    ASSERT_TRUE (file ("empty.mid").create());
    ASSERT_TRUE (file ("junk.state").replaceWithText ("VC2!"));
    ASSERT_TRUE (file ("folder").createDirectory());

    {
        juce::MemoryBlock other;
        // Packed the way JUCE packs a plug-in's XML state, but with another root tag, so unpacking
        // it works and only the tag can give it away.
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHERSYNTH"), other);
        ASSERT_TRUE (file ("other.state").replaceWithData (other.getData(), other.getSize()));
    }

    const auto out = path ("out.wav");

    // A command line and a part of the message it must get. Only the telling words are given, so
    // the rest of the wording can change.
    struct BadCase
    {
        juce::StringArray arguments;
        const char* says;
    };

    // Add a row for each new way to fail; no row may create a file. Some numbers are at an edge:
    // --first 9 with --count 3 means 9, 10 and 11, one beyond the 10 of --vary. With --vary 100
    // the field needs three digits even if only 5 are rendered. The name of 245 letters gives a
    // sound file of 251 characters, but the state file beside it would have 256, beyond the usual
    // limit of 255.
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
        { { "--midi", song, "--out", path ("out.mp3") }, "cannot tell the format from '.mp3'" },
        { { "--midi", song, "--out", out, "--format", "mp3" }, "--format needs wav, flac or ogg" },
        { { "--midi", song, "--out", out, "--quality", "5" }, "--quality goes with Ogg Vorbis" },
        { { "--midi", song, "--out", path ("out.ogg"), "--quality", "11" }, "--quality needs" },
        { { "--midi", song, "--out", path ("out.flac"), "--bits", "32" }, "FLAC takes --bits 16 or 24" },
        { { "--midi", song, "--out", path ("out.ogg"), "--rate", "384000" }, "as Ogg Vorbis at 384000 Hz" },
        { { "--midi", song, "--out", out, "--trim", "6" }, "--trim needs a level in dBFS below 0" },
        { { "--midi", song, "--out", out, "--trim=loud" }, "--trim needs" },
        { { "--midi", song, "--out", out, "--normalize", "loud" }, "--normalize needs peak=DB" },
        { { "--midi", song, "--out", out, "--normalize", "peak=3" }, "--normalize needs" },
        { { "--midi", song, "--out", out, "--normalize", "lufs=-90" }, "--normalize needs" },
        { { "--midi", song, "--out", out, "--normalize", "--trim" }, "--normalize needs" },
        { { "--midi", song, "--out", out, "--tail", "2000", "--trim" }, "hold the render in memory, at most 1398 s" },
        { { "--midi", song, "--out", out, "--rate", "fast" }, "--rate" },
        { { "--midi", song, "--out", out, "--block", "0" }, "--block" },
        { { "--midi", song, "--out", out, "--tail", "-1" }, "--tail" },
        { { "--midi", song, "--out", out, "--loud" }, "unknown option '--loud'" },
        { { "--midi", song, "--out" }, "--out needs a value" },
        { { "--out", out }, "--midi" },
        { { "--midi", song }, "--out" },
        { { "--midi", song, "--out", path ("missing\nline\x1b[2J/out.wav") }, "missing\\x0aline\\x1b[2J/out.wav': its folder does not exist" },
        { { "--note", "X3", "--out", out }, "--note needs a note name" },
        { { "--note", "C3", "--velocity", "128", "--out", out }, "--velocity needs" },
        { { "--note", "C3", "--velocity", "-1", "--out", out }, "--velocity needs" },
        { { "--note", "C3", "--velocity", "0", "--out", out }, "--velocity needs a whole number from 1 to 127 (0 plays no note)" },
        { { "--note", "C3", "--hold", "-1", "--out", out }, "--hold needs" },
        { { "--note", "C3", "--hold", "0", "--out", out }, "plays nothing in \"Halten\" mode" },
        { { "--note", "C3", "--hold", "0", "--set", "mode=Einmalig", "--tail", "0", "--out", out },
          "nothing to render: the note is held for no time, and --tail is 0" },
        { { "--midi", song, "--out", out + "/" }, "ends in '/', as a folder does" },
        { { "--note", "C3", "--hold", "0", "--vary", "3", "--out", path ("pups-%d.wav") }, "plays nothing in \"Halten\" mode" },
        { { "--note", "C3", "--hold", "0", "--vary", "3", "--set", "mode=Halten", "--out", path ("pups-%d.wav") }, "--set mode=Einmalig" },
        { { "--note", "C3", "--hold", "0", "--all-presets", "--out", path ("pups-%s.wav") }, "plays nothing in \"Halten\" mode" },
        { { "--midi", song, "--note", "C3", "--out", out }, "exclude each other" },
        { { "--midi", song, "--velocity", "90", "--out", out }, "go with --note" },
        { { "--note", "C3", "--preset", "Furz", "--out", out }, "unknown preset 'Furz'; the presets are Quietscher" },
        { { "--note", "C3", "--vary", "0", "--out", path ("pups-%d.wav") }, "--vary needs" },
        { { "--note", "C3", "--vary", "3", "--out", out }, "has no field" },
        { { "--note", "C3", "--vary", "3", "--out", path ("pups-%d-%d.wav") }, "more than one field" },
        { { "--note", "C3", "--vary", "3", "--out", path ("pups-%s.wav") }, "other than a number" },
        { { "--note", "C3", "--vary", "3", "--jobs", "0", "--out", path ("pups-%d.wav") }, "--jobs needs" },
        { { "--note", "C3", "--vary", "3", "--seed", "-5", "--out", path ("pups-%d.wav") }, "--seed needs" },
        { { "--note", "C3", "--vary", "3", "--preset", "Tuba", "--out", path ("pups-%d.wav") }, "use --around PRESET" },
        { { "--note", "C3", "--vary", "3", "--state", path ("junk.state"), "--out", path ("pups-%d.wav") }, "use --around FILE" },
        { { "--note", "C3", "--vary", "3", "--around", "Tuba", "--state", path ("junk.state"), "--out", path ("pups-%d.wav") }, "leave out --preset and --state" },
        { { "--note", "C3", "--vary", "3", "--around", "Tuba", "--spread", "1.5", "--out", path ("pups-%d.wav") }, "--spread needs a number from 0 to 1" },
        { { "--note", "C3", "--vary", "3", "--around", "Tuba", "--spread", "-0.1", "--out", path ("pups-%d.wav") }, "--spread needs" },
        { { "--note", "C3", "--vary", "3", "--spread", "0.5", "--out", path ("pups-%d.wav") }, "--spread goes with --around" },
        { { "--note", "C3", "--vary", "3", "--around", path ("junk.state"), "--out", path ("pups-%d.wav") }, "not a Tuutomat state file" },
        { { "--note", "C3", "--around", "Tuba", "--out", out }, "go with --vary" },
        { { "--note", "C3", "--seed", "5", "--out", out }, "go with --vary" },
        { { "--note", "C3", "--jobs", "2", "--out", out }, "go with --vary or --all-presets" },
        { { "--note", "C3", "--first", "2", "--out", path ("pups-%d.wav") }, "go with --vary" },
        { { "--note", "C3", "--vary", "10", "--first", "11", "--out", path ("pups-%d.wav") }, "beyond the 10 of --vary" },
        { { "--note", "C3", "--vary", "10", "--first", "9", "--count", "3", "--out", path ("pups-%d.wav") }, "reach variation 11" },
        { { "--note", "C3", "--vary", "10", "--first", "0", "--out", path ("pups-%d.wav") }, "--first needs" },
        { { "--note", "C3", "--vary", "100", "--count", "5", "--out", path ("pups-%02d.wav") }, "use %03d" },
        { { "--note", "C3", "--vary", "3", "--format", "wav", "--out", path ("take.%d") }, "gives more than one file the name" },
        { { "--note", "C3", "--vary", "3", "--out", path (juce::String::repeatedString ("x", 245) + "-%d.wav") }, "File name too long" },
        { { "--note", "C3", "--all-presets", "--out", path ("pups.wav") }, "exactly one %s" },
        { { "--note", "C3", "--all-presets", "--out", path ("pups-%d.wav") }, "other than %s" },
        { { "--note", "C3", "--all-presets", "--vary", "2", "--out", path ("pups-%s.wav") }, "leave out --vary" },
    };
    // Taken after the files above are made and before the first run, so each case can be held to
    // leaving nothing behind.
    const auto filesBefore = numberOfFiles();

    for (const auto& badCase : cases)
    {
        const auto result = run (badCase.arguments);
        // Goes with every check below, because a failure inside the loop would not tell which
        // command caused it.
        const auto context = badCase.arguments.joinIntoString (" ") + "\n" + result.err;

        EXPECT_EQ (result.exitCode, 1) << context;
        EXPECT_TRUE (result.err.startsWith ("tuutomat-render: ")) << context;
        EXPECT_TRUE (result.err.contains (badCase.says)) << context;
        // The first line break must be the last character: a message of 40 characters has it at
        // index 39. The case with a line break in its folder name passes only if the program
        // writes it as \x0a.
        EXPECT_EQ (result.err.indexOfChar ('\n'), result.err.length() - 1) << context; // one line
        EXPECT_EQ (result.out, "") << context;
        EXPECT_FALSE (file ("out.wav").exists()) << context;
        // Catches what the check on out.wav cannot: files under other names, such as the numbered
        // ones of a batch.
        EXPECT_EQ (numberOfFiles(), filesBefore) << context;
    }
}

// Every crafted state is refused in one line before anything is rendered, and a file of any size
// is refused without being read whole.
TEST_F (RenderTool, CraftedStateFilesAreRefused)
{
    std::vector<juce::File> files;

    for (const auto& [name, block] : stateblocks::hostile())
    {
        // Numbered by its place in the list, from crafted-0.state on.
        files.push_back (file (juce::String ("crafted-") + juce::String (files.size()) + ".state"));
        ASSERT_TRUE (files.back().replaceWithData (block.getData(), block.getSize()));
    }

    {
        files.push_back (file ("huge.state"));
        juce::FileOutputStream stream (files.back());
        // Writing one byte at position 100'000'000 makes a file of 100'000'001 bytes that takes
        // hardly any disk space where the file system stores gaps as holes. The braces close the
        // stream, so the byte is on disk before the program runs.
        ASSERT_TRUE (stream.openedOk() && stream.setPosition (100'000'000) && stream.writeByte (0));
    }

    for (const auto& state : files)
    {
        const auto result = run ({ "--midi", song, "--out", file ("out.wav").getFullPathName(), "--state", state.getFullPathName() });
        const auto context = state.getFileName() + "\n" + result.err;

        EXPECT_EQ (result.exitCode, 1) << context;
        // Every state gets the same message, whatever is wrong with it. The whole text is
        // compared, so a progress line before the refusal would fail too.
        EXPECT_EQ (result.err, "tuutomat-render: " + state.getFullPathName().quoted ('\'') + " is not a Tuutomat state file\n")
            << context;
        EXPECT_FALSE (file ("out.wav").exists()) << context;
    }
}

TEST_F (RenderTool, HelpListsEveryOptionAndTheParameters)
{
    const auto result = run ({ "--help" });

    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.err, "");

    // Options, and some words from the rest of the text: the example, a type's name and a value
    // with its unit. A new option has to be added here by hand.
    for (const auto* word : { "--midi", "--out", "--rate", "--block", "--bits", "--tail", "--state", "--set",
                              "--force", "--quiet", "--help", "Example", "Knatterer", "-24.0 dB", "--note", "--velocity",
                              "--hold", "--preset", "--list-presets", "--vary", "--seed", "--jobs", "--no-state-files", "--around", "--spread", "--format", "--quality", "--trim", "--normalize", "--first", "--count", "--all-presets",
                              "more often low" })
        EXPECT_TRUE (result.out.contains (word)) << word;

    TuutomatProcessor processor;

    // Takes the parameters from the plug-in, so a new one that the help leaves out fails without a
    // change to this test.
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter)->getParameterID();
        // The ID is filled up to 10 columns and the name follows directly, so "gain" gets six
        // spaces. This ties the test to the layout of the help's table.
        EXPECT_TRUE (result.out.contains (id.paddedRight (' ', 10) + parameter->getName (100))) << id;
    }
}
} // namespace
