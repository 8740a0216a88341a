#include <processor/CabinReverb.h>

#include <engine/CpuFeatures.h>
#include <engine/Maths.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{

// Four lanes in the compilers' vector types, which every processor's vector unit runs
using Floats = float __attribute__ ((vector_size (16)));
using Ints = std::int32_t __attribute__ ((vector_size (16)));

Floats loaded (const float* values) noexcept
{
    Floats x;
    std::memcpy (&x, values, sizeof x);
    return x;
}

void store (float* values, Floats x) noexcept
{
    std::memcpy (values, &x, sizeof x);
}

// juce::Reverb's guard against denormals: add and subtract 0.1.
Floats undenormalised (Floats x) noexcept
{
    return (x + 0.1f) - 0.1f;
}

// The lanes below count set, the others clear
Ints firstLanes (int count) noexcept
{
    return Ints { 0, 1, 2, 3 } < count;
}

Floats select (Ints mask, Floats ifSet, Floats ifClear) noexcept
{
    return (Floats) ((mask & (Ints) ifSet) | (~mask & (Ints) ifClear));
}

// Rows into columns
void transpose (Floats (&rows)[4]) noexcept
{
    const Floats t0 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
    const Floats t1 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
    const Floats t2 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
    const Floats t3 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

// A smoothed value's next values, sample by sample as getNextValue gives them.
void next (juce::SmoothedValue<float>& value, float* values, int length) noexcept
{
    if (value.isSmoothing())
        std::generate (values, values + length, [&value] { return value.getNextValue(); });
    else
        std::fill (values, values + length, value.getTargetValue());
}

} // namespace

CabinReverb::CabinReverb()
{
    setParameters ({});
    setSampleRate (44100.0);
}

void CabinReverb::setParameters (const juce::Reverb::Parameters& newParameters)
{
    const auto frozen = newParameters.freezeMode >= 0.5f;
    const auto wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));
    gain = frozen ? 0.0f : 0.015f;
    damping.setTargetValue (frozen ? 0.0f : newParameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : newParameters.roomSize * 0.28f + 0.7f);
}

void CabinReverb::setSampleRate (double sampleRate)
{
    // Lengths at 44.1 kHz; the right channel's are 23 samples longer
    static constexpr int combLengths[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr int allPassLengths[] = { 556, 441, 341, 225 };
    const auto rate = static_cast<int> (sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        auto& channel = channels[c];

        for (int i = 0; i < numCombs; ++i)
            channel.combs[i].setSize ((rate * (combLengths[i] + 23 * c)) / 44100);

        for (int i = 0; i < numAllPasses; ++i)
            channel.allPasses[i].setSize ((rate * (allPassLengths[i] + 23 * c)) / 44100);

        std::fill (std::begin (channel.combLowPass), std::end (channel.combLowPass), 0.0f);
    }

    for (auto* smoother : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoother->reset (sampleRate, 0.01);
}

void CabinReverb::reset()
{
    for (auto& channel : channels)
        channel.clear();
}

// At least one value, so that every segment has a length (juce::Reverb fails below 80 Hz).
void CabinReverb::DelayLine::setSize (int length)
{
    const auto newSize = std::max (1, length);

    if (newSize != size)
    {
        index = 0;
        buffer.malloc (newSize + lanes - 1);
        size = newSize;
    }

    clear();
}

void CabinReverb::Channel::clear() noexcept
{
    for (auto& line : combs)
        line.clear();

    for (auto& line : allPasses)
        line.clear();

    std::fill (std::begin (combLowPass), std::end (combLowPass), 0.0f);
}

int CabinReverb::Channel::untilWrap() const noexcept
{
    auto length = maxSegment;

    for (const auto& line : combs)
        length = std::min (length, line.size - line.index);

    for (const auto& line : allPasses)
        length = std::min (length, line.size - line.index);

    return length;
}

void CabinReverb::Channel::advance (int length) noexcept
{
    for (auto& line : combs)
        line.advance (length);

    for (auto& line : allPasses)
        line.advance (length);
}

namespace
{

// A comb step's values for each of four samples, each in all lanes
struct CombStep
{
    Floats damp[4], undamped[4], input[4], feedback[4];
};

// Four combs (their lines from the segment's start) on the four samples from start, of which
// count are the segment's. Returns sum plus each sample the combs give out, added in comb order
// as juce::Reverb adds them. Each comb's low-pass runs along its samples, so the samples are
// turned into lanes of the four combs and back; a sample beyond count goes back into its line as
// it came.
[[gnu::always_inline]] inline Floats processFourCombs (float* const* lines, int start, float* lowPassStates, const CombStep& step,
                                                       int count, Floats sum) noexcept
{
    Floats samples[4];

    for (int i = 0; i < 4; ++i)
    {
        samples[i] = loaded (lines[i] + start);
        sum = sum + samples[i];
    }

    transpose (samples);
    auto lowPass = loaded (lowPassStates);

    for (int n = 0; n < count; ++n)
    {
        lowPass = undenormalised (samples[n] * step.undamped[n] + lowPass * step.damp[n]);
        samples[n] = undenormalised (step.input[n] + lowPass * step.feedback[n]);
    }

    store (lowPassStates, lowPass);
    transpose (samples);

    for (int i = 0; i < 4; ++i)
        store (lines[i] + start, samples[i]);

    return sum;
}

} // namespace

// Four samples at a time, the channels side by side, so that the low-passes of all their combs
// run at once.
template <int numChannels>
void CabinReverb::processCombs (int length) noexcept
{
    float* lines[2][numCombs];

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numCombs; ++i)
            lines[c][i] = channels[c].combs[i].now();

    for (int start = 0; start < length; start += lanes)
    {
        CombStep step;

        for (int n = 0; n < lanes; ++n)
        {
            step.damp[n] = segment.damp[start + n] - Floats {};
            step.undamped[n] = 1.0f - step.damp[n];
            step.input[n] = segment.input[start + n] - Floats {};
            step.feedback[n] = segment.feedback[start + n] - Floats {};
        }

        // Whole vectors apart from the last, so that the compiler unrolls their steps
        const auto count = std::min (lanes, length - start);

        for (int c = 0; c < numChannels; ++c)
        {
            Floats sum {};

            for (int first = 0; first < numCombs; first += lanes)
            {
                auto* const lowPass = channels[c].combLowPass + first;
                sum = count == lanes ? processFourCombs (lines[c] + first, start, lowPass, step, lanes, sum)
                                     : processFourCombs (lines[c] + first, start, lowPass, step, count, sum);
            }

            store (channels[c].output + start, sum);
        }
    }
}

// The all-passes one after the other, each on the whole segment: no line reads what it wrote in
// the same segment. A last vector that reaches beyond the segment keeps the values there.
void CabinReverb::Channel::processAllPasses (int length) noexcept
{
    for (auto& line : allPasses)
    {
        auto* const buffered = line.now();

        for (int start = 0; start < length; start += lanes)
        {
            const auto input = loaded (output + start);
            const auto old = loaded (buffered + start);
            const auto written = undenormalised (input + old * 0.5f);
            store (buffered + start, start + lanes <= length ? written : select (firstLanes (length - start), written, old));
            store (output + start, old - input);
        }
    }
}

template <int numChannels>
void CabinReverb::process (float* const* samples, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        auto length = std::min (maxSegment, numSamples - done);

        for (int c = 0; c < numChannels; ++c)
            length = std::min (length, channels[c].untilWrap());

        float* const in[] = { samples[0] + done, samples[numChannels - 1] + done };

        for (int i = 0; i < length; ++i)
            segment.input[i] = (numChannels == 2 ? in[0][i] + in[1][i] : in[0][i]) * gain;

        next (damping, segment.damp, length);
        next (feedback, segment.feedback, length);
        processCombs<numChannels> (length);

        for (int c = 0; c < numChannels; ++c)
            channels[c].processAllPasses (length);

        next (dryGain, segment.dry, length);
        next (wetGain1, segment.wet1, length);

        if constexpr (numChannels == 2)
        {
            next (wetGain2, segment.wet2, length);
            const auto* const outLeft = channels[0].output;
            const auto* const outRight = channels[1].output;

            for (int i = 0; i < length; ++i)
            {
                in[0][i] = outLeft[i] * segment.wet1[i] + outRight[i] * segment.wet2[i] + in[0][i] * segment.dry[i];
                in[1][i] = outRight[i] * segment.wet1[i] + outLeft[i] * segment.wet2[i] + in[1][i] * segment.dry[i];
            }
        }
        else
        {
            for (int i = 0; i < length; ++i)
                in[0][i] = channels[0].output[i] * segment.wet1[i] + in[0][i] * segment.dry[i];
        }

        for (int c = 0; c < numChannels; ++c)
            channels[c].advance (length);

        done += length;
    }
}

// The same operations in AVX's three-operand form, which saves most register copies.
template <int numChannels>
TUUT_MATHS_TARGET ("avx") __attribute__ ((flatten)) void CabinReverb::processWithAvx (float* const* samples, int numSamples) noexcept
{
    process<numChannels> (samples, numSamples);
}

void CabinReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    float* const samples[] = { left, right };

    if (tuut::cpu::avx())
        processWithAvx<2> (samples, numSamples);
    else
        process<2> (samples, numSamples);
}

void CabinReverb::processMono (float* samples, int numSamples) noexcept
{
    if (tuut::cpu::avx())
        processWithAvx<1> (&samples, numSamples);
    else
        process<1> (&samples, numSamples);
}
