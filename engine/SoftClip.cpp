#include <engine/SoftClip.h>

#include <engine/CpuFeatures.h>
#include <engine/Maths.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tuut
{

namespace
{

// Exact zeros (of either sign) times gains that are finite and not negative come out of tanh and
// the limits as they went in: a silent block needs no clipping. Looked at sixteen samples at a
// time, four lanes at once, so that a block that sounds is told from silence at once.
bool staysAsItIs (const float* samples, const float* gains, int numSamples) noexcept
{
    using Words = std::uint32_t __attribute__ ((vector_size (16)));
    const auto sounds = [] (Words sample, Words gain) { return (sample & 0x7fffffffu) | (Words) (gain >= 0x7f800000u); };
    int i = 0;

    for (; i + 16 <= numSamples; i += 16)
    {
        Words these[8];
        std::memcpy (these, samples + i, 16 * sizeof (float));
        std::memcpy (these + 4, gains + i, 16 * sizeof (float));
        const auto any = sounds (these[0], these[4]) | sounds (these[1], these[5]) | sounds (these[2], these[6])
                       | sounds (these[3], these[7]);

        if ((any[0] | any[1] | any[2] | any[3]) != 0)
            return false;
    }

    for (; i < numSamples; ++i)
        if (((maths::detail::bitsOf (samples[i]) & 0x7fffffffu) | (maths::detail::bitsOf (gains[i]) >= 0x7f800000u ? 1u : 0u)) != 0)
            return false;

    return true;
}

void softClipOneByOne (float* samples, const float* gains, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::clamp (maths::tanh (samples[i] * gains[i]), -kPeakSample, kPeakSample);
}

#if TUUT_MATHS_X86

void softClipByFours (float* samples, const float* gains, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto saturated = maths::tanh (_mm_mul_ps (_mm_loadu_ps (samples + i), _mm_loadu_ps (gains + i)));
        // std::clamp's max, then min: a NaN stays NaN, as it does there
        const auto limited = _mm_min_ps (_mm_set1_ps (kPeakSample), _mm_max_ps (_mm_set1_ps (-kPeakSample), saturated));
        _mm_storeu_ps (samples + i, limited);
    }

    softClipOneByOne (samples + i, gains + i, numSamples - i);
}

__attribute__ ((target ("avx2"))) void softClipByEights (float* samples, const float* gains, int numSamples) noexcept
{
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        maths::EightLanes saturated;
        _mm256_store_ps (saturated.lane, _mm256_mul_ps (_mm256_loadu_ps (samples + i), _mm256_loadu_ps (gains + i)));
        maths::tanh (saturated);
        const auto limited = _mm256_min_ps (_mm256_set1_ps (kPeakSample),
                                            _mm256_max_ps (_mm256_set1_ps (-kPeakSample), _mm256_load_ps (saturated.lane)));
        _mm256_storeu_ps (samples + i, limited);
    }

    softClipByFours (samples + i, gains + i, numSamples - i);
}
#endif

} // namespace

void softClip (float* samples, const float* gains, int numSamples) noexcept
{
    if (staysAsItIs (samples, gains, numSamples))
        return;

#if TUUT_MATHS_X86
    if (cpu::avx2())
        softClipByEights (samples, gains, numSamples);
    else
        softClipByFours (samples, gains, numSamples);
#else
    softClipOneByOne (samples, gains, numSamples);
#endif
}

} // namespace tuut
