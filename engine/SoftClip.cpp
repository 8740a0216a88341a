#include <engine/SoftClip.h>

#include <engine/ExactMath.h>

#include <algorithm>

namespace tuut
{

void softClip (float* samples, const float* gains, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto saturated = exact::tanh (_mm_mul_ps (_mm_loadu_ps (samples + i), _mm_loadu_ps (gains + i)));
        // std::clamp's max, then min: a NaN stays NaN, as it does there
        const auto limited = _mm_min_ps (_mm_set1_ps (kPeakSample), _mm_max_ps (_mm_set1_ps (-kPeakSample), saturated));
        _mm_storeu_ps (samples + i, limited);
    }

    for (; i < numSamples; ++i)
        samples[i] = std::clamp (exact::tanh (samples[i] * gains[i]), -kPeakSample, kPeakSample);
}

} // namespace tuut
