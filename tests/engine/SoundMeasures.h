#pragma once

#include <engine/Voice.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Plays tuut::Voice directly and measures what comes out.
namespace sound
{

inline constexpr float kSampleRate = 48000.0f;

inline int samplesIn (double seconds)
{
    return static_cast<int> (seconds * kSampleRate);
}

// One note as the synthesiser voice would start it.
struct Note
{
    tuut::VoiceInputs inputs;
    int note = 48;
    float velocity = 0.8f;
    float bend = 0.0f;
    float sampleRate = kSampleRate;
    std::uint32_t startedNotes = 1;

    Note& type (tuut::Type t)
    {
        inputs.params.type = t;
        return *this;
    }

    Note& params (const tuut::Params& p)
    {
        inputs.params = p;
        return *this;
    }

    tuut::Voice start() const
    {
        tuut::Voice voice;
        voice.start (inputs, note, velocity, bend, sampleRate, startedNotes);
        return voice;
    }
};

inline std::vector<float> render (tuut::Voice& voice, int samples)
{
    std::vector<float> out (static_cast<std::size_t> (samples));

    for (auto& s : out)
        s = voice.nextSample();

    return out;
}

// Renders a held note, releasing the key after releaseAfter samples (never when negative).
inline std::vector<float> play (const Note& note, double seconds, double releaseAfter = -1.0)
{
    auto voice = note.start();
    const auto releaseAt = releaseAfter < 0.0 ? -1 : samplesIn (releaseAfter);
    std::vector<float> out (static_cast<std::size_t> (samplesIn (seconds)));

    for (int i = 0; i < static_cast<int> (out.size()); ++i)
    {
        if (i == releaseAt)
            voice.released = true;

        out[static_cast<std::size_t> (i)] = voice.nextSample();
    }

    return out;
}

struct Take
{
    std::vector<float> samples;
    int bubbles = 0; // bubbles started
};

// Renders at most `samples` samples, fewer once the voice has fallen silent, releasing the key
// at sample releaseAt (never when negative), and counts the bubbles the voice starts.
inline Take playCountingBubbles (tuut::Voice& voice, int samples, int releaseAt = -1)
{
    Take take;

    for (int i = 0; i < samples && voice.active; ++i)
    {
        if (i == releaseAt)
            voice.released = true;

        float before[4];

        for (int b = 0; b < 4; ++b)
            before[b] = voice.bubbles[b].amplitude;

        take.samples.push_back (voice.nextSample());

        // A slot whose amplitude grows has just been given a new bubble.
        for (int b = 0; b < 4; ++b)
            if (voice.bubbles[b].amplitude > before[b])
                ++take.bubbles;
    }

    return take;
}

inline double rms (const std::vector<float>& x, double from, double to)
{
    const auto begin = static_cast<std::size_t> (samplesIn (from));
    const auto end = std::min (x.size(), static_cast<std::size_t> (samplesIn (to)));
    double sum = 0.0;

    for (auto i = begin; i < end; ++i)
        sum += static_cast<double> (x[i]) * x[i];

    return end > begin ? std::sqrt (sum / static_cast<double> (end - begin)) : 0.0;
}

// Normalised autocorrelation at a lag over a window.
inline double correlation (const std::vector<float>& x, std::size_t begin, std::size_t length,
                           std::size_t lag)
{
    double xy = 0.0, xx = 0.0, yy = 0.0;

    for (auto i = begin; i < begin + length; ++i)
    {
        xy += static_cast<double> (x[i]) * x[i + lag];
        xx += static_cast<double> (x[i]) * x[i];
        yy += static_cast<double> (x[i + lag]) * x[i + lag];
    }

    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
}

struct Periodicity
{
    double frequency = 0.0; // Hz
    double strength = 0.0;  // normalised autocorrelation at the period, 1 for a perfectly periodic sound
};

// The strongest period with a frequency between low and high Hz, in a window starting at
// `from` seconds and lasting `length` seconds; refined between lags by a parabola.
inline Periodicity periodicity (const std::vector<float>& x, double from, double length, double low,
                                double high)
{
    const auto begin = static_cast<std::size_t> (samplesIn (from));
    const auto count = static_cast<std::size_t> (samplesIn (length));
    const auto shortest = static_cast<std::size_t> (kSampleRate / high);
    const auto longest = static_cast<std::size_t> (kSampleRate / low) + 1;

    auto best = shortest;
    auto bestValue = -2.0;

    for (auto lag = shortest; lag <= longest; ++lag)
    {
        const auto value = correlation (x, begin, count, lag);

        if (value > bestValue)
        {
            bestValue = value;
            best = lag;
        }
    }

    auto lag = static_cast<double> (best);

    if (best > shortest && best < longest)
    {
        const auto before = correlation (x, begin, count, best - 1);
        const auto after = correlation (x, begin, count, best + 1);
        const auto curvature = before - 2.0 * bestValue + after;

        if (curvature < 0.0)
            lag += 0.5 * (before - after) / curvature;
    }

    return { kSampleRate / lag, bestValue };
}

inline double semitones (double frequency, double reference)
{
    return 12.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (double note)
{
    return 440.0 * std::exp2 ((note - 69.0) / 12.0);
}

// How unevenly the level moves from one short window to the next: the standard deviation of the
// log ratio of neighbouring window levels. A steady or smoothly decaying level gives about 0.
inline double levelRoughness (const std::vector<float>& x, double from, double to, double window)
{
    std::vector<double> steps;
    auto previous = rms (x, from, from + window);

    for (auto t = from + window; t + window <= to; t += window)
    {
        const auto level = rms (x, t, t + window);
        steps.push_back (std::log (level / previous));
        previous = level;
    }

    double mean = 0.0, square = 0.0;

    for (auto s : steps)
        mean += s;

    mean /= static_cast<double> (steps.size());

    for (auto s : steps)
        square += (s - mean) * (s - mean);

    return std::sqrt (square / static_cast<double> (steps.size()));
}

// Mean squared slope over mean squared value: grows with the weight of high frequencies.
inline double brightness (const std::vector<float>& x, double from, double to)
{
    const auto begin = static_cast<std::size_t> (samplesIn (from));
    const auto end = static_cast<std::size_t> (samplesIn (to));
    double slope = 0.0, level = 0.0;

    for (auto i = begin + 1; i < end; ++i)
    {
        const auto d = static_cast<double> (x[i]) - x[i - 1];
        slope += d * d;
        level += static_cast<double> (x[i]) * x[i];
    }

    return slope / level;
}

// The first sample index from which the voice returns nothing but exact zeros, or -1.
inline long silentFrom (const std::vector<float>& x)
{
    auto i = static_cast<long> (x.size());

    while (i > 0 && x[static_cast<std::size_t> (i - 1)] == 0.0f)
        --i;

    return i < static_cast<long> (x.size()) ? i : -1;
}

} // namespace sound
