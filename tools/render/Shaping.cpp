/*
 * Sets the level of a finished render and trims its quiet end, with the whole render held in one
 * buffer. shape() scales first, looks for the end at that level, fades it, then scales what is
 * kept once more. The gain comes in one step from the sample peak, or from repeated measuring by
 * integratedLoudness(), which feeds libebur128 scaled copies and leaves the samples alone.
 * Trimming does not shorten the buffer: the returned count says how many samples still belong to
 * the render.
 */
#include <tools/render/Shaping.h>

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace render
{
namespace
{
    float peakOf (const juce::AudioBuffer<float>& samples, int numSamples)
    {
        auto peak = 0.0f;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            peak = std::max (peak, samples.getMagnitude (channel, 0, numSamples));

        return peak;
    }

    double decibels (double gain) { return 20.0 * std::log10 (gain); }
    double gainOf (double decibels) { return std::pow (10.0, decibels / 20.0); }

    // The gain that brings the samples to the target; 1 for silence. The loudness gates at a fixed
    // -70 LUFS, which a gain moves quiet passages across, so the gain is measured again until it
    // is within a thousandth of a decibel.
    double normalisingGain (const juce::AudioBuffer<float>& samples, int numSamples, double sampleRate, const Normalisation& normalisation)
    {
        if (normalisation.measure == Normalisation::Measure::peak)
        {
            const auto peak = peakOf (samples, numSamples);
            // A peak of 0.5 is about -6.02 dBFS, so a target of -1 needs 5.02 dB, a gain of about
            // 1.78. A peak of 0 would make the gain infinite.
            return peak > 0.0f ? gainOf (normalisation.target - decibels (peak)) : 1.0;
        }

        auto gain = 1.0;

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const auto loudness = integratedLoudness (samples, numSamples, sampleRate, gain);

            // Without a finite loudness the gain reached so far stands, which is 1 on the first
            // pass.
            if (! std::isfinite (loudness))
                return gain;

            const auto error = normalisation.target - loudness;
            // Measured at -23 for a target of -14, the gain grows by 9 dB, about 2.82 times, and
            // the next pass measures with it.
            gain *= gainOf (error);

            if (std::abs (error) < 0.001)
                break;
        }

        return gain;
    }

    int trim (juce::AudioBuffer<float>& samples, int numSamples, double sampleRate, double levelDb)
    {
        const auto threshold = (float) std::pow (10.0, levelDb / 20.0);
        // Stays -1 when no sample reaches the threshold: fadeStart is then 0, and at most the
        // fade's length is kept.
        auto lastLoud = -1;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        {
            const auto* data = samples.getReadPointer (channel);

            // Searches backwards, and only past what earlier channels found: with 900 found among
            // 1000 samples, the next channel is read from 999 down to 901.
            for (int i = numSamples; --i > lastLoud;)
                if (std::abs (data[i]) >= threshold)
                {
                    lastLoud = i;
                    break;
                }
        }

        const auto fadeStart = lastLoud + 1;
        const auto fadeLength = std::min (numSamples - fadeStart, (int) std::lround (trimFadeSeconds * sampleRate));

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            samples.applyGainRamp (channel, fadeStart, fadeLength, 1.0f, 0.0f);

        return fadeStart + fadeLength;
    }
} // namespace

double integratedLoudness (const juce::AudioBuffer<float>& samples, int numSamples, double sampleRate, double gain)
{
    const auto numChannels = samples.getNumChannels();
    // ebur128_destroy() takes the address of the pointer, so the deleter wraps it.
    const std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init ((unsigned int) numChannels, (unsigned long) std::lround (sampleRate), EBUR128_MODE_I),
        [] (ebur128_state* s) { ebur128_destroy (&s); });

    // Callers see the same value as for silence, so normalisingGain() keeps the gain it has.
    if (state == nullptr)
        return -std::numeric_limits<double>::infinity();

    // libebur128 takes interleaved frames; a second at a time keeps the copy small
    const auto chunk = std::max (1, (int) sampleRate);
    std::vector<float> frames ((size_t) (chunk * numChannels));

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto count = std::min (chunk, numSamples - start);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < count; ++i)
                frames[(size_t) (i * numChannels + channel)] = (float) (gain * samples.getSample (channel, start + i));

        ebur128_add_frames_float (state.get(), frames.data(), (size_t) count);
    }

    auto loudness = -std::numeric_limits<double>::infinity();
    ebur128_loudness_global (state.get(), &loudness);
    return loudness;
}

int shape (juce::AudioBuffer<float>& samples, int numSamples, double sampleRate, const Shaping& shaping)
{
    const auto normalise = [&] (int length)
    {
        if (shaping.normalisation.has_value())
            samples.applyGain (0, length, (float) normalisingGain (samples, length, sampleRate, *shaping.normalisation));
    };

    // Comes before the trim so that the trim level is compared with the samples at their new
    // level, not the level they were rendered at.
    normalise (numSamples);

    if (! shaping.trimLevel.has_value())
        return numSamples;

    // The end trimmed away held quiet blocks that the loudness's relative gate counted; the
    // second, small gain moves the trimmed end's level by as little
    const auto kept = trim (samples, numSamples, sampleRate, *shaping.trimLevel);
    // Measures the kept part alone. For a peak target the gain is about 1 here if the loudest
    // sample reached the trim level, as that sample is then kept.
    normalise (kept);
    return kept;
}
} // namespace render
