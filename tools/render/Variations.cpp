#include <tools/render/Variations.h>

#include <engine/Params.h>
#include <processor/Variation.h>
#include <tools/render/BatchRender.h>
#include <tools/render/FilePattern.h>
#include <tools/render/ParameterNames.h>

#include <algorithm>

namespace render
{
namespace
{
    // The IDs of the parameters that --set names
    juce::StringArray pinnedIds (const RenderOptions& options, const TuutomatProcessor& processor)
    {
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
            for (const auto& [id, value] : tuut::drawVariation (seed, number, pinned))
                if (auto* parameter = processor.apvts.getParameter (id))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

            return;
        }

        const auto centre = tuut::normalisedSettings (processor);

        for (const auto& [id, value] : tuut::drawAround (centre, options.spread.value_or (defaultSpread), seed, number, pinned))
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (value);
    }

    Score noteScoreFor (const TuutomatProcessor& processor, const RenderOptions& options)
    {
        const auto length = std::min (processor.apvts.getRawParameterValue ("length")->load(), tuut::kEndlessLength);
        return oneNoteScore (*options.note, options.velocity.value_or (100), options.holdSeconds.value_or (length));
    }

    struct Target
    {
        juce::File wav, state; // state: none without state files
    };

    Target targetOf (const RenderOptions& options, const FilePattern& pattern, int number)
    {
        const auto wav = options.outFile.getSiblingFile (pattern.fill (number));
        return { wav, options.noStateFiles ? juce::File() : wav.withFileExtension ("tuutomat") };
    }

    // Every name is checked before the first file is written
    juce::Result checkTargets (const RenderOptions& options, const FilePattern& pattern)
    {
        for (int number = 1; number <= options.variations; ++number)
        {
            const auto target = targetOf (options, pattern, number);

            if (target.wav == target.state)
                return juce::Result::fail ("the output pattern names the state files themselves; give the sound files another extension");

            for (const auto& file : { target.wav, target.state })
                if (file != juce::File() && file.exists() && ! options.force)
                    return juce::Result::fail (file.getFullPathName().quoted ('\'') + " exists; use --force to overwrite it");
        }

        return juce::Result::ok();
    }
} // namespace

juce::Result scoreFor (const TuutomatProcessor& processor, const RenderOptions& options, Score& score)
{
    if (! options.note.has_value())
        return loadScore (options.midiFile, score);

    score = noteScoreFor (processor, options);
    return juce::Result::ok();
}

juce::Result renderVariations (const RenderOptions& options, const juce::Array<juce::File>& inputs, const SetUp& setUp)
{
    FilePattern pattern;

    if (const auto result = FilePattern::parse (options.outFile.getFileName(), pattern); result.failed())
        return result;

    if (const auto result = checkTargets (options, pattern); result.failed())
        return result;

    Score midiScore;

    if (! options.note.has_value())
        if (const auto result = loadScore (options.midiFile, midiScore); result.failed())
            return result;

    const auto seed = options.seed.value_or (1);
    const auto jobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();

    return renderBatch (options.variations, jobs, options, inputs, [&] (int number, BatchItem& item)
    {
        auto processor = std::make_unique<TuutomatProcessor>();

        if (const auto result = setUp (*processor); result.failed())
            return result;

        applyVariation (options, seed, number, *processor);

        item.score = options.note.has_value() ? noteScoreFor (*processor, options) : midiScore;

        const auto target = targetOf (options, pattern, number);
        item.wavFile = target.wav;
        item.stateFile = target.state;
        item.processor = std::move (processor);
        return juce::Result::ok();
    });
}
} // namespace render
