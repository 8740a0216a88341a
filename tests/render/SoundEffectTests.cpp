// Runs the renderer's sound-effect uses as a user would: one note, the factory presets and seeded
// variations.

#include "RenderTool.h"

#include <tools/render/Progress.h>

#include <processor/FactoryBank.h>
#include <processor/TuutomatProcessor.h>

namespace
{
using namespace rendertest;

// The helpers take bare file names within the test's folder, so a name given to renderInto can be
// handed straight to seconds, same or valueIn.
class SoundEffects : public RenderTool
{
protected:
    // Renders quietly into a file of the test's folder, expecting success
    void renderInto (const juce::String& name, juce::StringArray arguments) const
    {
        // The list is taken by value, so adding to it leaves the caller's arguments reusable. The
        // name may also be a pattern such as "a-%d.wav" when the arguments ask for several files.
        arguments.addArray ({ "--out", path (name), "--quiet" });
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << arguments.joinIntoString (" ") << "\n" << result.err;
        // With --quiet a successful run must print nothing at all, on either stream.
        EXPECT_EQ (result.err + result.out, "");
    }

    double seconds (const juce::String& name) const
    {
        const auto wav = read (file (name));
        return wav.samples.getNumSamples() / wav.sampleRate;
    }

    bool same (const juce::String& a, const juce::String& b) const
    {
        // The comparison is byte for byte, so headers count as well as samples. A missing first
        // file gives false.
        return file (a).existsAsFile() && file (a).hasIdenticalContentTo (file (b));
    }

    // A parameter's plain value in a state file
    float valueIn (const juce::String& stateName, const char* id) const
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (file (stateName).loadFileAsData (block)) << stateName;
        // The state goes through the processor's own loading code into a new instance, so nothing
        // from an earlier file can show through. A choice parameter comes back as its index.
        TuutomatProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        return processor.apvts.getRawParameterValue (id)->load();
    }
};

TEST_F (SoundEffects, OneNotePlaysTheNamedNoteAtItsVelocity)
{
    renderInto ("name.wav", { "--note", "C3" });
    renderInto ("number.wav", { "--note", "48" });
    renderInto ("sharp.wav", { "--note", "c#3" });
    renderInto ("soft.wav", { "--note", "C3", "--velocity", "30" });

    EXPECT_TRUE (same ("name.wav", "number.wav"));
    EXPECT_FALSE (same ("name.wav", "sharp.wav"));
    // The RMS is compared between 0.1 s and 1 s, past the very start of the note. A strike at
    // velocity 30 must stay under 70 % of the default one's level.
    EXPECT_LT (read (file ("soft.wav")).rms (0.1, 1.0), 0.7 * read (file ("name.wav")).rms (0.1, 1.0));
}

TEST_F (SoundEffects, TheKeyIsHeldForTheLengthSettingUnlessHoldSaysOtherwise)
{
    // "Halten" stops where the key is let go, "Einmalig" plays its full length from one press
    renderInto ("held.wav", { "--note", "C3", "--set", "length=3" });
    // The key goes up 2.5 s earlier than in held.wav. The check below asks for a difference of
    // just over 2 s, which leaves room for the endings to differ.
    renderInto ("short.wav", { "--note", "C3", "--set", "length=3", "--hold", "0.5" });
    renderInto ("once.wav", { "--note", "C3", "--set", "length=1", "--set", "mode=Einmalig" });
    // A hold of 0.05 s is far shorter than the length of 1 s, yet in this mode the file must be
    // identical to the one without --hold.
    renderInto ("once-tap.wav", { "--note", "C3", "--set", "length=1", "--set", "mode=Einmalig", "--hold", "0.05" });
    renderInto ("endless.wav", { "--note", "C3", "--set", "length=endlos" });

    // The file runs past the 3 s for which the key is held, because the sound's ending comes after
    // the release.
    EXPECT_GT (seconds ("held.wav"), 3.0);
    EXPECT_LT (seconds ("short.wav"), seconds ("held.wav") - 2.0);
    EXPECT_TRUE (same ("once.wav", "once-tap.wav"));
    EXPECT_GT (seconds ("endless.wav"), 8.0); // an endless note sounds while held: 8 s
    // Length alone would also be met by silence, so the level is measured just before the key is
    // let go at 8 s.
    EXPECT_GT (read (file ("endless.wav")).rms (7.5, 7.9), 0.01);
}

TEST_F (SoundEffects, EachPresetSoundsAsItsInstalledStateFile)
{
    const auto list = run ({ "--list-presets" });
    EXPECT_EQ (list.exitCode, 0);
    juce::StringArray names;

    for (const auto& preset : bank::factoryPresets())
    {
        // Preset names are UTF-8, which juce::String has to be told, as it takes a plain char
        // pointer for ASCII.
        const auto name = juce::String (juce::CharPointer_UTF8 (preset.name));
        names.add (name);

        const auto stateFile = juce::File (TUUTOMAT_PRESET_FOLDER).getChildFile (name + ".tuutomat");
        // The lower-case name shows that presets are found whatever the case. Both output names
        // are used again for every preset, hence --force.
        renderInto ("preset.wav", { "--note", "C3", "--hold", "0.5", "--preset", name.toLowerCase(), "--force" });
        renderInto ("state.wav", { "--note", "C3", "--hold", "0.5", "--state", stateFile.getFullPathName(), "--force" });
        EXPECT_TRUE (same ("preset.wav", "state.wav")) << name;
    }

    // The list must hold exactly the names, one per line, in the order of factoryPresets and with
    // a newline at the end.
    EXPECT_EQ (list.out, names.joinIntoString ("\n") + "\n");
}

TEST_F (SoundEffects, VariationsAreTheSameWhateverTheirCountAndWorkers)
{
    // The runs differ in count, workers and padding but share seed 42, so equal numbers must give
    // equal files. The last run changes just the seed and must not match.
    renderInto ("a-%d.wav", { "--note", "C3", "--vary", "5", "--seed", "42", "--jobs", "3" });
    renderInto ("b-%02d.wav", { "--note", "C3", "--vary", "2", "--seed", "42", "--jobs", "1" });
    renderInto ("c-%d.wav", { "--note", "C3", "--vary", "5", "--seed", "42" });
    renderInto ("other-%d.wav", { "--note", "C3", "--vary", "1", "--seed", "43" });

    for (const auto* extension : { ".wav", ".tuutomat" })
    {
        const auto ext = juce::String (extension);
        // The padding affects the name alone: number 1 is "a-1" under "%d" and "b-01" under
        // "%02d".
        EXPECT_TRUE (same ("a-1" + ext, "b-01" + ext));
        EXPECT_TRUE (same ("a-2" + ext, "b-02" + ext));
        EXPECT_TRUE (same ("a-5" + ext, "c-5" + ext));
        EXPECT_FALSE (same ("a-1" + ext, "a-2" + ext));
        EXPECT_FALSE (same ("a-1" + ext, "other-1" + ext));
    }

    EXPECT_FALSE (file ("b-03.wav").exists());

    // The state file beside a variation brings its sound back
    renderInto ("back.wav", { "--note", "C3", "--state", path ("a-4.tuutomat") });
    EXPECT_TRUE (same ("back.wav", "a-4.wav"));
}

TEST_F (SoundEffects, VariationsLeaveGainAndWhatIsPinnedAlone)
{
    // One setting is given by its choice name and one with its unit. They are read back below as
    // the index 1 and the plain value -6.
    renderInto ("set-%d.wav", { "--note", "C3", "--vary", "4", "--set", "type=Knatterer", "--set", "gain=-6 dB" });
    renderInto ("free-%d.wav", { "--note", "C3", "--vary", "2" });
    std::set<float> pressures;

    for (int i = 1; i <= 4; ++i)
    {
        const auto state = "set-" + juce::String (i) + ".tuutomat";
        EXPECT_EQ (valueIn (state, "type"), 1.0f);
        EXPECT_EQ (valueIn (state, "gain"), -6.0f);
        pressures.insert (valueIn (state, "pressure"));
    }

    // Four different pressures show that the settings not pinned are still drawn anew for each
    // number.
    EXPECT_EQ (pressures.size(), 4u);
    // With nothing pinned, gain stays at 0 instead of being drawn.
    EXPECT_EQ (valueIn ("free-1.tuutomat", "gain"), 0.0f);
    EXPECT_EQ (valueIn ("free-2.tuutomat", "gain"), 0.0f);

}

TEST_F (SoundEffects, VariationsAroundASoundStayNearIt)
{
    const auto tuba = juce::File (TUUTOMAT_PRESET_FOLDER).getChildFile ("Tuba.tuutomat").getFullPathName();
    renderInto ("tuba.wav", { "--note", "C3", "--preset", "Tuba" });
    // Spread 0 must return the centre itself, type and mode included, so these files have to match
    // the plain preset byte for byte.
    renderInto ("same-%d.wav", { "--note", "C3", "--vary", "2", "--around", tuba, "--spread", "0", "--no-state-files" });
    // --around takes a preset's name, in any case, or the path of a state file. Neither this run
    // nor the next names a seed, so the match of their first files also needs the default seed to
    // be the same in both.
    renderInto ("near-%d.wav", { "--note", "C3", "--vary", "3", "--around", "tuba", "--spread", "0.1", "--set", "type=2" });
    renderInto ("file-%d.wav", { "--note", "C3", "--vary", "1", "--around", tuba, "--spread=0.1", "--set", "type=2" });

    EXPECT_TRUE (same ("same-1.wav", "tuba.wav"));
    EXPECT_TRUE (same ("same-2.wav", "tuba.wav"));
    EXPECT_FALSE (file ("same-1.tuutomat").exists());
    EXPECT_TRUE (same ("near-1.wav", "file-1.wav")); // the preset and its state file are one sound
    EXPECT_FALSE (same ("near-1.wav", "near-2.wav"));

    TuutomatProcessor processor;
    // This processor is the reference: it holds the untouched preset, against which the saved
    // variations are measured.
    bank::applyPreset (*bank::findPreset ("Tuba"), processor);

    for (int i = 1; i <= 3; ++i)
    {
        const auto state = "near-" + juce::String (i) + ".tuutomat";
        EXPECT_EQ (valueIn (state, "type"), 2.0f);
        // Around a sound, gain keeps that sound's own value.
        EXPECT_EQ (valueIn (state, "gain"), processor.apvts.getRawParameterValue ("gain")->load());

        // These ids have plain ranges of 0 to 1, so plain differences can be held directly against
        // the spread of 0.1. The extra 0.0001 allows for rounding.
        for (const auto* id : { "pressure", "flutter", "cabin" }) // within a tenth of their range, 0 to 1
            EXPECT_NEAR (valueIn (state, id), processor.apvts.getRawParameterValue (id)->load(), 0.1001) << id;
    }
}

// Four machines, each with its share, write the files one run writes
TEST_F (SoundEffects, SharesOfABatchAreTheFilesOfOneRun)
{
    const juce::StringArray batch { "--note", "C3", "--hold", "0.1", "--tail", "0.3", "--vary", "8", "--seed", "5" };
    auto whole = batch;
    whole.addArray ({ "--jobs", "3" });
    renderInto ("one-%d.wav", whole);

    // --vary stays at 8 for each share, while --first and --count pick a part of it: first 3 and
    // count 2 give numbers 3 and 4. All shares write to one pattern without --force, so an overlap
    // would be refused as an existing file.
    for (const auto* first : { "1", "3", "5", "7" })
    {
        auto share = batch;
        share.addArray ({ "--first", first, "--count", "2", "--jobs", "1" });
        renderInto ("share-%d.wav", share);
    }

    // The last share starts at 7 and must end at 8, the total of the batch.
    EXPECT_FALSE (file ("share-9.wav").exists());

    for (int number = 1; number <= 8; ++number)
        for (const auto* extension : { ".wav", ".tuutomat" })
            EXPECT_TRUE (same ("one-" + juce::String (number) + extension, "share-" + juce::String (number) + extension)) << number;
}

TEST_F (SoundEffects, AllPresetsGoIntoFilesNamedAfterThem)
{
    // With --all-presets the field is "%s", filled with each preset's slug, and --set applies to
    // every preset. The two single renders below repeat the setting to be comparable.
    renderInto ("set-%s.flac", { "--note", "C3", "--hold", "0.2", "--all-presets", "--set", "gain=-3" });
    renderInto ("tuba.flac", { "--note", "C3", "--hold", "0.2", "--preset", "Tuba", "--set", "gain=-3" });
    renderInto ("lappen.flac", { "--note", "C3", "--hold", "0.2", "--preset", "Nasser Lappen", "--set", "gain=-3" });

    EXPECT_TRUE (same ("set-tuba.flac", "tuba.flac"));
    EXPECT_TRUE (same ("set-nasser-lappen.flac", "lappen.flac"));

    for (const auto& preset : bank::factoryPresets())
    {
        const auto name = "set-" + bank::presetSlug (preset) + ".flac";
        // The slug must leave no spaces, capitals or letters outside ASCII: "Nasser Lappen"
        // becomes "nasser-lappen".
        EXPECT_TRUE (name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-.")) << name;
        EXPECT_TRUE (file (name).existsAsFile()) << name;
    }

    // The count is exact, so a stray extra file fails the test just as a missing one does.
    EXPECT_EQ (numberOfFiles(), (int) bank::factoryPresets().size() + 3); // no state files beside them
}

TEST_F (SoundEffects, VariationFilesAreNeverReplacedWithoutForce)
{
    // The files in the way belong to later numbers, one a sound and one a state file. Every target
    // therefore has to be checked before the first is written.
    ASSERT_TRUE (file ("v-2.wav").replaceWithText ("keep"));
    ASSERT_TRUE (file ("w-3.tuutomat").replaceWithText ("keep"));
    const auto filesBefore = numberOfFiles();

    for (const auto* pattern : { "v-%d.wav", "w-%d.wav" })
    {
        const auto refused = run ({ "--note", "C3", "--vary", "3", "--out", path (pattern), "--quiet" });
        EXPECT_EQ (refused.exitCode, 1);
        EXPECT_TRUE (refused.err.contains ("exists; use --force")) << refused.err;
    }

    // An unchanged count shows that the refused runs did not leave the files of number 1 behind
    // either.
    EXPECT_EQ (numberOfFiles(), filesBefore);
    EXPECT_EQ (file ("v-2.wav").loadFileAsString(), "keep");

    renderInto ("v-%d.wav", { "--note", "C3", "--vary", "3", "--force" });
    // The text "keep" is not audio, so reading samples from the file proves that it was replaced.
    EXPECT_GT (read (file ("v-2.wav")).samples.getNumSamples(), 0);
}

TEST_F (SoundEffects, ProgressCountsFilesDoneOfTheTotalWithTheTimeLeft)
{
    const auto shown = run ({ "--note", "C3", "--vary", "4", "--out", path ("p-%d.wav") });
    EXPECT_EQ (shown.exitCode, 0);
    // Progress goes to the error stream. Each update starts with a carriage return and so
    // overwrites the one before; the spaces at the end of the last one blank out what a longer
    // line left behind.
    EXPECT_TRUE (shown.err.startsWith ("\rtuutomat-render: 1 of 4 files done (25 %), ")) << shown.err;
    EXPECT_TRUE (shown.err.contains ("2 of 4 files done (50 %), 0:")) << shown.err;
    EXPECT_TRUE (shown.err.endsWith ("4 of 4 files done (100 %), 0:00 left   \n")) << shown.err;

    const auto quiet = run ({ "--note", "C3", "--vary", "2", "--quiet", "--out", path ("q-%d.wav") });
    EXPECT_EQ (quiet.err, "");
}

TEST (Progress, TimeLeftFollowsTheRateSoFar)
{
    // The arguments are the seconds elapsed and the fraction done: 10 s for a quarter means 40 s
    // in all, so 30 s are left. Hours appear once they are needed, as for 3600 s at one half.
    EXPECT_EQ (render::Progress::timeLeft (10.0, 0.25), ", 0:30 left");
    EXPECT_EQ (render::Progress::timeLeft (60.0, 0.5), ", 1:00 left");
    EXPECT_EQ (render::Progress::timeLeft (3600.0, 0.5), ", 1:00:00 left");
    // With nothing done there is no rate to go by, so the text is left empty.
    EXPECT_EQ (render::Progress::timeLeft (5.0, 0.0), "");
}
} // namespace
