#pragma once

// The project's own maths, which define the sound: every maths function the sound calls, in
// single precision. They are frozen at what GNU libc 2.36 on x86-64 returns from tanhf, expm1f,
// sinf, cosf, tanf, expf, exp2f and powf: the same bits for every float, NaN payloads,
// infinities, subnormals and -0 included, in round-to-nearest with flush-to-zero and
// denormals-are-zero both off or both on (as on the audio thread), whatever C library the
// program runs on. tanh, expm1 and sin come as scalar functions and for the four lanes of an SSE2
// vector, which cost a third to a half of the library's instructions per value; tanh and sin
// also for the eight lanes of an AVX2 vector, for fewer again. cos, tan, exp, exp2 and pow come
// as scalars, for the control rate.
//
// They repeat that library's algorithms operation for operation: tanhf, expm1f and tanf are
// fdlibm's single-precision ones; sinf, cosf, expf, exp2f and powf work in double precision
// (Maths.cpp, Powers.cpp). glibc 2.36 runs builds of those five with fused multiply-adds on
// processors with FMA and AVX2 and plain ones elsewhere (or when GLIBC_TUNABLES switches those
// features off); the functions follow the same choice. The lanes run in AVX encoding where AVX is
// on, with the same operations. TUUTOMAT_CPU=sse2, avx, avx2 or fma caps the extensions in use.
// On other processors (arm64) the plain builds run, and the four lanes are the compilers' vectors
// of four, each lane as the scalar function: the same bits (scripts/arm64-tests.sh). tests/engine/MathsTests.cpp compares all 2^32 inputs with the C
// library where it is glibc 2.36, on both paths.
//
// errno is never set. Compile with floating-point contraction off (as the engine is) where FMA
// is enabled for the whole file.

#if defined(__x86_64__) || defined(__i386__)
    #define TUUT_MATHS_X86 1
    #include <immintrin.h>
#else
    #define TUUT_MATHS_X86 0
#endif

// Code built for the extensions of x86 processors that have them (chosen at run time), and as any
// other code elsewhere; the fused builds' std::fma is then one instruction or a library call, and
// the plain builds are in use anyway.
#if TUUT_MATHS_X86
    #define TUUT_MATHS_TARGET(extensions) __attribute__ ((target (extensions)))
#else
    #define TUUT_MATHS_TARGET(extensions)
#endif
#define TUUT_MATHS_FUSED_TARGET TUUT_MATHS_TARGET ("avx2,fma")

#include <engine/CpuFeatures.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tuut::maths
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

    // A table of constant lanes, at an address the compiler cannot see through, so that it reads
    // the lanes: GCC would build each constant vector anew from a scalar (one to three
    // instructions) every time it is needed, where a memory operand costs nothing.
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

#if TUUT_MATHS_X86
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

    inline __m128i bitsOf (__m128 x) noexcept { return _mm_castps_si128 (x); }
    inline __m128 floatsWithBits (__m128i bits) noexcept { return _mm_castsi128_ps (bits); }
#endif

    // x as a value the compiler cannot see, so that arithmetic on it is done at run time, in the
    // floating-point mode of the moment.
    inline float opaque (float x) noexcept
    {
#if TUUT_MATHS_X86
        asm ("" : "+x"(x));
#else
        asm ("" : "+w"(x));
#endif
        return x;
    }

    // Zero the compiler cannot see, so that x - 0 is kept: with denormals-are-zero it turns
    // subnormal x into 0, as the library's arithmetic does.
    inline float opaqueZero() noexcept { return opaque (0.0f); }

    // a b + c, rounded once in the library's fused builds; inlined everywhere, so that std::fma
    // becomes one instruction where FMA is enabled.
    template <bool fused>
    [[gnu::always_inline]] inline double multiplyAdd (double a, double b, double c) noexcept
    {
        if constexpr (fused)
            return std::fma (a, b, c);
        else
            return a * b + c;
    }

    // Adds k to the binary exponent by integer addition on the bits, as fdlibm does.
    inline float scaled (float y, std::int32_t k) noexcept
    {
        return floatWithBits (bitsOf (y) + (static_cast<std::uint32_t> (k) << 23));
    }

    template <typename Floats, typename Ints>
    [[gnu::always_inline]] inline Floats scaled (Floats y, Ints k) noexcept
    {
        return (Floats) ((Ints) y + (k << 23));
    }

    // 2^-k for the k that need it (2 to 56).
    inline float powerOfTwoBelowOne (std::int32_t k) noexcept
    {
        return floatWithBits (static_cast<std::uint32_t> (0x7f - k) << 23);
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

    // The lanes of tanh and expm1 are written once, in the compiler's vector types, for four
    // lanes and for eight (in code built for AVX2). They are always inlined, so that each width
    // runs in the instructions of the code it is inlined in.
    using EightFloats = float __attribute__ ((vector_size (32)));

    template <typename Floats>
    using IntsOf = decltype (Floats {} < Floats {});

    template <typename Vector, typename Mask>
    [[gnu::always_inline]] inline Vector choose (Mask mask, Vector ifSet, Vector ifClear) noexcept
    {
        return mask != 0 ? ifSet : ifClear;
    }

    template <typename Vector, typename Scalar, std::size_t... lane>
    constexpr Vector splat (Scalar x, std::index_sequence<lane...>) noexcept
    {
        return Vector { (static_cast<void> (lane), x)... };
    }

    template <typename Vector, typename Scalar>
    constexpr Vector splat (Scalar x) noexcept
    {
        return splat<Vector> (x, std::make_index_sequence<sizeof (Vector) / sizeof (Scalar)>());
    }

    // The constants as vectors in memory, read through inMemory.
    template <typename Floats, typename Ints = IntsOf<Floats>>
    struct Expm1Constants
    {
        Floats ln2Hi = splat<Floats> (expm1f::ln2Hi), ln2Lo = splat<Floats> (expm1f::ln2Lo), invLn2 = splat<Floats> (expm1f::invLn2);
        Floats q1 = splat<Floats> (expm1f::q1), q2 = splat<Floats> (expm1f::q2), q3 = splat<Floats> (expm1f::q3),
               q4 = splat<Floats> (expm1f::q4), q5 = splat<Floats> (expm1f::q5);
        Floats half = splat<Floats> (0.5f), one = splat<Floats> (1.0f), three = splat<Floats> (3.0f), six = splat<Floats> (6.0f);
        Floats minusTwo = splat<Floats> (-2.0f), minusQuarter = splat<Floats> (-0.25f), minusOne = splat<Floats> (-1.0f);
        Floats infinity = splat<Floats> (HUGE_VALF);
        Floats zero {}; // which the compiler cannot see through inMemory, so that x - 0 is kept (see opaqueZero)
        Ints intOne = splat<Ints> (1), exponentBias = splat<Ints> (0x7f), k22 = splat<Ints> (22), k56 = splat<Ints> (56);
        Ints signBit = splat<Ints> (-0x7fffffff - 1), magnitudeBits = splat<Ints> (0x7fffffff);
        Ints tinyBelow = splat<Ints> (expm1f::tinyBelow), reduceAbove = splat<Ints> (expm1f::reduceAbove),
             beforeOneLn2Below = splat<Ints> (expm1f::oneLn2Below - 1), beforeMinusOneFrom = splat<Ints> (expm1f::minusOneFrom - 1),
             beforeOverflowFrom = splat<Ints> (expm1f::overflowFrom - 1), infinityBits = splat<Ints> (expm1f::infinity);
    };

    template <typename Floats>
    inline constexpr Expm1Constants<Floats> expm1Constants {};

    template <typename Floats, typename Ints = IntsOf<Floats>>
    struct TanhConstants
    {
        Floats one = splat<Floats> (1.0f), two = splat<Floats> (2.0f), minusTwo = splat<Floats> (-2.0f);
        Ints signBit = splat<Ints> (-0x7fffffff - 1), magnitudeBits = splat<Ints> (0x7fffffff);
        Ints tinyBelow = splat<Ints> (tanhf::tinyBelow), beforeOne = splat<Ints> (tanhf::one - 1),
             beforeOneFrom = splat<Ints> (tanhf::oneFrom - 1), infinityBits = splat<Ints> (tanhf::infinity);
    };

    template <typename Floats>
    inline constexpr TanhConstants<Floats> tanhConstants {};

    // expm1 of each lane for |x| below 88.72 (no overflow, no NaN), whose bits without the sign
    // are magnitude and whose sign spread over the lane is negative. Each lane takes the path of
    // the scalar function.
    template <typename Floats, typename Ints = IntsOf<Floats>>
    [[gnu::always_inline]] inline Floats expm1OfFiniteVector (Floats x, Ints magnitude, Ints negative) noexcept
    {
        const auto& c = inMemory (expm1Constants<Floats>);
        const auto plusMinusHalf = (Floats) ((Ints) c.half | ((Ints) x & c.signBit));
        const auto roundedK = __builtin_convertvector (c.invLn2 * x + plusMinusHalf, Ints);
        const Ints k = (magnitude > c.reduceAbove) & (magnitude > c.beforeOneLn2Below ? roundedK : c.intOne | negative);

        const auto kf = __builtin_convertvector (k, Floats);
        const auto hi = x - kf * c.ln2Hi;
        const auto lo = kf * c.ln2Lo;
        const auto r = hi - lo;
        const auto correction = (hi - r) - lo;

        const auto halfR = c.half * r;
        const auto halfRSquared = r * halfR;
        auto r1 = halfRSquared * c.q5 + c.q4;
        r1 = r1 * halfRSquared + c.q3;
        r1 = r1 * halfRSquared + c.q2;
        r1 = r1 * halfRSquared + c.q1;
        r1 = r1 * halfRSquared + c.one;
        const auto t = c.three - r1 * halfR;
        auto e = (r1 - t) / (c.six - r * t) * halfRSquared;
        const auto forKZero = r - (r * e - halfRSquared);

        e = (r * (e - correction) - correction) - halfRSquared;
        const auto forKMinusOne = c.half * (r - e) - c.half;
        const auto rMinusE = r - e;
        const auto forKOne = choose (r < c.minusQuarter, c.minusTwo * (e - (r + c.half)), (rMinusE + rMinusE) + c.one);

        const auto eMinusR = e - r;
        const auto powerBelowOne = (Floats) ((c.exponentBias - k) << 23);
        const auto kOutside = (k < -c.intOne) | (k > c.k56);
        const auto oneOrJustBelow = choose (kOutside, c.one, c.one - powerBelowOne);
        const auto fromOne = scaled (oneOrJustBelow - eMinusR, k);
        const auto forKLarge = scaled ((r - (e + powerBelowOne)) + c.one, k);

        auto result = choose (k > c.k22, forKLarge, fromOne);
        result = choose (kOutside, fromOne - c.one, result);
        result = choose (k == c.intOne, forKOne, result);
        result = choose (k == -c.intOne, forKMinusOne, result);
        result = choose (k == Ints {}, forKZero, result);
        return choose (magnitude < c.tinyBelow, x - c.zero, result);
    }

    // Lanes beyond 88.72 and NaN take their results from the selects at the end; their x is
    // replaced by 0 on the way, so that no conversion to integers overflows.
    template <typename Floats, typename Ints = IntsOf<Floats>>
    [[gnu::always_inline]] inline Floats expm1OfVector (Floats x) noexcept
    {
        const auto& c = inMemory (expm1Constants<Floats>);
        const auto magnitude = (Ints) x & c.magnitudeBits;
        const auto negative = (Ints) x >> 31;
        const auto beyondOverflow = magnitude > c.beforeOverflowFrom;

        auto result = expm1OfFiniteVector (choose (beyondOverflow, Floats {}, x), magnitude, negative);
        result = choose (negative & (magnitude > c.beforeMinusOneFrom), c.minusOne, result);
        result = choose (~negative & beyondOverflow, c.infinity, result);
        return choose (magnitude > c.infinityBits, x + x, result);
    }

    // From 22 on, infinities and NaN included, tanh is 1 or NaN; those lanes take their expm1 of 0.
    template <typename Floats, typename Ints = IntsOf<Floats>>
    [[gnu::always_inline]] inline Floats tanhOfVector (Floats x) noexcept
    {
        const auto& c = inMemory (tanhConstants<Floats>);
        const auto sign = (Ints) x & c.signBit;
        const auto magnitude = (Ints) x ^ sign;
        const auto fromOne = magnitude > c.beforeOne;
        const auto beyondOne = magnitude > c.beforeOneFrom;
        const auto a = choose (beyondOne, Floats {}, (Floats) magnitude);

        const auto argument = choose (fromOne, a + a, c.minusTwo * a);
        const auto t = expm1OfFiniteVector (argument, (Ints) argument & c.magnitudeBits, (Ints) argument >> 31);
        const auto quotient = choose (fromOne, c.two, -t) / (t + c.two);
        auto z = choose (fromOne, c.one - quotient, quotient);
        z = choose (beyondOne, c.one, z);

        auto result = (Floats) ((Ints) z ^ sign);
        result = choose (magnitude < c.tinyBelow, x * (c.one + x), result);
        return choose (magnitude > c.infinityBits, x + x, result);
    }

    // For AVX2 code: clang refuses to pass eight lanes by value into code built without AVX,
    // even where it is inlined.
    template <typename Floats>
    [[gnu::always_inline]] inline void tanhInPlace (Floats& x) noexcept
    {
        x = tanhOfVector (x);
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

// Four lanes: an SSE2 vector on x86, the compilers' vector of four elsewhere.
#if TUUT_MATHS_X86
using FourLanes = __m128;
#else
using FourLanes = detail::FloatVector;
#endif

namespace detail
{
    [[gnu::always_inline]] inline FourLanes expm1OfLanes (FourLanes x) noexcept { return (FourLanes) expm1OfVector ((FloatVector) x); }
    [[gnu::always_inline]] inline FourLanes tanhOfLanes (FourLanes x) noexcept { return (FourLanes) tanhOfVector ((FloatVector) x); }

    // The same code in AVX's three-operand form, which saves most register copies.
    FourLanes expm1WithAvx (FourLanes x) noexcept;
    FourLanes tanhWithAvx (FourLanes x) noexcept;
}

inline FourLanes expm1 (FourLanes x) noexcept
{
    return cpu::avx() ? detail::expm1WithAvx (x) : detail::expm1OfLanes (x);
}

inline FourLanes tanh (FourLanes x) noexcept
{
    return cpu::avx() ? detail::tanhWithAvx (x) : detail::tanhOfLanes (x);
}

#if TUUT_MATHS_X86
// Eight lanes, for code built without AVX that is inlined into AVX2 code (as the voices' code
// is): both compilers pass the vector alike there. Elsewhere, the in-place form below.
__m256 tanh (__m256 x) noexcept;
#endif

namespace detail
{
    // The library's two builds of sinf, cosf, expf, exp2f and powf, each exact only where the
    // library runs that build.
    float sinScalarFused (float x) noexcept;
    float sinScalarPlain (float x) noexcept;
    float cosFused (float x) noexcept;
    float cosPlain (float x) noexcept;
    FourLanes sinFused (FourLanes x) noexcept;
    FourLanes sinPlain (FourLanes x) noexcept;
    float expFused (float x) noexcept;
    float expPlain (float x) noexcept;
    float exp2Fused (float x) noexcept;
    float exp2Plain (float x) noexcept;
    float powFused (float x, float y) noexcept;
    float powPlain (float x, float y) noexcept;
}

// Whether the fused builds are in use: where the processor has FMA and AVX2, as the library
// chooses.
inline bool fusedInUse() noexcept
{
    return cpu::fused();
}

inline float sin (float x) noexcept
{
    return fusedInUse() ? detail::sinScalarFused (x) : detail::sinScalarPlain (x);
}

inline FourLanes sin (FourLanes x) noexcept
{
    return fusedInUse() ? detail::sinFused (x) : detail::sinPlain (x);
}

// cos, exp, exp2 and pow as scalars, for the control rate
inline float cos (float x) noexcept
{
    return fusedInUse() ? detail::cosFused (x) : detail::cosPlain (x);
}

inline float exp (float x) noexcept
{
    return fusedInUse() ? detail::expFused (x) : detail::expPlain (x);
}

inline float exp2 (float x) noexcept
{
    return fusedInUse() ? detail::exp2Fused (x) : detail::exp2Plain (x);
}

inline float pow (float x, float y) noexcept
{
    return fusedInUse() ? detail::powFused (x, y) : detail::powPlain (x, y);
}

namespace detail
{
    // The reduction of sinf and tanf: x = n pi/2 + r in double precision, by one multiple of pi/2
    // below 120 and by fixed-point multiplication with the bits of 4 / pi from there on.
    constexpr double twoOverPiTimes2To24 = 0x1.45f306dc9c883p+23;
    constexpr double halfPi = 0x1.921fb54442d18p+0;
    constexpr std::int32_t fastReductionBelow = 0x42f00000;  // 120, on the bits of |x|

    // fdlibm's tanf: a polynomial for tan near 0, tan (pi/4 - x) from 0.6744 on, and -1 / tan
    // for the odd multiples of pi/2. The library has no fused build of it.
    namespace tanf
    {
        constexpr float quarterPi = 0x1.921fb4p-1f, quarterPiLo = 0x1.4442d0p-25f;
        constexpr float t0 = 0x1.555556p-2f, t1 = 0x1.111112p-3f, t2 = 0x1.ba1ba2p-5f, t3 = 0x1.664f48p-6f,
                        t4 = 0x1.226e3ep-7f, t5 = 0x1.d6d22cp-9f, t6 = 0x1.7dbc90p-10f, t7 = 0x1.344d90p-11f,
                        t8 = 0x1.026f72p-12f, t9 = 0x1.47e88ap-14f, t10 = 0x1.2b80f4p-14f, t11 = -0x1.375cbep-16f,
                        t12 = 0x1.b2a708p-16f;

        // Thresholds on the bits of |x|.
        constexpr std::int32_t tinyBelow = 0x39000000;      // 2^-13: tan (x) rounds to x
        constexpr std::int32_t nearQuarterPiFrom = 0x3f2ca140;  // 0.6744
        constexpr std::int32_t noReductionTo = 0x3f490fda;  // pi/4
        constexpr std::int32_t infinity = 0x7f800000;
    }

    // tan (x + y) for |x + y| up to about pi/4, or -1 / tan (x + y) when odd.
    [[gnu::always_inline]] inline float tanKernel (float x, float y, bool odd) noexcept
    {
        using namespace tanf;
        const auto hx = static_cast<std::int32_t> (bitsOf (x));
        const auto ix = hx & 0x7fffffff;
        const auto iy = odd ? -1 : 1;

        if (ix < tinyBelow)
        {
            if (! odd)
                return x;
            return ix == 0 ? 1.0f / std::fabs (x) : -1.0f / x;
        }

        const bool nearQuarterPi = ix >= nearQuarterPiFrom;

        if (nearQuarterPi)
        {
            if (hx < 0)
            {
                x = -x;
                y = -y;
            }

            const auto fromQuarterPi = quarterPi - x;
            const auto lowPart = quarterPiLo - y;
            x = fromQuarterPi + lowPart;
            y = 0.0f;

            if (std::fabs (x) < 0x1p-13f)
                return static_cast<float> ((1 - ((hx >> 30) & 2)) * iy) * (1.0f - static_cast<float> (2 * iy) * x);
        }

        const auto z = x * x;
        const auto w = z * z;
        auto r = t1 + w * (t3 + w * (t5 + w * (t7 + w * (t9 + w * t11))));
        const auto v = z * (t2 + w * (t4 + w * (t6 + w * (t8 + w * (t10 + w * t12)))));
        const auto s = z * x;
        r = y + z * (s * (r + v) + y);
        r += t0 * s;
        const auto sum = x + r;

        if (nearQuarterPi)
        {
            const auto fiy = static_cast<float> (iy);
            return static_cast<float> (1 - ((hx >> 30) & 2)) * (fiy - 2.0f * (x - (sum * sum / (sum + fiy) - r)));
        }

        if (! odd)
            return sum;

        // -1 / (x + r) to within an ulp: the quotient of the top halves, corrected by the rest
        const auto sumHigh = floatWithBits (bitsOf (sum) & 0xfffff000u);
        const auto sumRest = r - (sumHigh - x);
        const auto quotient = -1.0f / sum;
        const auto quotientHigh = floatWithBits (bitsOf (quotient) & 0xfffff000u);
        const auto error = 1.0f + quotientHigh * sumHigh;
        return quotientHigh + quotient * (error + quotientHigh * sumRest);
    }

    // The reduced argument as a float and the float of its remainder.
    [[gnu::always_inline]] inline float tanOfReduced (double reduced, bool odd) noexcept
    {
        const auto high = static_cast<float> (reduced);
        return tanKernel (high, static_cast<float> (reduced - static_cast<double> (high)), odd);
    }

    // |x| from 120 on.
    float tanOfLarge (float x) noexcept;
}

inline float tan (float x) noexcept
{
    using namespace detail::tanf;
    const auto magnitude = static_cast<std::int32_t> (detail::bitsOf (x) & 0x7fffffffu);

    if (magnitude <= noReductionTo)
        return detail::tanKernel (x, 0.0f, false);

    if (magnitude >= infinity)
        return x - x;

    if (magnitude >= detail::fastReductionBelow)
        return detail::tanOfLarge (x);

    const auto wide = static_cast<double> (x);
    const auto n = (static_cast<std::int32_t> (wide * detail::twoOverPiTimes2To24) + 0x800000) >> 24;
    return detail::tanOfReduced (wide - static_cast<double> (n) * detail::halfPi, (n & 1) != 0);
}

// Eight lanes in place, from any code that runs where the processor has AVX2: they pass in
// memory, which code built with and without AVX passes alike. Inlined into AVX2 code, the choice
// of the library's build is made there.
struct alignas (32) EightLanes
{
    float lane[8];
};

#if TUUT_MATHS_X86
namespace detail
{
    __attribute__ ((target ("avx2"))) __m256 tanhEight (__m256 x) noexcept;
    __attribute__ ((target ("avx2,fma"))) __m256 sinFusedEight (__m256 x) noexcept;
    __attribute__ ((target ("avx2"))) __m256 sinPlainEight (__m256 x) noexcept;
}

__attribute__ ((target ("avx2"))) inline void tanh (EightLanes& x) noexcept
{
    _mm256_store_ps (x.lane, detail::tanhEight (_mm256_load_ps (x.lane)));
}

__attribute__ ((target ("avx2"))) inline void sin (EightLanes& x) noexcept
{
    const auto lanes = _mm256_load_ps (x.lane);
    _mm256_store_ps (x.lane, fusedInUse() ? detail::sinFusedEight (lanes) : detail::sinPlainEight (lanes));
}

#endif

}
