// The parts of the renderer's sound-effect uses: note names, file patterns, variations and the
// batch that renders them.

#include <processor/TuutomatProcessor.h>
#include <processor/Variation.h>
#include <tools/render/BatchRender.h>
#include <tools/render/FilePattern.h>
#include <tools/render/NoteName.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using namespace render;
using tuut::drawVariation;
using tuut::Setting;

TEST (NoteName, NamesNotesAsTheEditorsKeyboardDoes)
{
    // Octaves turn over at C, so a note is 12 * (octave + 1) plus its semitone: C4 is 12 * 5 = 60.
    // The accidental is added last and may cross the octave: Cb4 is 60 - 1 = 59, B#3 is 59 + 1 =
    // 60. B and H name the same key, and a bare number is the note itself.
    const std::map<juce::String, int> names { { "C4", 60 }, { "C3", 48 }, { "c3", 48 }, { "C#3", 49 }, { "F#2", 42 },
                                              { "A4", 69 }, { "C-1", 0 }, { "G9", 127 }, { " D5 ", 74 },
                                              { "B3", 59 }, { "H3", 59 }, { "h3", 59 }, { "Bb3", 58 }, { "Eb4", 63 },
                                              { "Db3", 49 }, { "Cb4", 59 }, { "B#3", 60 }, { "Gb9", 126 },
                                              { "60", 60 }, { "0", 0 }, { "127", 127 } };

    for (const auto& [text, note] : names)
        EXPECT_EQ (noteFromText (text), std::optional<int> (note)) << text;

    // The range 0 to 127 holds for the finished note, not for the letter and octave: G9 is 127 and
    // passes, but G#9 and Ab9 come to 128 and Cb-1 to -1. The rest are malformed: no octave, no
    // letter, two accidentals, or an accidental after the octave.
    for (const auto* text : { "X3", "C10", "G#9", "Ab9", "Cb-1", "C-2", "128", "-1", "4.5", "", "C", "#3", "C##3", "Cbb3", "C3b" })
        EXPECT_EQ (noteFromText (text), std::nullopt) << text;
}

TEST (FilePattern, TakesExactlyOneNumberField)
{
    // A doubled percent sign stands for one literal percent sign and is not a field. A width
    // without a leading zero pads with spaces, so "%3d" gives "  7".
    const std::map<juce::String, juce::String> filled { { "pups-%03d.wav", "pups-007.wav" }, { "%d.wav", "7.wav" },
                                                        { "a%i", "a7" }, { "%3d", "  7" }, { "100%%-%02d", "100%-07" } };

    for (const auto& [text, seven] : filled)
    {
        FilePattern pattern;
        ASSERT_TRUE (FilePattern::parse (text, pattern).wasOk()) << text;
        EXPECT_EQ (pattern.fill (7), seven);
    }

    FilePattern wide;
    ASSERT_TRUE (FilePattern::parse ("pups-%03d.wav", wide).wasOk());
    // The width is a minimum: 1234 has four digits and is written whole, not cut to three.
    EXPECT_EQ (wide.fill (1234), "pups-1234.wav");
    EXPECT_EQ (wide.getWidth(), 3);

    FilePattern named;
    // The kind of field must be asked for. With Field::name "%s" is accepted, while the next parse
    // leaves the argument out, gets the number kind and refuses the same field.
    ASSERT_TRUE (FilePattern::parse ("100%%-%s.ogg", named, FilePattern::Field::name).wasOk());
    EXPECT_EQ (named.fill ("tuba"), "100%-tuba.ogg");
    EXPECT_TRUE (FilePattern::parse ("%s.wav", named).getErrorMessage().contains ("other than a number"));
    EXPECT_TRUE (FilePattern::parse ("%s-%s.wav", named, FilePattern::Field::name).getErrorMessage().contains ("more than one"));

    // The value is the part of the message that tells the cases apart. An escaped percent sign
    // alone counts as no field, while a percent sign with no valid conversion after it, even at
    // the very end, counts as a wrong one.
    const std::map<juce::String, juce::String> refused { { "pups.wav", "no field" }, { "100%%.wav", "no field" },
                                                         { "%d-%d.wav", "more than one" }, { "%s.wav", "other than a number" },
                                                         { "%x.wav", "other than a number" }, { "%.wav", "other than a number" },
                                                         { "pups-%", "other than a number" }, { "%0123d", "other than a number" } };

    for (const auto& [text, says] : refused)
    {
        FilePattern pattern;
        const auto result = FilePattern::parse (text, pattern);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_TRUE (result.getErrorMessage().contains (says)) << result.getErrorMessage();
        // The message must also quote the whole pattern, so that a user can see which text was
        // refused.
        EXPECT_TRUE (result.getErrorMessage().contains (text.quoted ('\''))) << result.getErrorMessage();
    }
}

std::map<juce::String, float> asMap (const std::vector<Setting>& settings)
{
    // The map drops the order of the settings and keeps one entry per id, so sizes taken from it
    // count distinct ids, and two draws can be compared id by id.
    return { settings.begin(), settings.end() };
}

TEST (Variation, IsFixedBySeedAndNumberAlone)
{
    // The generator and the ranges are part of the renderer's promise: variation 7 of seed 42 is
    // this on every machine. Change them only knowing that every user's seeds then sound anew
    // (as they did in 1.1.0, when seed and number stopped being mixed symmetrically).
    const auto seven = asMap (drawVariation (42, 7, {}));
    // These are plain values, not normalised ones: type and mode are choice indices, here 3 and 1.
    const std::map<juce::String, float> expected {
        { "type", 3.0f }, { "mode", 1.0f }, { "pressure", 0.826267481f }, { "length", 0.25837177f },
        { "flutter", 0.145590976f }, { "wetness", 0.473240316f }, { "tension", 0.360337257f },
        { "cheeks", 0.223313913f }, { "sag", 0.330896229f }, { "release", 0.363797188f },
        { "cabin", 0.137218773f },
    };

    // The size is checked first because the loop visits just the expected ids and would not notice
    // an extra one.
    ASSERT_EQ (seven.size(), expected.size());

    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (seven.at (id), value) << id;

    // Drawing again must give exactly equal floats, so no generator state may carry over from one
    // call to the next. The two calls after it change the number and the seed, one at a time.
    EXPECT_EQ (asMap (drawVariation (42, 7, {})), seven);
    EXPECT_NE (asMap (drawVariation (42, 8, {})), seven);
    EXPECT_NE (asMap (drawVariation (43, 7, {})), seven);
}

// The old generator gave variation k of seed S the settings of variation S of seed k
TEST (Variation, EverySeedAndNumberGivesItsOwnSettings)
{
    // Whole setting lists are compared, so any two of the 100 * 100 pairs that drew the same list
    // would merge and leave fewer than 10000 entries. Ranges starting at 1 include mirrored pairs
    // such as (1, 2) and (2, 1).
    std::set<std::vector<Setting>> drawn;

    for (std::uint64_t seed = 1; seed <= 100; ++seed)
        for (int number = 1; number <= 100; ++number)
            drawn.insert (drawVariation (seed, number, {}));

    EXPECT_EQ (drawn.size(), 10000u);
}

TEST (Variation, LeavesGainAndPinnedSettingsAloneAndTheOthersAsTheyWere)
{
    const auto all = asMap (drawVariation (5, 3, {}));
    EXPECT_EQ (all.count ("gain"), 0u);
    EXPECT_EQ (all.size(), 11u);

    auto pinned = asMap (drawVariation (5, 3, { "type", "length" }));
    EXPECT_EQ (pinned.count ("type") + pinned.count ("length"), 0u);

    // Exact equality means that pinning an id must not shift what the others draw. If a pinned
    // setting simply skipped its turn in a shared random sequence, the settings after it would get
    // different values.
    for (const auto& [id, value] : pinned)
        EXPECT_EQ (all.at (id), value) << id;
}

TEST (Variation, AroundASoundMovesEachSettingWithinTheSpread)
{
    TuutomatProcessor processor;
    // A centre near the top of the range makes the limit visible: 0.85 + 0.1 stays below 1, while
    // 0.85 + 0.5 would reach 1.35 and has to be held at 1.
    processor.apvts.getParameter ("pressure")->setValueNotifyingHost (0.85f);
    const auto centre = tuut::normalisedSettings (processor);
    ASSERT_EQ (centre.size(), 12u);

    for (const auto spread : { 0.0, 0.1, 0.5 })
    {
        std::set<float> pressures;

        for (int number = 1; number <= 100; ++number)
        {
            const auto moved = asMap (tuut::drawAround (centre, spread, 3, number, { "type" }));
            EXPECT_EQ (moved.size(), 10u); // not "gain", not the pinned "type"
            EXPECT_EQ (moved, asMap (tuut::drawAround (centre, spread, 3, number, { "type" })));

            // The centre lists all 12 settings but a draw omits gain and the pinned type, so ids
            // without a drawn value are passed over.
            for (const auto& [id, value] : centre)
                if (moved.count (id) != 0)
                {
                    // Distances are measured on the normalised 0 to 1 scale, so one spread fits
                    // every parameter. The small allowance covers float rounding.
                    EXPECT_LE (std::abs (moved.at (id) - value), spread + 1.0e-6) << id;
                    EXPECT_TRUE (moved.at (id) >= 0.0f && moved.at (id) <= 1.0f) << id;
                }

            pressures.insert (moved.at ("pressure"));
        }

        // With spread 0 all 100 numbers must give the same pressure; with any other spread at
        // least two must differ.
        EXPECT_EQ (pressures.size() == 1, spread == 0.0) << spread;
        // The last element of the set is the largest pressure. It is exactly 1 just for spread
        // 0.5, where some draws pass the top and are held there; with 0.1 the highest possible is
        // about 0.95.
        EXPECT_EQ (*pressures.rbegin() == 1.0f, spread == 0.5) << spread; // kept within the range
    }
}

// Within each parameter's own range, so that nothing drawn is clamped, and never endless
TEST (Variation, DrawsWithinTheParametersRanges)
{
    TuutomatProcessor processor;
    std::map<juce::String, std::set<float>> seen;

    for (int number = 1; number <= 200; ++number)
        for (const auto& [id, value] : drawVariation (11, number, {}))
        {
            // drawVariation returns plain values, so they are compared with the start and end of
            // the parameter's own range and not with 0 and 1.
            const auto& range = processor.apvts.getParameter (id)->getNormalisableRange();
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
            seen[id].insert (value);
        }

    EXPECT_LT (*seen["length"].rbegin(), tuut::kEndlessFrom);
    // Over 200 draws each of the four types and both modes must turn up. Pressure is continuous,
    // so nearly every draw should give a new value.
    EXPECT_EQ (seen["type"].size(), 4u);
    EXPECT_EQ (seen["mode"].size(), 2u);
    EXPECT_GT (seen["pressure"].size(), 150u);
}
} // namespace

namespace
{
TEST (BatchRender, StopsAtAFailureWithEveryFileWholeOrAbsent)
{
    // createTempFile just picks an unused name, so the folder has to be created before anything is
    // written to it.
    const auto folder = juce::File::createTempFile ("tuutomat-batch-test");
    ASSERT_TRUE (folder.createDirectory());

    RenderOptions options;
    options.quiet = true;
    // Without a tail a file is exactly as long as its score, which the sample count at the end
    // relies on.
    options.tailSeconds = 0.0;

    // The callback fills in one item per number. When it fails, its message becomes the result of
    // the whole batch, unchanged.
    const auto result = renderBatch (8, 2, options, {}, [&folder] (int number, BatchItem& item)
    {
        if (number == 4)
            return juce::Result::fail ("number four is missing");

        // Each item owns its processor, so items rendered at the same time share no sound state.
        item.processor = std::make_unique<TuutomatProcessor>();
        item.score = std::make_shared<render::Score> (oneNoteScore (48, 100, 0.2));
        item.wavFile = folder.getChildFile (juce::String (number) + ".wav");
        item.stateFile = item.wavFile.withFileExtension ("tuutomat");
        return juce::Result::ok();
    });

    EXPECT_EQ (result.getErrorMessage(), "number four is missing");

    // Items begun before the failure are finished, each with its state file; none after it is made
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        EXPECT_LT (file.getFileNameWithoutExtension().getIntValue(), 4) << file.getFileName();
        // Both names are derived from whichever file the loop is at, so a sound without its state
        // file fails, and so does a state file without its sound.
        EXPECT_TRUE (file.withFileExtension ("wav").existsAsFile() && file.withFileExtension ("tuutomat").existsAsFile());

        if (file.hasFileExtension ("wav"))
        {
            juce::WavAudioFormat wav;
            // createReaderFor takes over the released stream, and the true makes it delete the
            // stream if no reader can be made.
            const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            // 9600 samples are 0.2 s at 48000 Hz; a file cut off by the failure would be shorter.
            EXPECT_EQ (reader->lengthInSamples, 9600); // the whole 0.2 s
        }
    }

    folder.deleteRecursively();
}
} // namespace
