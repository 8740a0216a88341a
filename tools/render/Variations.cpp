/*
 * Turns one command line into a batch of renders, either numbered variations of a sound or all
 * factory presets, and makes the score that a single render plays. Both batches run the same
 * course: checkHold() refuses a note that would be silent, the output pattern is parsed and filled
 * into a list of targets, and renderTargets() checks these before it hands renderBatch() a
 * function that prepares one item. Each item gets a processor of its own, set up by a callback
 * that differs between the two batches. The order inside that callback decides which settings win.
 */
#include <tools/render/Variations.h>

#include <engine/Params.h>
#include <processor/FactoryBank.h>
#include <processor/Variation.h>
#include <tools/render/BatchRender.h>
#include <tools/render/FilePattern.h>
#include <tools/render/OutputFile.h>
#include <tools/render/ParameterNames.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace render
{
namespace
{
    // The IDs of the parameters that --set names
    juce::StringArray pinnedIds (const RenderOptions& options, const TuutomatProcessor& processor)
    {
        // Holds parameter IDs rather than the names as typed; checkHold() looks for "mode" among
        // them. A name that matches no parameter is skipped here without an error.
        juce::StringArray ids;

        for (const auto& setting : options.settings)
            if (const auto* parameter = findParameter (processor, setting.first))
                ids.add (idOf (*parameter));

        return ids;
    }

    // A variation drawn afresh (plain values) or around the processor's sound (normalised values)
    void applyVariation (const RenderOptions& options, std::uint64_t seed, int number, TuutomatProcessor& processor)
    {
        const auto pinned = pinnedIds (options, processor);

        if (options.around.isEmpty())
        {
            // The host's side of a parameter takes values from 0 to 1, so the plain values drawn
            // here are converted first.
            for (const auto& [id, value] : tuut::drawVariation (seed, number, pinned))
                if (auto* parameter = processor.apvts.getParameter (id))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

            return;
        }

        // Read before the loop below changes the processor, so every draw is around the sound that
        // the set-up gave.
        const auto centre = tuut::normalisedSettings (processor);

        for (const auto& [id, value] : tuut::drawAround (centre, options.spread.value_or (defaultSpread), seed, number, pinned))
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (value);
    }

    // Needs options.note to be set. The hold time given wins over the "length" setting: with a
    // hold of 0.25 and a length of 2 the note lasts 0.25 s. The processor must be set up before
    // this, as its length is read now.
    Score noteScoreFor (const TuutomatProcessor& processor, const RenderOptions& options)
    {
        const auto length = std::min (processor.apvts.getRawParameterValue ("length")->load(), tuut::kEndlessLength);
        return oneNoteScore (*options.note, options.velocity.value_or (100), options.holdSeconds.value_or (length));
    }

    // A note that lasts while its key is held ends as it starts when held for no time
    juce::Result silentHold()
    {
        return juce::Result::fail ("--hold 0 releases the note as it starts, which plays nothing in \"Halten\" mode: "
                                   "hold it longer, or play it \"Einmalig\" (--set mode=Einmalig)");
    }

    // A batch draws "Halten" for some of its variations, and some presets bring it: with --hold 0
    // a batch needs --set mode=Einmalig
    juce::Result checkHold (const RenderOptions& options, const SetUp& setUp)
    {
        // An absent --hold also differs from 0.0, so only an explicit 0 goes on to the check.
        if (! options.note.has_value() || options.holdSeconds != 0.0)
            return juce::Result::ok();

        // A processor for this check alone, to see which mode the command line sets before any
        // preset or variation comes in.
        TuutomatProcessor commandLine;

        if (const auto result = setUp (commandLine); result.failed())
            return result;

        // Both conditions are needed: a mode that is not pinned could still be changed by a
        // variation, and a pinned one may be "Halten". The raw value is a float, and below 0.5 it
        // means "Halten".
        if (pinnedIds (options, commandLine).contains ("mode") && commandLine.apvts.getRawParameterValue ("mode")->load() >= 0.5f)
            return juce::Result::ok();

        return silentHold();
    }

    // The files of one batch item; its place in the list is the item's index.
    struct Target
    {
        juce::File sound, state; // state: none without state files
    };

    // Every name is checked before the first file is written: none too long, none given twice (as
    // "take.%d" would give every state file the name "take.tuutomat"), none there already
    juce::Result checkTargets (const RenderOptions& options, const std::vector<Target>& targets)
    {
        // Sound and state files share one set, so a sound file that has the name of another item's
        // state file is found too.
        std::set<juce::String> names;

        for (const auto& target : targets)
        {
            // An output pattern ending in ".tuutomat" leads here. The check for repeated names
            // would stop it as well, but with advice that does not help.
            if (target.sound == target.state)
                return juce::Result::fail ("the output pattern names the state files themselves; give the sound files another extension");

            for (const auto& file : { target.sound, target.state })
            {
                if (file == juce::File())
                    continue;

                const auto quoted = file.getFullPathName().quoted ('\'');

                if (OutputFile::isNameTooLong (file))
                    return juce::Result::fail ("cannot write " + quoted + ": " + juce::String (std::strerror (ENAMETOOLONG)));

                if (! names.insert (file.getFullPathName()).second)
                    return juce::Result::fail ("the output pattern gives more than one file the name " + quoted
                                               + "; put the number before the extension");

                if (file.exists() && ! options.force)
                    return juce::Result::fail (quoted + " exists; use --force to overwrite it");
            }
        }

        return juce::Result::ok();
    }

    // Sets up the processor for item `index` (from 0) of a batch
    using SetUpItem = std::function<juce::Result (int index, TuutomatProcessor& processor)>;

    juce::Result renderTargets (const RenderOptions& options,
                                const juce::Array<juce::File>& inputs,
                                const std::vector<Target>& targets,
                                const SetUpItem& setUp)
    {
        if (const auto result = checkTargets (options, targets); result.failed())
            return result;

        // A MIDI file is read once and its score shared by the items. With a note this score stays
        // empty and unused.
        auto midiScore = std::make_shared<Score>();

        if (! options.note.has_value())
            if (const auto result = loadScore (options.midiFile, *midiScore); result.failed())
                return result;

        const auto jobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();

        // The function holds references to targets, setUp and midiScore, so it must not be called
        // after renderTargets() returns. Its numbers count from 1 and the lists from 0: number 3
        // takes targets[2] and calls setUp with 2.
        return renderBatch ((int) targets.size(), jobs, options, inputs, [&] (int number, BatchItem& item)
        {
            auto processor = std::make_unique<TuutomatProcessor>();

            if (const auto result = setUp (number - 1, *processor); result.failed())
                return result;

            // The note's score is made for each item after its set-up, since the length that sets
            // the hold time can differ from one to the next. It reads the processor, which is
            // therefore moved into the item only afterwards.
            item.score = options.note.has_value() ? std::make_shared<Score> (noteScoreFor (*processor, options)) : midiScore;
            item.wavFile = targets[(size_t) number - 1].sound;
            item.stateFile = targets[(size_t) number - 1].state;
            item.processor = std::move (processor);
            return juce::Result::ok();
        });
    }
} // namespace

juce::Result scoreFor (const TuutomatProcessor& processor, const RenderOptions& options, Score& score)
{
    if (! options.note.has_value())
        return loadScore (options.midiFile, score);

    score = noteScoreFor (processor, options);

    // The note's score ends at 0 when it is held for no time. Only "Halten" mode refuses that; a
    // MIDI file has returned above and is not checked.
    return score.endSeconds == 0.0 && processor.apvts.getRawParameterValue ("mode")->load() < 0.5f ? silentHold() : juce::Result::ok();
}

juce::Result renderVariations (const RenderOptions& options, const juce::Array<juce::File>& inputs, const SetUp& setUp)
{
    if (const auto result = checkHold (options, setUp); result.failed())
        return result;

    FilePattern pattern;

    if (const auto result = FilePattern::parse (options.outFile.getFileName(), pattern); result.failed())
        return result;

    const auto first = options.first.value_or (1);
    // Without --count the batch runs to the last variation: 10 variations from number 4 on make 7,
    // numbers 4 to 10.
    const auto count = options.count.value_or (options.variations - first + 1);
    std::vector<Target> targets;

    for (int number = first; number < first + count; ++number)
    {
        // The file name carries the variation's own number, not its place in this batch. For
        // number 4, "take%d.wav" gives "take4.wav" and the state file "take4.tuutomat" in the same
        // folder.
        const auto sound = options.outFile.getSiblingFile (pattern.fill (number));
        targets.push_back ({ sound, options.noStateFiles ? juce::File() : sound.withFileExtension ("tuutomat") });
    }

    const auto seed = options.seed.value_or (1);

    // Each variation is drawn after the command line's set-up, around the sound that gives
    return renderTargets (options, inputs, targets, [&] (int index, TuutomatProcessor& processor)
    {
        const auto result = setUp (processor);

        // Index 0 is variation `first`, which matches the order in which the targets were listed.
        if (result.wasOk())
            applyVariation (options, seed, first + index, processor);

        return result;
    });
}

juce::Result renderAllPresets (const RenderOptions& options, const juce::Array<juce::File>& inputs, const SetUp& setUp)
{
    if (const auto result = checkHold (options, setUp); result.failed())
        return result;

    FilePattern pattern;

    if (const auto result = FilePattern::parse (options.outFile.getFileName(), pattern, FilePattern::Field::name); result.failed())
        return result;

    const auto& presets = bank::factoryPresets();
    std::vector<Target> targets;

    // Listed in the order of the presets, because the index of a target also picks its preset
    // below. The empty second file means no state file, and checkTargets() passes over it.
    for (const auto& preset : presets)
        targets.push_back ({ options.outFile.getSiblingFile (pattern.fill (bank::presetSlug (preset))), {} });

    // The preset first, then whatever --set gives
    return renderTargets (options, inputs, targets, [&] (int index, TuutomatProcessor& processor)
    {
        bank::applyPreset (presets[(size_t) index], processor);
        return setUp (processor);
    });
}
} // namespace render
