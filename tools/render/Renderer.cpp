/*
 * Plays a score through an audio processor block by block and passes the samples to a sink, which
 * either writes them out or holds them in memory. renderBlocks is the core that both public
 * functions reach: it checks the length, prepares the processor, gives each block its MIDI events
 * and stops at the end, after enough silence or at a failed write. renderAudioFile connects it to
 * the file directly, or through renderShaped when shaping is needed. renderScore uses the caller's
 * writer and applies no shaping.
 */
#include <tools/render/Renderer.h>
#include <tools/render/AudioFile.h>
#include <tools/render/Shaping.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace render
{
namespace
{
    // Only for times that checkLength() has let through
    juce::int64 toSamples (double seconds, double sampleRate)
    {
        // The assertion is there in debug builds only, so the earlier length check is what keeps
        // NaN and huge values away from llround, whose result for them is unspecified.
        jassert (seconds >= 0.0 && seconds <= maxRenderSeconds);
        // Rounds to the nearest sample: at 48000 Hz, 0.00002 s is 0.96 samples and becomes 1,
        // where truncating would give 0.
        return (juce::int64) std::llround (seconds * sampleRate);
    }

    // The longest the render can be: the score and the tail, at most
    double longestSeconds (const Score& score, const RenderOptions& options)
    {
        return score.endSeconds + options.tailSeconds.value_or (maxTailSeconds);
    }

    // Judges the upper limit, not the likely length: without --tail, a short score is counted with
    // the whole of maxTailSeconds and can be refused even if its output would soon fall silent.
    juce::Result checkLength (const Score& score, const RenderOptions& options)
    {
        const auto tail = options.tailSeconds.value_or (maxTailSeconds);
        const auto seconds = longestSeconds (score, options);

        // Written so that NaN fails too
        if (! (seconds <= options.maxSeconds))
            return juce::Result::fail ("the render would be up to " + juce::String (seconds, 1) + " s long ("
                                       + juce::String (score.endSeconds, 1) + " s of MIDI events and "
                                       + juce::String (tail, 1) + " s after them), more than the "
                                       + juce::String (options.maxSeconds) + " s that --max-seconds allows");

        // Less than half a sample in total rounds to nothing: at 48000 Hz, 0.00001 s is 0.48
        // samples and is refused.
        if (seconds * options.sampleRate < 0.5)
            return juce::Result::fail (juce::String ("there is nothing to render: ")
                                       + (options.note.has_value() ? "the note is held for no time" : "the MIDI file takes no time")
                                       + ", and --tail is 0");

        return juce::Result::ok();
    }

    // Counts how long the output has stayed below the silence level
    class SilenceWatch
    {
    public:
        explicit SilenceWatch (juce::int64 samplesNeeded) : needed (samplesNeeded) {}

        // The number of the block's samples up to the one that completes the silence, or -1
        int findEnd (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
        {
            // numSamples is the end index in the block, not a count from startSample, and the
            // result also counts from the block's start. With needed at 5 and a run of 3 carried
            // over, a quiet block searched from 0 returns 2.
            for (int i = startSample; i < numSamples; ++i)
            {
                auto quiet = true;

                // A sample is quiet only if it is below the level in every channel. NaN fails the
                // comparison, so it counts as sound and restarts the run.
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    quiet = quiet && std::abs (buffer.getSample (channel, i)) < silenceLevel;

                run = quiet ? run + 1 : 0;

                if (run >= needed)
                    return i + 1;
            }

            return -1;
        }

    private:
        const juce::int64 needed;
        // Kept between calls, so that a silence can span several blocks; one watch therefore
        // serves one render.
        juce::int64 run = 0;
    };

    // Takes each block's first numSamples samples; false when they cannot be written
    using SampleSink = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    juce::Result renderBlocks (juce::AudioProcessor& processor,
                               const Score& score,
                               const RenderOptions& options,
                               const SampleSink& sink,
                               Progress& progress)
    {
        // Refused before the processor is prepared, so this early return has no resources to
        // release.
        if (const auto result = checkLength (score, options); result.failed())
            return result;

        const auto rate = options.sampleRate;
        const auto blockSize = options.blockSize;
        // processBlock takes its input and leaves its output in the same buffer, which therefore
        // needs room for the larger of the two channel counts.
        const auto numChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());

        const auto eventsEnd = toSamples (score.endSeconds, rate);
        const auto untilSilent = ! options.tailSeconds.has_value();
        const auto end = eventsEnd + toSamples (options.tailSeconds.value_or (maxTailSeconds), rate);
        // 0 stands for a length not known in advance, as silence may end the render before the
        // limit.
        const auto knownSeconds = untilSilent ? 0.0 : (double) end / rate;
        SilenceWatch silence (toSamples (silenceSeconds, rate));

        // Set before prepareToPlay so that the processor can already take offline rendering into
        // account there. prepareToPlay does not itself store the rate and block size in the base
        // class, hence the separate call.
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        // The block's events, added at its end one by one through a buffer of one event: the
        // buffer's own addEvent looks for each event's place from the start, which makes a block
        // of many events at one instant cost their number squared
        juce::MidiBuffer midi, oneEvent;
        midi.ensureSize (4096);
        oneEvent.ensureSize (4096);

        auto nextEvent = 0;
        auto result = juce::Result::ok();

        for (juce::int64 position = 0; position < end;)
        {
            const auto numSamples = (int) std::min<juce::int64> (blockSize, end - position);

            midi.clear();

            // nextEvent carries on from block to block, so the events must be in time order: the
            // loop stops at the first one that belongs later. With blocks of 256, an event at
            // sample 256 waits for the second block and gets offset 0 there.
            for (; nextEvent < score.events.getNumEvents(); ++nextEvent)
            {
                const auto& message = score.events.getEventPointer (nextEvent)->message;
                const auto sample = toSamples (message.getTimeStamp(), rate);

                if (sample >= position + numSamples)
                    break;

                // Meta events, such as tempo and track names, are for files and not for the
                // processor; they are passed over but still consumed.
                if (! message.isMetaEvent())
                {
                    oneEvent.clear();
                    oneEvent.addEvent (message, (int) (sample - position));
                    // Appending the raw bytes keeps the buffer valid only because the events come
                    // in time order, so each offset is at least as large as the one before.
                    // oneEvent must be cleared first, or earlier events would be appended again.
                    midi.data.addArray (oneEvent.data);
                }
            }

            // The last block can be shorter: with end at 1000 and blocks of 256, it has 232
            // samples. The last argument keeps the allocated memory when shrinking. Clearing then
            // gives the processor silent input instead of its previous output.
            buffer.setSize (numChannels, numSamples, false, false, true);
            buffer.clear();
            processor.processBlock (buffer, midi);

            auto numToWrite = numSamples;
            auto silent = false;

            // Silence counts only once the events are over, so a long rest within the score does
            // not end the render. With eventsEnd at 1000 and a block from 768 to 1024, the search
            // starts at index 232; in later blocks it starts at 0.
            if (untilSilent && position + numSamples > eventsEnd)
            {
                const auto firstAfterEvents = (int) std::max<juce::int64> (0, eventsEnd - position);

                if (const auto silentEnd = silence.findEnd (buffer, firstAfterEvents, numSamples); silentEnd >= 0)
                {
                    // The rest of the block after the completed silence is dropped, so the file's
                    // length does not depend on where the block boundary falls.
                    numToWrite = silentEnd;
                    silent = true;
                }
            }

            // Leaves the loop rather than the function, so that the processor is still released
            // and the progress finished below.
            if (! sink (buffer, numToWrite))
            {
                result = juce::Result::fail ("cannot write the output file (is the disk full?)");
                break;
            }

            position += numToWrite;
            progress.update ((double) position / rate, knownSeconds);

            if (silent)
                break;
        }

        processor.releaseResources();
        progress.finish();
        return result;
    }

    // Samples kept until the render is complete, a channel in each vector
    class HeldSamples
    {
    public:
        explicit HeldSamples (int numChannels) : channels ((size_t) numChannels) {}

        bool add (const juce::AudioBuffer<float>& block, int numSamples)
        {
            for (size_t channel = 0; channel < channels.size(); ++channel)
            {
                const auto* data = block.getReadPointer ((int) channel);
                channels[channel].insert (channels[channel].end(), data, data + numSamples);
            }

            // Always true, to fit SampleSink; renderShaped limits the amount held before rendering
            // starts.
            return true;
        }

        // The held samples as a buffer over them
        juce::AudioBuffer<float> buffer()
        {
            std::vector<float*> pointers;

            for (auto& channel : channels)
                pointers.push_back (channel.data());

            // The buffer copies the list of pointers but not the samples, so it is valid only
            // while this object lives and nothing more is added. The first channel's size serves
            // for all, since add() extends each by the same amount.
            return { pointers.data(), (int) pointers.size(), channels.empty() ? 0 : (int) channels[0].size() };
        }

    private:
        std::vector<std::vector<float>> channels;
    };

    // Normalising can take the peak beyond full scale, which only floating-point WAV holds
    void warnOfClipping (const juce::AudioBuffer<float>& samples, int numSamples, const RenderOptions& options, const juce::File& file)
    {
        auto peak = 0.0f;

        // Measures only the part that is kept, so a peak in the trimmed end does not count.
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            peak = std::max (peak, samples.getMagnitude (channel, 0, numSamples));

        const auto holdsIt = options.format.value_or (AudioFileFormat::wav) == AudioFileFormat::wav && options.bitsPerSample == 32;

        // A peak of exactly 1.0 still fits; 2.0 is reported as +6.0 dBFS. This only warns, and the
        // file is written all the same.
        if (peak > 1.0f && ! holdsIt)
            std::fputs (("tuutomat-render: warning: --normalize puts the peak of " + file.getFileName().quoted ('\'') + " at +"
                         + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS: it clips\n").toRawUTF8(),
                        stderr);
    }

    // Trimming and normalising need the whole render before the first sample is written
    juce::Result renderShaped (juce::AudioProcessor& processor,
                               const Score& score,
                               const RenderOptions& options,
                               const SampleSink& sink,
                               Progress& progress,
                               const juce::File& file)
    {
        // The limit is in samples per channel, so a higher sample rate allows a shorter render.
        const auto maxHeldSeconds = (double) maxHeldSamples / options.sampleRate;

        if (longestSeconds (score, options) > maxHeldSeconds)
            return juce::Result::fail ("--trim and --normalize hold the render in memory, at most "
                                       + juce::String (juce::roundToInt (maxHeldSeconds)) + " s at this rate; this one could be "
                                       + juce::String (juce::roundToInt (longestSeconds (score, options))) + " s long");

        // Must match the channel count in renderBlocks, since add() reads one channel of the block
        // for each vector.
        const auto numChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        HeldSamples held (numChannels);
        const auto hold = [&held] (const auto& block, int numSamples) { return held.add (block, numSamples); };

        if (const auto result = renderBlocks (processor, score, options, hold, progress); result.failed())
            return result;

        // A view of the held samples, so held must outlive it. From here on only the first kept
        // samples matter, and they reach the sink in one call instead of block by block.
        auto samples = held.buffer();
        const auto kept = shape (samples, samples.getNumSamples(), options.sampleRate, options.shaping);
        warnOfClipping (samples, kept, options, file);

        if (! sink (samples, kept))
            return juce::Result::fail ("cannot write the output file (is the disk full?)");

        return juce::Result::ok();
    }
} // namespace

juce::Result renderScore (juce::AudioProcessor& processor,
                          const Score& score,
                          const RenderOptions& options,
                          juce::AudioFormatWriter& writer,
                          Progress& progress)
{
    return renderBlocks (processor, score, options, [&writer] (const auto& block, int numSamples)
    {
        return writer.writeFromAudioSampleBuffer (block, 0, numSamples);
    }, progress);
}

juce::Result renderAudioFile (juce::AudioProcessor& processor,
                              const Score& score,
                              const RenderOptions& options,
                              OutputFile& output,
                              Progress& progress)
{
    const auto format = options.format.value_or (AudioFileFormat::wav);
    const AudioFileSettings settings { format, options.sampleRate, processor.getTotalNumOutputChannels(),
                                       options.bitsPerSample, options.oggQuality.value_or (defaultOggQuality) };
    // Created before rendering, so that settings the format cannot take fail at once and not after
    // a long render.
    auto writer = AudioFileWriter::create (output, settings);

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + output.getDestination().getFullPathName().quoted ('\'') + " as "
                                   + describe (format) + " at " + juce::String (options.sampleRate) + " Hz");

    const auto write = [&writer] (const auto& block, int numSamples) { return writer->write (block, numSamples); };
    const auto result = options.shaping.isNeeded() ? renderShaped (processor, score, options, write, progress, output.getDestination())
                                                   : renderBlocks (processor, score, options, write, progress);

    // The sink reports only true or false, so a failure recorded by the output file itself is more
    // exact and takes precedence. Other errors, such as a render that is too long, pass through
    // unchanged.
    if (result.failed())
        return output.getWriteStatus().failed() ? output.getWriteStatus() : result;

    // Reached only after a complete render; a failure while finishing the file becomes the result
    // of the whole call.
    return writer->finish();
}
} // namespace render
