#pragma once

// tanh, expm1 and sin in single precision that return exactly what this system's C library
// (GNU libc 2.36 on x86-64) returns from tanhf, expm1f and sinf: the same bits for every float,
// NaN payloads, infinities, subnormals and -0 included, in round-to-nearest with flush-to-zero
// and denormals-are-zero both off or both on (as on the audio thread). Each comes as a scalar
// function and as one for the four lanes of an SSE2 vector, which costs a third to a half of the
// library's instructions per value.
//
// They repeat the library's algorithms operation for operation: tanhf and expm1f are fdlibm's
// single-precision ones, sinf evaluates its polynomials in double precision. The library runs a
// build of sinf with fused multiply-adds on processors with FMA and AVX2 and a plain one
// elsewhere (or when GLIBC_TUNABLES switches those features off); sin reads the library's
// feature flags and follows it. The lanes run in AVX encoding where AVX is on, with the same
// operations. tests/engine/ExactMathTests.cpp compares all 2^32 inputs with the library, on both
// paths.
//
// errno is never set. Compile with floating-point contraction off (as the engine is) where FMA
// is enabled for the whole file.

#include <emmintrin.h>

#if __has_include(<sys/platform/x86.h>)
    // The C library's view of the processor features (CPU_FEATURE_ACTIVE), which its selectors
    // use; included here for every file of the engine, as the header is written for C, whose
    // _Bool is C++'s bool.
    #define _Bool bool
    #include <sys/platform/x86.h>
    #undef _Bool
#endif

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

    // Four equal lanes, read from memory. GCC would rebuild each constant vector from a scalar
    // (two or three instructions) every time it is needed, where a memory operand costs nothing.
    struct alignas (16) FloatLanes
    {
        float lane[4];
        operator __m128() const noexcept { return _mm_load_ps (lane); }
    };

    struct alignas (16) IntLanes
    {
        std::int32_t lane[4];
        operator __m128i() const noexcept { return _mm_load_si128 (reinterpret_cast<const __m128i*> (lane)); }
    };

    constexpr FloatLanes lanes (float x) noexcept { return { { x, x, x, x } }; }
    constexpr IntLanes lanes (std::int32_t i) noexcept { return { { i, i, i, i } }; }

    // The table, at an address the compiler cannot see through, so that it reads the lanes.
    template <typename Table>
    const Table& inMemory (const Table& table) noexcept
    {
        auto* address = &table;
        asm ("" : "+r"(address));
        return *address;
    }

    // Lanes of ifSet where mask is set, of ifClear elsewhere. Written with the compilers' vector
    // types, which makes three instructions in SSE2 and one blend with AVX.
    using IntVector = std::int32_t __attribute__ ((vector_size (16)));
    using FloatVector = float __attribute__ ((vector_size (16)));

    inline __m128 select (__m128i mask, __m128 ifSet, __m128 ifClear) noexcept
    {
        return reinterpret_cast<__m128> ((IntVector) mask != 0 ? (FloatVector) ifSet : (FloatVector) ifClear);
    }

    inline __m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
    {
        return select (_mm_castps_si128 (mask), ifSet, ifClear);
    }

    inline __m128i select (__m128i mask, __m128i ifSet, __m128i ifClear) noexcept
    {
        return reinterpret_cast<__m128i> ((IntVector) mask != 0 ? (IntVector) ifSet : (IntVector) ifClear);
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

    inline __m128 powerOfTwoBelowOne (__m128i k, __m128i exponentBias) noexcept
    {
        return floatsWithBits (_mm_slli_epi32 (_mm_sub_epi32 (exponentBias, k), 23));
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

    struct Expm1Lanes
    {
        FloatLanes ln2Hi = lanes (expm1f::ln2Hi), ln2Lo = lanes (expm1f::ln2Lo), invLn2 = lanes (expm1f::invLn2);
        FloatLanes q1 = lanes (expm1f::q1), q2 = lanes (expm1f::q2), q3 = lanes (expm1f::q3), q4 = lanes (expm1f::q4),
                   q5 = lanes (expm1f::q5);
        FloatLanes half = lanes (0.5f), one = lanes (1.0f), three = lanes (3.0f), six = lanes (6.0f);
        FloatLanes minusTwo = lanes (-2.0f), minusQuarter = lanes (-0.25f), minusOne = lanes (-1.0f);
        FloatLanes infinity = lanes (HUGE_VALF), signBit = lanes (-0.0f);
        IntLanes intOne = lanes (1), intMinusOne = lanes (-1), exponentBias = lanes (0x7f), k23 = lanes (23), k56 = lanes (56);
        IntLanes tinyBelow = lanes (expm1f::tinyBelow), reduceAbove = lanes (expm1f::reduceAbove),
                 beforeOneLn2Below = lanes (expm1f::oneLn2Below - 1), minusOneFrom = lanes (expm1f::minusOneFrom - 1),
                 overflowFrom = lanes (expm1f::overflowFrom - 1), infinityBits = lanes (expm1f::infinity);
    };

    inline constexpr Expm1Lanes expm1Lanes {};

    struct TanhLanes
    {
        FloatLanes one = lanes (1.0f), two = lanes (2.0f), minusTwo = lanes (-2.0f), signBit = lanes (-0.0f);
        IntLanes tinyBelow = lanes (tanhf::tinyBelow), belowOne = lanes (tanhf::one - 1),
                 belowOneFrom = lanes (tanhf::oneFrom - 1), infinityBits = lanes (tanhf::infinity);
    };

    inline constexpr TanhLanes tanhLanes {};

    // expm1 of four lanes without the cases that tanh never meets: NaN, infinities, overflow and
    // the -1 from -27 ln2 down. Each lane takes the path of the scalar function.
    [[gnu::always_inline]] inline __m128 expm1OfFiniteLanes (__m128 x, __m128i magnitude, __m128i negative, const Expm1Lanes& c) noexcept
    {
        const auto plusMinusHalf = _mm_or_ps (c.half, _mm_and_ps (c.signBit, x));
        const auto roundedK = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (c.invLn2, x), plusMinusHalf));
        const auto plusMinusOne = _mm_or_si128 (c.intOne, negative);
        const auto k = _mm_and_si128 (_mm_cmpgt_epi32 (magnitude, c.reduceAbove),
                                      select (_mm_cmpgt_epi32 (magnitude, c.beforeOneLn2Below), roundedK, plusMinusOne));

        const auto kf = _mm_cvtepi32_ps (k);
        const auto hi = _mm_sub_ps (x, _mm_mul_ps (kf, c.ln2Hi));
        const auto lo = _mm_mul_ps (kf, c.ln2Lo);
        const auto r = _mm_sub_ps (hi, lo);
        const auto correction = _mm_sub_ps (_mm_sub_ps (hi, r), lo);

        const auto halfR = _mm_mul_ps (c.half, r);
        const auto halfRSquared = _mm_mul_ps (r, halfR);
        auto r1 = _mm_add_ps (_mm_mul_ps (halfRSquared, c.q5), c.q4);
        r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), c.q3);
        r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), c.q2);
        r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), c.q1);
        r1 = _mm_add_ps (_mm_mul_ps (r1, halfRSquared), c.one);
        const auto t = _mm_sub_ps (c.three, _mm_mul_ps (r1, halfR));
        auto e = _mm_mul_ps (_mm_div_ps (_mm_sub_ps (r1, t), _mm_sub_ps (c.six, _mm_mul_ps (r, t))), halfRSquared);
        const auto forKZero = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), halfRSquared));

        e = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, correction)), correction), halfRSquared);
        const auto forKMinusOne = _mm_sub_ps (_mm_mul_ps (c.half, _mm_sub_ps (r, e)), c.half);
        const auto rMinusE = _mm_sub_ps (r, e);
        const auto forKOne = select (_mm_cmplt_ps (r, c.minusQuarter),
                                     _mm_mul_ps (c.minusTwo, _mm_sub_ps (e, _mm_add_ps (r, c.half))),
                                     _mm_add_ps (_mm_add_ps (rMinusE, rMinusE), c.one));

        const auto eMinusR = _mm_sub_ps (e, r);
        const auto powerBelowOne = powerOfTwoBelowOne (k, c.exponentBias);
        const auto kOutside = _mm_or_si128 (_mm_cmplt_epi32 (k, c.intMinusOne), _mm_cmpgt_epi32 (k, c.k56));
        const auto oneOrJustBelow = select (kOutside, c.one, _mm_sub_ps (c.one, powerBelowOne));
        const auto fromOne = scaled (_mm_sub_ps (oneOrJustBelow, eMinusR), k);
        const auto forKLarge = scaled (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (e, powerBelowOne)), c.one), k);

        auto result = select (_mm_cmplt_epi32 (k, c.k23), fromOne, forKLarge);
        result = select (kOutside, _mm_sub_ps (fromOne, c.one), result);
        result = select (_mm_cmpeq_epi32 (k, c.intOne), forKOne, result);
        result = select (_mm_cmpeq_epi32 (k, c.intMinusOne), forKMinusOne, result);
        result = select (_mm_cmpeq_epi32 (k, _mm_setzero_si128()), forKZero, result);
        return select (_mm_cmplt_epi32 (magnitude, c.tinyBelow), _mm_sub_ps (x, opaqueZeros()), result);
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

namespace detail
{
    [[gnu::always_inline]] inline __m128 expm1OfLanes (__m128 x) noexcept
    {
        const auto& c = inMemory (expm1Lanes);
        const auto magnitude = _mm_andnot_si128 (bitsOf (c.signBit), bitsOf (x));
        const auto negative = _mm_srai_epi32 (bitsOf (x), 31);

        auto result = expm1OfFiniteLanes (x, magnitude, negative, c);
        result = select (_mm_and_si128 (negative, _mm_cmpgt_epi32 (magnitude, c.minusOneFrom)), c.minusOne, result);
        result = select (_mm_andnot_si128 (negative, _mm_cmpgt_epi32 (magnitude, c.overflowFrom)), c.infinity, result);
        return select (_mm_cmpgt_epi32 (magnitude, c.infinityBits), _mm_add_ps (x, x), result);
    }

    [[gnu::always_inline]] inline __m128 tanhOfLanes (__m128 x) noexcept
    {
        const auto& c = inMemory (tanhLanes);
        const auto signBit = _mm_and_ps (c.signBit, x);
        const auto a = _mm_xor_ps (signBit, x);
        const auto magnitude = bitsOf (a);
        const auto fromOne = _mm_cmpgt_epi32 (magnitude, c.belowOne);

        const auto argument = select (fromOne, _mm_add_ps (a, a), _mm_mul_ps (c.minusTwo, a));
        const auto t = expm1OfFiniteLanes (argument, bitsOf (_mm_andnot_ps (c.signBit, argument)), _mm_srai_epi32 (bitsOf (argument), 31),
                                           inMemory (expm1Lanes));
        const auto quotient = _mm_div_ps (select (fromOne, c.two, _mm_xor_ps (c.signBit, t)), _mm_add_ps (t, c.two));
        auto z = select (fromOne, _mm_sub_ps (c.one, quotient), quotient);
        z = select (_mm_cmpgt_epi32 (magnitude, c.belowOneFrom), c.one, z);

        auto result = _mm_xor_ps (z, signBit);
        result = select (_mm_cmplt_epi32 (magnitude, c.tinyBelow), _mm_mul_ps (x, _mm_add_ps (c.one, x)), result);
        return select (_mm_cmpgt_epi32 (magnitude, c.infinityBits), _mm_add_ps (x, x), result);
    }

    // The same code in AVX's three-operand form, which saves most register copies.
    bool detectAvx() noexcept;
    __m128 expm1WithAvx (__m128 x) noexcept;
    __m128 tanhWithAvx (__m128 x) noexcept;

    inline bool avxInUse() noexcept
    {
        static const bool inUse = detectAvx();
        return inUse;
    }
}

inline __m128 expm1 (__m128 x) noexcept
{
    return detail::avxInUse() ? detail::expm1WithAvx (x) : detail::expm1OfLanes (x);
}

inline __m128 tanh (__m128 x) noexcept
{
    return detail::avxInUse() ? detail::tanhWithAvx (x) : detail::tanhOfLanes (x);
}

namespace detail
{
    // sin in the library's two builds, each exact only where the library runs that build.
    bool detectFusedSin() noexcept;
    float sinScalarFused (float x) noexcept;
    float sinScalarPlain (float x) noexcept;
    __m128 sinFused (__m128 x) noexcept;
    __m128 sinPlain (__m128 x) noexcept;
}

inline bool libmSinIsFused() noexcept
{
    static const bool fused = detail::detectFusedSin();
    return fused;
}

inline float sin (float x) noexcept
{
    return libmSinIsFused() ? detail::sinScalarFused (x) : detail::sinScalarPlain (x);
}

inline __m128 sin (__m128 x) noexcept
{
    return libmSinIsFused() ? detail::sinFused (x) : detail::sinPlain (x);
}

}
