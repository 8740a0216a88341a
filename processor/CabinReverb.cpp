#include <processor/CabinReverb.h>

#include <engine/Maths.h>

#include <algorithm>
#include <iterator>

namespace
{

// juce::Reverb's guard against denormals: add and subtract 0.1.
__m128 undenormalised (__m128 x) noexcept
{
    return _mm_sub_ps (_mm_add_ps (x, _mm_set1_ps (0.1f)), _mm_set1_ps (0.1f));
}

// The lanes below count set, the others clear
__m128 firstLanes (int count) noexcept
{
    return _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (count)));
}

__m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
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
    __m128 damp[4], undamped[4], input[4], feedback[4];
};

// Four combs (their lines from the segment's start) on the four samples from start, of which
// count are the segment's. Returns sum plus each sample the combs give out, added in comb order
// as juce::Reverb adds them. Each comb's low-pass runs along its samples, so the samples are
// turned into lanes of the four combs and back; a sample beyond count goes back into its line as
// it came.
[[gnu::always_inline]] inline __m128 processFourCombs (float* const* lines, int start, float* lowPassStates, const CombStep& step,
                                                       int count, __m128 sum) noexcept
{
    __m128 samples[4];

    for (int i = 0; i < 4; ++i)
    {
        samples[i] = _mm_loadu_ps (lines[i] + start);
        sum = _mm_add_ps (sum, samples[i]);
    }

    _MM_TRANSPOSE4_PS (samples[0], samples[1], samples[2], samples[3]);
    auto lowPass = _mm_load_ps (lowPassStates);

    for (int n = 0; n < count; ++n)
    {
        lowPass = undenormalised (_mm_add_ps (_mm_mul_ps (samples[n], step.undamped[n]), _mm_mul_ps (lowPass, step.damp[n])));
        samples[n] = undenormalised (_mm_add_ps (step.input[n], _mm_mul_ps (lowPass, step.feedback[n])));
    }

    _mm_store_ps (lowPassStates, lowPass);
    _MM_TRANSPOSE4_PS (samples[0], samples[1], samples[2], samples[3]);

    for (int i = 0; i < 4; ++i)
        _mm_storeu_ps (lines[i] + start, samples[i]);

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
            step.damp[n] = _mm_set1_ps (segment.damp[start + n]);
            step.undamped[n] = _mm_sub_ps (_mm_set1_ps (1.0f), step.damp[n]);
            step.input[n] = _mm_set1_ps (segment.input[start + n]);
            step.feedback[n] = _mm_set1_ps (segment.feedback[start + n]);
        }

        // Whole vectors apart from the last, so that the compiler unrolls their steps
        const auto count = std::min (lanes, length - start);

        for (int c = 0; c < numChannels; ++c)
        {
            auto sum = _mm_setzero_ps();

            for (int first = 0; first < numCombs; first += lanes)
            {
                auto* const lowPass = channels[c].combLowPass + first;
                sum = count == lanes ? processFourCombs (lines[c] + first, start, lowPass, step, lanes, sum)
                                     : processFourCombs (lines[c] + first, start, lowPass, step, count, sum);
            }

            _mm_store_ps (channels[c].output + start, sum);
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
            const auto input = _mm_load_ps (output + start);
            const auto old = _mm_loadu_ps (buffered + start);
            const auto written = undenormalised (_mm_add_ps (input, _mm_mul_ps (old, _mm_set1_ps (0.5f))));
            _mm_storeu_ps (buffered + start, start + lanes <= length ? written : select (firstLanes (length - start), written, old));
            _mm_store_ps (output + start, _mm_sub_ps (old, input));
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
__attribute__ ((target ("avx"), flatten)) void CabinReverb::processWithAvx (float* const* samples, int numSamples) noexcept
{
    process<numChannels> (samples, numSamples);
}

void CabinReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    float* const samples[] = { left, right };

    if (tuut::maths::detail::avxInUse())
        processWithAvx<2> (samples, numSamples);
    else
        process<2> (samples, numSamples);
}

void CabinReverb::processMono (float* samples, int numSamples) noexcept
{
    if (tuut::maths::detail::avxInUse())
        processWithAvx<1> (&samples, numSamples);
    else
        process<1> (&samples, numSamples);
}
