#include <engine/Maths.h>

#include <cstdlib>

namespace tuut::maths
{
namespace
{
// sinf's algorithm: x = n pi/2 + r in double precision, then a polynomial for sin r or cos r,
// with the sign of the quadrant, rounded once to float.
constexpr double quadrantSign[] = { 1.0, -1.0, -1.0, 1.0 };
using detail::halfPi;
using detail::twoOverPiTimes2To24;
constexpr double pi2ToMinus62 = 0x1.921fb54442d18p-62;
constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;
constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5, c3 = -0x1.6c087e89a359dp-10,
                 c4 = 0x1.99343027bf8c3p-16;

// Bits of the fraction of 4 / pi, each word 8 bits on from the one before.
constexpr std::uint32_t fourOverPiBits[] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041
};

// Thresholds on the bits of |x|.
constexpr std::int32_t sinTinyBelow = 0x39800000;  // 2^-12: sin (x) rounds to x
constexpr std::int32_t sinQuarterPiBelow = 0x3f400000;  // 0.75: no reduction needed (the library compares 12 bits)
constexpr std::int32_t sinFiniteBelow = 0x7f800000;

using detail::multiplyAdd;

template <bool fused>
[[gnu::always_inline]] inline double sinPolynomial (double r, double rSquared, bool quadrantOdd, bool negatedCos) noexcept
{
    if (! quadrantOdd)
    {
        const auto r3 = rSquared * r;
        const auto upper = multiplyAdd<fused> (rSquared, s3, s2);
        const auto r7 = r3 * rSquared;
        return multiplyAdd<fused> (upper, r7, multiplyAdd<fused> (r3, s1, r));
    }

    const auto sign = negatedCos ? -1.0 : 1.0;
    const auto r4 = rSquared * rSquared;
    const auto upper = multiplyAdd<fused> (rSquared, sign * c4, sign * c3);
    const auto lower = multiplyAdd<fused> (rSquared, sign * c1, sign * c0);
    const auto r6 = r4 * rSquared;
    return multiplyAdd<fused> (upper, r6, multiplyAdd<fused> (r4, sign * c2, lower));
}

// |x| from 120 on: the product of x's significand with 4 / pi bits in 64-bit fixed point.
double reduceLarge (std::uint32_t bits, std::int32_t& quadrant) noexcept
{
    const auto* const fraction = &fourOverPiBits[(bits >> 26) & 15];
    const auto significand = ((bits & 0x7fffffu) | 0x800000u) << ((bits >> 23) & 7);

    const std::uint64_t top = significand * fraction[0];
    const auto middle = static_cast<std::uint64_t> (significand) * fraction[4];
    const auto bottom = static_cast<std::uint64_t> (significand) * fraction[8];
    auto fixed = ((bottom >> 32) | (top << 32)) + middle;
    const auto n = (fixed + (1ull << 61)) >> 62;
    fixed -= n << 62;
    quadrant = static_cast<std::int32_t> (n);
    return static_cast<double> (static_cast<std::int64_t> (fixed)) * pi2ToMinus62;
}

// sinf's algorithm, and cosf's, which takes the other polynomial of each quadrant.
template <bool fused, bool cosine = false>
[[gnu::always_inline]] inline float sinScalar (float y) noexcept
{
    const auto bits = detail::bitsOf (y);
    const auto magnitude = static_cast<std::int32_t> (bits & 0x7fffffffu);
    const auto x = static_cast<double> (y);

    if (magnitude < sinQuarterPiBelow)
    {
        if (magnitude < sinTinyBelow)
            return cosine ? 1.0f : y;
        return static_cast<float> (sinPolynomial<fused> (x, x * x, cosine, false));
    }

    if (magnitude < detail::fastReductionBelow)
    {
        const auto n = (static_cast<std::int32_t> (x * twoOverPiTimes2To24) + 0x800000) >> 24;
        const auto r = multiplyAdd<fused> (-static_cast<double> (n), halfPi, x);
        return static_cast<float> (sinPolynomial<fused> (r * quadrantSign[n & 3], r * r, ((n & 1) != 0) != cosine, (n & 2) != 0));
    }

    if (magnitude < sinFiniteBelow)
    {
        std::int32_t n;
        const auto r = reduceLarge (bits, n);
        const auto quadrant = n + static_cast<std::int32_t> (bits >> 31);
        return static_cast<float> (
            sinPolynomial<fused> (r * quadrantSign[quadrant & 3], r * r, ((n & 1) != 0) != cosine, (quadrant & 2) != 0));
    }

    return (y - y) / (y - y);
}

// The lanes that sinScalar works out alone: |x| from 120 on, infinities and NaN.
template <bool fused>
[[gnu::noinline, gnu::cold]] void sinOfLargeLanes (const float* in, float* out, int numLanes, int largeLanes) noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
        if ((largeLanes >> lane) & 1)
            out[lane] = sinScalar<fused> (in[lane]);
}

// By reference, as clang passes no eight lanes by value into code built without AVX.
template <bool fused, typename Vector>
[[gnu::always_inline]] inline void withLargeLanes (const Vector& y, Vector& result, int largeLanes) noexcept
{
    if (largeLanes != 0)
    {
        float in[sizeof (Vector) / sizeof (float)], out[sizeof (Vector) / sizeof (float)];
        std::memcpy (in, &y, sizeof y);
        std::memcpy (out, &result, sizeof result);
        sinOfLargeLanes<fused> (in, out, static_cast<int> (sizeof (Vector) / sizeof (float)), largeLanes);
        std::memcpy (&result, out, sizeof result);
    }
}

#if TUUT_MATHS_X86
// Four equal lanes in memory (read through detail::inMemory); the plain build reads the first two.
struct alignas (32) DoubleLanes
{
    double lane[4];
};

constexpr DoubleLanes lanes (double x) noexcept { return { { x, x, x, x } }; }

// Eight equal lanes in memory, of which four-lane code reads the first four.
struct alignas (32) EightIntLanes
{
    std::int32_t lane[8];

    operator __m128i() const noexcept { return _mm_load_si128 (reinterpret_cast<const __m128i*> (lane)); }
    __attribute__ ((target ("avx2"))) __m256i eight() const noexcept { return _mm256_load_si256 (reinterpret_cast<const __m256i*> (lane)); }
};

constexpr EightIntLanes eightLanes (std::int32_t i) noexcept { return { { i, i, i, i, i, i, i, i } }; }

struct SinLanes
{
    DoubleLanes twoOverPi = lanes (twoOverPiTimes2To24), halfPi = lanes (detail::halfPi);
    DoubleLanes s1 = lanes (maths::s1), s2 = lanes (maths::s2), s3 = lanes (maths::s3);
    DoubleLanes c0 = lanes (maths::c0), c1 = lanes (maths::c1), c2 = lanes (maths::c2), c3 = lanes (maths::c3), c4 = lanes (maths::c4);
    EightIntLanes rounding = eightLanes (0x800000), one = eightLanes (1), two = eightLanes (2);
    EightIntLanes tinyBelow = eightLanes (sinTinyBelow), beforeFastBelow = eightLanes (detail::fastReductionBelow - 1);
    EightIntLanes magnitudeBits = eightLanes (0x7fffffff);
};

constexpr SinLanes sinLanes {};

__m128d pair (const DoubleLanes& x) noexcept { return _mm_load_pd (x.lane); }

__attribute__ ((target ("avx2,fma"))) __m256d quad (const DoubleLanes& x) noexcept { return _mm256_load_pd (x.lane); }

}

// Both polynomials for every lane; the quadrant picks one. The library's table for quadrants 2
// and 3 negates the result, which is exact, so it is done on the float.
__m128 detail::sinPlain (__m128 y) noexcept
{
    using namespace detail;
    const auto& c = inMemory (sinLanes);
    const auto magnitude = _mm_and_si128 (c.magnitudeBits, bitsOf (y));

    const auto sinOrCos = [&c] (__m128d x, __m128i n, __m128i odd)
    {
        const auto r = _mm_sub_pd (x, _mm_mul_pd (_mm_cvtepi32_pd (n), pair (c.halfPi)));
        const auto r2 = _mm_mul_pd (r, r);

        const auto r3 = _mm_mul_pd (r2, r);
        const auto sinUpper = _mm_add_pd (_mm_mul_pd (r2, pair (c.s3)), pair (c.s2));
        const auto r7 = _mm_mul_pd (r3, r2);
        const auto sinLower = _mm_add_pd (_mm_mul_pd (r3, pair (c.s1)), r);
        const auto sine = _mm_add_pd (_mm_mul_pd (sinUpper, r7), sinLower);

        const auto r4 = _mm_mul_pd (r2, r2);
        const auto cosUpper = _mm_add_pd (_mm_mul_pd (r2, pair (c.c4)), pair (c.c3));
        const auto cosLowest = _mm_add_pd (_mm_mul_pd (r2, pair (c.c1)), pair (c.c0));
        const auto r6 = _mm_mul_pd (r4, r2);
        const auto cosLower = _mm_add_pd (_mm_mul_pd (r4, pair (c.c2)), cosLowest);
        const auto cosine = _mm_add_pd (_mm_mul_pd (cosUpper, r6), cosLower);

        const auto pick = _mm_castsi128_pd (odd);
        return _mm_cvtpd_ps (_mm_or_pd (_mm_and_pd (pick, cosine), _mm_andnot_pd (pick, sine)));
    };

    const auto low = _mm_cvtps_pd (y);
    const auto high = _mm_cvtps_pd (_mm_movehl_ps (y, y));
    const auto scaledLow = _mm_cvttpd_epi32 (_mm_mul_pd (low, pair (c.twoOverPi)));
    const auto scaledHigh = _mm_cvttpd_epi32 (_mm_mul_pd (high, pair (c.twoOverPi)));
    const auto n = _mm_srai_epi32 (_mm_add_epi32 (_mm_unpacklo_epi64 (scaledLow, scaledHigh), c.rounding), 24);
    const auto odd = _mm_cmpeq_epi32 (_mm_and_si128 (n, c.one), c.one);

    const auto lowResult = sinOrCos (low, n, _mm_unpacklo_epi32 (odd, odd));
    const auto highResult = sinOrCos (high, _mm_shuffle_epi32 (n, _MM_SHUFFLE (1, 0, 3, 2)), _mm_unpackhi_epi32 (odd, odd));
    auto result = _mm_movelh_ps (lowResult, highResult);
    result = _mm_xor_ps (result, floatsWithBits (_mm_slli_epi32 (_mm_and_si128 (n, c.two), 30)));
    result = select (_mm_cmplt_epi32 (magnitude, c.tinyBelow), y, result);

    withLargeLanes<false> (y, result, _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (magnitude, c.beforeFastBelow))));
    return result;
}

namespace
{

// Four lanes in double precision, x = n pi/2 + r: sin r or cos r by the quadrant's parity,
// rounded to float.
[[gnu::always_inline]] __attribute__ ((target ("avx2,fma"))) inline __m128 sinOrCosFused (__m256d x, __m128i n, const SinLanes& c) noexcept
{
    const auto r = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (n), quad (c.halfPi), x);
    const auto r2 = _mm256_mul_pd (r, r);

    const auto r3 = _mm256_mul_pd (r2, r);
    const auto sinUpper = _mm256_fmadd_pd (r2, quad (c.s3), quad (c.s2));
    const auto r7 = _mm256_mul_pd (r3, r2);
    const auto sine = _mm256_fmadd_pd (sinUpper, r7, _mm256_fmadd_pd (r3, quad (c.s1), r));

    const auto r4 = _mm256_mul_pd (r2, r2);
    const auto cosUpper = _mm256_fmadd_pd (r2, quad (c.c4), quad (c.c3));
    const auto cosLowest = _mm256_fmadd_pd (r2, quad (c.c1), quad (c.c0));
    const auto r6 = _mm256_mul_pd (r4, r2);
    const auto cosine = _mm256_fmadd_pd (cosUpper, r6, _mm256_fmadd_pd (r4, quad (c.c2), cosLowest));

    const auto odd = _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm_slli_epi32 (n, 31)));
    return _mm256_cvtpd_ps (_mm256_blendv_pd (sine, cosine, odd));
}

// The quadrant of four lanes in double precision.
[[gnu::always_inline]] __attribute__ ((target ("avx2,fma"))) inline __m128i quadrantFused (__m256d x, const SinLanes& c) noexcept
{
    return _mm_srai_epi32 (_mm_add_epi32 (_mm256_cvttpd_epi32 (_mm256_mul_pd (x, quad (c.twoOverPi))), c.rounding), 24);
}

} // namespace

// Eight lanes as two halves of four in double precision; the rest in all eight lanes at once.
__attribute__ ((target ("avx2,fma"))) __m256 detail::sinFusedEight (__m256 y) noexcept
{
    const auto& c = detail::inMemory (sinLanes);
    const auto magnitude = _mm256_and_si256 (c.magnitudeBits.eight(), _mm256_castps_si256 (y));

    const auto low = _mm256_cvtps_pd (_mm256_castps256_ps128 (y));
    const auto high = _mm256_cvtps_pd (_mm256_extractf128_ps (y, 1));
    const auto n = _mm256_set_m128i (quadrantFused (high, c), quadrantFused (low, c));
    auto result = _mm256_set_m128 (sinOrCosFused (high, _mm256_extracti128_si256 (n, 1), c), sinOrCosFused (low, _mm256_castsi256_si128 (n), c));
    result = _mm256_xor_ps (result, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (n, c.two.eight()), 30)));
    result = _mm256_blendv_ps (result, y, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (c.tinyBelow.eight(), magnitude)));

    withLargeLanes<true> (y, result, _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (magnitude, c.beforeFastBelow.eight()))));
    return result;
}

// Where the library runs its plain build on a processor with AVX2 (GLIBC_TUNABLES)
__attribute__ ((target ("avx2"))) __m256 detail::sinPlainEight (__m256 x) noexcept
{
    return _mm256_set_m128 (sinPlain (_mm256_extractf128_ps (x, 1)), sinPlain (_mm256_castps256_ps128 (x)));
}

__attribute__ ((target ("avx2,fma"))) __m128 detail::sinFused (__m128 y) noexcept
{
    const auto& c = inMemory (sinLanes);
    const auto magnitude = _mm_and_si128 (c.magnitudeBits, bitsOf (y));

    const auto x = _mm256_cvtps_pd (y);
    const auto n = quadrantFused (x, c);
    auto result = sinOrCosFused (x, n, c);
    result = _mm_xor_ps (result, floatsWithBits (_mm_slli_epi32 (_mm_and_si128 (n, c.two), 30)));
    result = _mm_blendv_ps (result, y, _mm_castsi128_ps (_mm_cmplt_epi32 (magnitude, c.tinyBelow)));

    withLargeLanes<true> (y, result, _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (magnitude, c.beforeFastBelow))));
    return result;
}

#else
// Each lane by itself, as the scalar function
template <bool fused>
FourLanes sinOfEachLane (FourLanes x) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        x[lane] = sinScalar<fused> (x[lane]);

    return x;
}

} // namespace

FourLanes detail::sinPlain (FourLanes x) noexcept { return sinOfEachLane<false> (x); }
FourLanes detail::sinFused (FourLanes x) noexcept { return sinOfEachLane<true> (x); }
#endif

float detail::sinScalarPlain (float x) noexcept { return sinScalar<false> (x); }

float detail::cosPlain (float x) noexcept { return sinScalar<false, true> (x); }

TUUT_MATHS_FUSED_TARGET float detail::cosFused (float x) noexcept { return sinScalar<true, true> (x); }

float detail::tanOfLarge (float x) noexcept
{
    std::int32_t n;
    const auto bits = detail::bitsOf (x);
    const auto reduced = reduceLarge (bits, n);
    return tanOfReduced ((bits >> 31) != 0 ? -reduced : reduced, (n & 1) != 0);
}

TUUT_MATHS_FUSED_TARGET float detail::sinScalarFused (float x) noexcept { return sinScalar<true> (x); }

#if TUUT_MATHS_X86
__attribute__ ((target ("avx"))) __m128 detail::expm1WithAvx (__m128 x) noexcept { return expm1OfLanes (x); }

__attribute__ ((target ("avx"))) __m128 detail::tanhWithAvx (__m128 x) noexcept { return tanhOfLanes (x); }

__attribute__ ((target ("avx2"))) __m256 detail::tanhEight (__m256 x) noexcept
{
    auto lanes = (EightFloats) x;
    tanhInPlace (lanes);
    return (__m256) lanes;
}

__attribute__ ((target ("avx2"))) __m256 tanh (__m256 x) noexcept { return detail::tanhEight (x); }
#else
FourLanes detail::expm1WithAvx (FourLanes x) noexcept { return expm1OfLanes (x); }
FourLanes detail::tanhWithAvx (FourLanes x) noexcept { return tanhOfLanes (x); }
#endif

}
