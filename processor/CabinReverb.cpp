#include <processor/CabinReverb.h>

#include <emmintrin.h>

#include <algorithm>
#include <iterator>

namespace
{

// juce::Reverb's guard against denormals: add and subtract 0.1.
float undenormalised (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

__m128 undenormalised (__m128 x) noexcept
{
    return _mm_sub_ps (_mm_add_ps (x, _mm_set1_ps (0.1f)), _mm_set1_ps (0.1f));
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

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < numCombs; ++i)
            combs[channel].lines[i].setSize ((rate * (combLengths[i] + 23 * channel)) / 44100);

        for (int i = 0; i < numAllPasses; ++i)
            allPasses[channel][i].setSize ((rate * (allPassLengths[i] + 23 * channel)) / 44100);

        std::fill (std::begin (combs[channel].last), std::end (combs[channel].last), 0.0f);
    }

    for (auto* smoother : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoother->reset (sampleRate, 0.01);
}

void CabinReverb::reset()
{
    for (int channel = 0; channel < 2; ++channel)
    {
        combs[channel].clear();

        for (auto& line : allPasses[channel])
            line.clear();
    }
}

void CabinReverb::DelayLine::setSize (int newSize)
{
    if (newSize != size)
    {
        index = 0;
        buffer.malloc (newSize);
        size = newSize;
    }

    clear();
}

void CabinReverb::Combs::clear() noexcept
{
    for (auto& line : lines)
        line.clear();

    std::fill (std::begin (last), std::end (last), 0.0f);
}

// The sum of the combs' outputs, added in comb order as juce::Reverb adds them.
float CabinReverb::Combs::process (float input, float damp, float feedbackLevel) noexcept
{
    alignas (16) float outputs[numCombs];
    alignas (16) float written[numCombs];

    for (int i = 0; i < numCombs; ++i)
        outputs[i] = lines[i].buffer[lines[i].index];

    for (int i = 0; i < numCombs; i += 4)
    {
        const auto output = _mm_load_ps (outputs + i);
        auto low = _mm_add_ps (_mm_mul_ps (output, _mm_set1_ps (1.0f - damp)), _mm_mul_ps (_mm_load_ps (last + i), _mm_set1_ps (damp)));
        low = undenormalised (low);
        _mm_store_ps (last + i, low);
        _mm_store_ps (written + i, undenormalised (_mm_add_ps (_mm_set1_ps (input), _mm_mul_ps (low, _mm_set1_ps (feedbackLevel)))));
    }

    auto sum = 0.0f;

    for (int i = 0; i < numCombs; ++i)
    {
        auto& line = lines[i];
        line.buffer[line.index] = written[i];
        line.index = line.index + 1 == line.size ? 0 : line.index + 1;
        sum += outputs[i];
    }

    return sum;
}

float CabinReverb::processAllPass (DelayLine& line, float input) noexcept
{
    const auto buffered = line.buffer[line.index];
    line.buffer[line.index] = undenormalised (input + buffered * 0.5f);
    line.index = line.index + 1 == line.size ? 0 : line.index + 1;
    return buffered - input;
}

float CabinReverb::processAllPasses (int channel, float input) noexcept
{
    for (auto& line : allPasses[channel])
        input = processAllPass (line, input);

    return input;
}

void CabinReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = (left[i] + right[i]) * gain;
        const auto damp = damping.getNextValue();
        const auto feedbackLevel = feedback.getNextValue();

        const auto outLeft = processAllPasses (0, combs[0].process (input, damp, feedbackLevel));
        const auto outRight = processAllPasses (1, combs[1].process (input, damp, feedbackLevel));

        const auto dry = dryGain.getNextValue();
        const auto wet1 = wetGain1.getNextValue();
        const auto wet2 = wetGain2.getNextValue();

        left[i] = outLeft * wet1 + outRight * wet2 + left[i] * dry;
        right[i] = outRight * wet1 + outLeft * wet2 + right[i] * dry;
    }
}

void CabinReverb::processMono (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = samples[i] * gain;
        const auto damp = damping.getNextValue();
        const auto feedbackLevel = feedback.getNextValue();
        const auto out = processAllPasses (0, combs[0].process (input, damp, feedbackLevel));

        const auto dry = dryGain.getNextValue();
        const auto wet1 = wetGain1.getNextValue();
        samples[i] = out * wet1 + samples[i] * dry;
    }
}
