#include <engine/SoftClip.h>

#include <engine/Maths.h>

#include <algorithm>

namespace tuut
{

namespace
{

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
#if TUUT_MATHS_X86
    if (maths::detail::avx2InUse())
        softClipByEights (samples, gains, numSamples);
    else
        softClipByFours (samples, gains, numSamples);
#else
    softClipOneByOne (samples, gains, numSamples);
#endif
}

} // namespace tuut
