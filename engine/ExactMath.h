#pragma once

// tanh, expm1 and sin in single precision that return exactly what this system's C library
// (GNU libc 2.36 on x86-64) returns from tanhf, expm1f and sinf: the same bits for every float,
// NaN payloads, infinities, subnormals and -0 included, in round-to-nearest with or without
// flush-to-zero and denormals-are-zero. Each comes as a scalar function and as one for the four
// lanes of an SSE2 vector, several times cheaper per value than the library's.
//
// They repeat the library's algorithms operation for operation: tanhf and expm1f are fdlibm's
// single-precision ones, sinf evaluates its polynomials in double precision. The library runs a
// build of sinf with fused multiply-adds on processors with FMA and AVX2 (and a plain one
// elsewhere, or when GLIBC_TUNABLES switches those off); sin () reads the same feature flags and
// follows. tests/engine/ExactMathTests.cpp compares all 2^32 inputs with the library.
//
// errno is never set. Include this only where floating-point contraction is off (as in the
// engine) when compiling for processors with FMA.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tuut::exact
{
namespace detail
{
    inline std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    inline float floatWithBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    inline __m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
    }

    inline __m128 select (__m128i mask, __m128 ifSet, __m128 ifClear) noexcept
    {
        return select (_mm_castsi128_ps (mask), ifSet, ifClear);
    }

    inline __m128i select (__m128i mask, __m128i ifSet, __m128i ifClear) noexcept
    {
        return _mm_or_si128 (_mm_and_si128 (mask, ifSet), _mm_andnot_si128 (mask, ifClear));
    }

    // Zero the compiler cannot see, so that x - 0 is kept: with denormals-are-zero it turns
    // subnormal x into 0, as the library's arithmetic does.
    inline float opaqueZero() noexcept
    {
        auto zero = 0.0f;
        asm ("" : "+x"(zero));
        return zero;
    }

    inline __m128 opaqueZeros() noexcept
    {
        auto zeros = _mm_setzero_ps();
        asm ("" : "+x"(zeros));
        return zeros;
    }

    inline __m128i bitsOf (__m128 x) noexcept { return _mm_castps_si128 (x); }
    inline __m128 floatsWithBits (__m128i bits) noexcept { return _mm_castsi128_ps (bits); }
    inline __m128i splat (std::int32_t i) noexcept { return _mm_set1_epi32 (i); }
    inline __m128 splat (float x) noexcept { return _mm_set1_ps (x); }

    // Adds k to the binary exponent by integer addition on the bits, as fdlibm does.
    inline float scaled (float y, std::int32_t k) noexcept
    {
        return floatWithBits (bitsOf (y) + (static_cast<std::uint32_t> (k) << 23));
    }

    inline __m128 scaled (__m128 y, __m128i k) noexcept
    {
        return floatsWithBits (_mm_add_epi32 (bitsOf (y), _mm_slli_epi32 (k, 23)));
    }

    // 2^-k for the k that need it (2 to 56).
    inline float powerOfTwoBelowOne (std::int32_t k) noexcept
    {
        return floatWithBits (static_cast<std::uint32_t> (0x7f - k) << 23);
    }

    inline __m128 powerOfTwoBelowOne (__m128i k) noexcept
    {
        return floatsWithBits (_mm_slli_epi32 (_mm_sub_epi32 (splat (0x7f), k), 23));
    }

    // fdlibm's expm1f: x = k ln2 + r, a rational approximation of expm1 (r), then 2^k (1 + expm1 (r)) - 1.
    namespace expm1f
    {
        constexpr float ln2Hi = 0x1.62e300p-1f;  // the top bits of ln 2, so that k * ln2Hi is exact
        constexpr float ln2Lo = 0x1.2fefa2p-17f;
        constexpr float invLn2 = 0x1.715476p+0f;
        constexpr float q1 = -0x1.111112p-5f, q2 = 0x1.a01a02p-10f, q3 = -0x1.4ce19ap-14f,
                        q4 = 0x1.0cfca8p-18f, q5 = -0x1.afdb76p-23f;

        // Thresholds on the bits of |x|.
        constexpr std::int32_t tinyBelow = 0x33000000;     // 2^-25: expm1 (x) rounds to x
        constexpr std::int32_t reduceAbove = 0x3eb17218;   // ln2 / 2
        constexpr std::int32_t oneLn2Below = 0x3f851592;   // 1.5 ln2: k is +-1
        constexpr std::int32_t minusOneFrom = 0x4195b844;  // 27 ln2: expm1 (-x) rounds to -1
        constexpr std::int32_t overflowFrom = 0x42b17218;  // 88.72: expm1 (x) overflows
        constexpr std::int32_t infinity = 0x7f800000;
    }

    // fdlibm's tanhf: 1 - 2 / (expm1 (2|x|) + 2) from 1 on, -t / (t + 2) with t = expm1 (-2|x|) below.
    namespace tanhf
    {
        constexpr std::int32_t tinyBelow = 0x24000000;  // 2^-55: tanh (x) = x (1 + x)
        constexpr std::int32_t one = 0x3f800000;
        constexpr std::int32_t oneFrom = 0x41b00000;    // 22: tanh (x) rounds to 1
        constexpr std::int32_t infinity = 0x7f800000;
    }
}

inline float expm1 (float x) noexcept
{
    using namespace detail::expm1f;
    const auto bits = detail::bitsOf (x);
    const auto magnitude = static_cast<std::int32_t> (bits & 0x7fffffffu);
    const bool negative = (bits >> 31) != 0;

    if (magnitude >= minusOneFrom)
    {
        if (magnitude > infinity)
            return x + x;
        if (negative)
            return -1.0f;
        if (magnitude >= overflowFrom)
            return HUGE_VALF;
    }

    if (magnitude < tinyBelow)
        return x - detail::opaqueZero();

    std::int32_t k = 0;
    float correction = 0.0f;

    if (magnitude > reduceAbove)
    {
        if (magnitude < oneLn2Below)
            k = negative ? -1 : 1;
        else
            k = static_cast<std::int32_t> (invLn2 * x + (negative ? -0.5f : 0.5f));

        const auto kf = static_cast<float> (k);
        const auto hi = x - kf * ln2Hi;
        const auto lo = kf * ln2Lo;
        x = hi - lo;
        correction = (hi - x) - lo;
    }

    const auto halfX = 0.5f * x;
    const auto halfXSquared = x * halfX;
    const auto r1 = 1.0f + halfXSquared * (q1 + halfXSquared * (q2 + halfXSquared * (q3 + halfXSquared * (q4 + halfXSquared * q5))));
    const auto t = 3.0f - r1 * halfX;
    auto e = halfXSquared * ((r1 - t) / (6.0f - x * t));

    if (k == 0)
        return x - (x * e - halfXSquared);

    e = (x * (e - correction) - correction) - halfXSquared;

    if (k == -1)
        return 0.5f * (x - e) - 0.5f;

    if (k == 1)
    {
        if (x < -0.25f)
            return -2.0f * (e - (x + 0.5f));
        const auto d = x - e;
        return (d + d) + 1.0f;
    }

    if (k <= -2 || k > 56)
        return detail::scaled (1.0f - (e - x), k) - 1.0f;

    if (k < 23)
        return detail::scaled ((1.0f - detail::powerOfTwoBelowOne (k)) - (e - x), k);

    return detail::scaled ((x - (e + detail::powerOfTwoBelowOne (k))) + 1.0f, k);
}

inline __m128 expm1 (__m128 x) noexcept
{
    using namespace detail;
    using namespace detail::expm1f;
    const auto signBit = bitsOf (splat (-0.0f));
    const auto magnitude = _mm_andnot_si128 (signBit, bitsOf (x));
    const auto negative = _mm_srai_epi32 (bitsOf (x), 31);
    const auto isAbove = [&magnitude] (std::int32_t threshold) { return _mm_cmpgt_epi32 (magnitude, splat (threshold)); };

    const auto plusMinusHalf = floatsWithBits (_mm_or_si128 (bitsOf (splat (0.5f)), _mm_and_si128 (signBit, bitsOf (x))));
    const auto roundedK = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (splat (invLn2), x), plusMinusHalf));
    const auto plusMinusOne = _mm_or_si128 (splat (1), negative);
    const auto k = _mm_and_si128 (isAbove (reduceAbove), select (isAbove (oneLn2Below - 1), roundedK, plusMinusOne));

    const auto kf = _mm_cvtepi32_ps (k);
    const auto hi = _mm_sub_ps (x, _mm_mul_ps (kf, splat (ln2Hi)));
    const auto lo = _mm_mul_ps (kf, splat (ln2Lo));
    const auto r = _mm_sub_ps (hi, lo);
    const auto correction = _mm_sub_ps (_mm_sub_ps (hi, r), lo);

    const auto halfR = _mm_mul_ps (splat (0.5f), r);
    const auto halfRSquared = _mm_mul_ps (r, halfR);
    auto r1 = _mm_add_ps (_mm_mul_ps (halfRSquared, splat (q5)), splat (q4));
    r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), splat (q3));
    r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), splat (q2));
    r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), splat (q1));
    r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), splat (1.0f));
    const auto t = _mm_sub_ps (splat (3.0f), _mm_mul_ps (r1, halfR));
    auto e = _mm_mul_ps (_mm_div_ps (_mm_sub_ps (r1, t), _mm_sub_ps (splat (6.0f), _mm_mul_ps (r, t))), halfRSquared);
    const auto forKZero = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), halfRSquared));

    e = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, correction)), correction), halfRSquared);
    const auto forKMinusOne = _mm_sub_ps (_mm_mul_ps (splat (0.5f), _mm_sub_ps (r, e)), splat (0.5f));
    const auto rMinusE = _mm_sub_ps (r, e);
    const auto forKOne = select (_mm_cmplt_ps (r, splat (-0.25f)),
                                 _mm_mul_ps (splat (-2.0f), _mm_sub_ps (e, _mm_add_ps (r, splat (0.5f)))),
                                 _mm_add_ps (_mm_add_ps (rMinusE, rMinusE), splat (1.0f)));

    const auto eMinusR = _mm_sub_ps (e, r);
    const auto powerBelowOne = powerOfTwoBelowOne (k);
    const auto kBelow23 = _mm_cmplt_epi32 (k, splat (23));
    const auto kOutside = _mm_or_si128 (_mm_cmplt_epi32 (k, splat (-1)), _mm_cmpgt_epi32 (k, splat (56)));
    const auto oneOrJustBelow = select (kOutside, splat (1.0f), _mm_sub_ps (splat (1.0f), powerBelowOne));
    const auto fromOne = scaled (_mm_sub_ps (oneOrJustBelow, eMinusR), k);
    const auto forKLarge = scaled (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (e, powerBelowOne)), splat (1.0f)), k);

    auto result = select (kBelow23, fromOne, forKLarge);
    result = select (kOutside, _mm_sub_ps (fromOne, splat (1.0f)), result);
    result = select (_mm_cmpeq_epi32 (k, splat (1)), forKOne, result);
    result = select (_mm_cmpeq_epi32 (k, splat (-1)), forKMinusOne, result);
    result = select (_mm_cmpeq_epi32 (k, _mm_setzero_si128()), forKZero, result);

    result = select (_mm_cmplt_epi32 (magnitude, splat (tinyBelow)), _mm_sub_ps (x, opaqueZeros()), result);
    result = select (_mm_and_si128 (negative, isAbove (minusOneFrom - 1)), splat (-1.0f), result);
    result = select (_mm_andnot_si128 (negative, isAbove (overflowFrom - 1)), splat (HUGE_VALF), result);
    return select (isAbove (infinity), _mm_add_ps (x, x), result);
}

inline float tanh (float x) noexcept
{
    using namespace detail::tanhf;
    const auto bits = detail::bitsOf (x);
    const auto magnitude = static_cast<std::int32_t> (bits & 0x7fffffffu);
    const bool negative = (bits >> 31) != 0;

    if (magnitude >= infinity)
        return negative ? 1.0f / x - 1.0f : 1.0f / x + 1.0f;

    if (magnitude < tinyBelow)
        return x * (1.0f + x);

    auto z = 1.0f;

    if (magnitude < oneFrom)
    {
        const auto a = std::fabs (x);

        if (magnitude >= one)
        {
            z = 1.0f - 2.0f / (expm1 (a + a) + 2.0f);
        }
        else
        {
            const auto t = expm1 (-2.0f * a);
            z = -t / (t + 2.0f);
        }
    }

    return negative ? -z : z;
}

inline __m128 tanh (__m128 x) noexcept
{
    using namespace detail;
    using namespace detail::tanhf;
    const auto signBit = _mm_and_ps (splat (-0.0f), x);
    const auto a = _mm_xor_ps (signBit, x);
    const auto magnitude = bitsOf (a);
    const auto fromOne = _mm_cmpgt_epi32 (magnitude, splat (one - 1));

    const auto t = expm1 (select (fromOne, _mm_add_ps (a, a), _mm_mul_ps (splat (-2.0f), a)));
    const auto quotient = _mm_div_ps (select (fromOne, splat (2.0f), _mm_xor_ps (splat (-0.0f), t)), _mm_add_ps (t, splat (2.0f)));
    auto z = select (fromOne, _mm_sub_ps (splat (1.0f), quotient), quotient);
    z = select (_mm_cmpgt_epi32 (magnitude, splat (oneFrom - 1)), splat (1.0f), z);

    auto result = _mm_xor_ps (z, signBit);
    result = select (_mm_cmplt_epi32 (magnitude, splat (tinyBelow)), _mm_mul_ps (x, _mm_add_ps (splat (1.0f), x)), result);
    return select (_mm_cmpgt_epi32 (magnitude, splat (infinity)), _mm_add_ps (x, x), result);
}

// sin needs the library's choice between its fused and plain builds.
bool libmSinIsFused() noexcept;
float sin (float x) noexcept;
__m128 sin (__m128 x) noexcept;

}
