#include <engine/Maths.h>
#include <engine/SoftClip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

} // namespace

// Silent blocks skip the clipping; a block with any sample that is not an exact zero, or any gain
// that is negative (-0 too), infinite or NaN, is clipped as a whole. Either way every sample is
// tanh (sample gain) within the peak, bit for bit.
TEST (SoftClip, GivesTanhWithinThePeakAlsoWhereItSkipsSilence)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const float odd[] = { 0.0f, -0.0f, 1.0e-40f, 0.25f, -3.0f, std::nanf ("") };
    const float oddGains[] = { 1.0f, 0.0f, -0.0f, -1.0f, 1.0e-40f, infinity, std::nanf ("") };

    for (const auto size : { 1, 15, 16, 17, 256 })
    {
        for (const auto position : { 0, size / 2, size - 1 })
        {
            for (const auto sample : odd)
            {
                for (const auto gain : oddGains)
                {
                    std::vector<float> samples ((size_t) size), gains ((size_t) size, 0.7f);

                    for (int i = 0; i < size; ++i)
                        samples[(size_t) i] = i % 3 == 0 ? -0.0f : 0.0f;

                    samples[(size_t) position] = sample;
                    gains[(size_t) (size - 1 - position)] = gain;
                    auto clipped = samples;
                    tuut::softClip (clipped.data(), gains.data(), size);

                    for (int i = 0; i < size; ++i)
                    {
                        const auto expected = std::clamp (tuut::maths::tanh (samples[(size_t) i] * gains[(size_t) i]),
                                                          -tuut::kPeakSample, tuut::kPeakSample);
                        ASSERT_EQ (bitsOf (clipped[(size_t) i]), bitsOf (expected))
                            << size << " samples, " << sample << " at " << position << ", gain " << gain << ", sample " << i;
                    }
                }
            }
        }
    }
}
