// exp, exp2 and pow as glibc 2.36 computes expf, exp2f and powf: in double precision, through a
// table of 2^(i/32) and a cubic for 2^r, rounded once to float. The library's fused build
// contracts every product that feeds only sums into fused multiply-adds; so do these.

#include <engine/Maths.h>

namespace tuut::maths
{
namespace
{
using detail::bitsOf;
using detail::floatWithBits;
using detail::multiplyAdd;

double doubleWithBits (std::uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The bits of 2^(i/32), less i << 47, so that adding k << 47 for k = i modulo 32 gives 2^(k/32).
constexpr std::uint64_t powersOfTwo[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b, 0x3fef54873168b9aa,
    0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74,
    0x3feea11473eb0187, 0x3feea589994cce13, 0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// 2^r - 1 for |r| up to 1/64, from the cube down; and for exp, with r scaled by 32.
constexpr double exp2Cubic[] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };
constexpr double expCubic[] = { exp2Cubic[0] / 32 / 32 / 32, exp2Cubic[1] / 32 / 32, exp2Cubic[2] / 32 };

// Added and taken away again, it rounds to a whole number, which the low bits then hold.
constexpr double roundingShift = 0x1.8p+52;
constexpr double invLn2Times32 = 0x1.71547652b82fep+0 * 32;

// 2^(k/32) (1 + 2^r - 1) for the k in the low bits of ki, negative where signBit is set.
template <bool fused>
[[gnu::always_inline]] inline double scaledPower (const double (&cubic)[3], double r, std::uint64_t ki, std::uint64_t signBit = 0) noexcept
{
    const auto s = doubleWithBits (powersOfTwo[ki % 32] + ((ki + signBit) << 47));
    const auto z = multiplyAdd<fused> (cubic[0], r, cubic[1]);
    const auto r2 = r * r;
    auto y = multiplyAdd<fused> (cubic[2], r, 1.0);
    y = multiplyAdd<fused> (z, r2, y);
    return y * s;
}

// The results beyond the range, as the library's products make them: infinity, 0 and, from the
// factor 0x1.4p-75, the smallest subnormal or 0 with flush-to-zero.
float product (bool negative, float y) noexcept
{
    return (negative ? -y : y) * detail::opaque (y);
}

float overflow (bool negative) noexcept { return product (negative, 0x1p97f); }
float underflow (bool negative) noexcept { return product (negative, 0x1p-95f); }
float mayUnderflow (bool negative) noexcept { return product (negative, 0x1.4p-75f); }

// The top 12 bits, without the sign, of x and of its thresholds
constexpr std::uint32_t topOf (std::uint32_t bits) noexcept { return (bits >> 20) & 0x7ff; }
constexpr std::uint32_t infinityTop = 0x7f8;

template <bool fused>
[[gnu::always_inline]] inline float expOf (float x) noexcept
{
    const auto bits = bitsOf (x);

    if (topOf (bits) >= 0x42b) // 88
    {
        if (bits == 0xff800000u)
            return 0.0f;
        if (topOf (bits) >= infinityTop)
            return x + x;
        if (x > 0x1.62e42ep6f) // ln (2^128)
            return overflow (false);
        if (x < -0x1.9fe368p6f) // ln (2^-150)
            return underflow (false);
        if (x < -0x1.9d1d9ep6f) // ln (2^-149)
            return mayUnderflow (false);
    }

    // x 32 / ln 2 = k + r with |r| up to 1/2
    const auto xd = static_cast<double> (x);
    double kd, r;

    if constexpr (fused)
    {
        kd = std::fma (invLn2Times32, xd, roundingShift);
        const auto ki = bitsOf (kd);
        kd -= roundingShift;
        r = std::fma (invLn2Times32, xd, -kd);
        return static_cast<float> (scaledPower<fused> (expCubic, r, ki));
    }
    else
    {
        const auto z = invLn2Times32 * xd;
        kd = z + roundingShift;
        const auto ki = bitsOf (kd);
        kd -= roundingShift;
        r = z - kd;
        return static_cast<float> (scaledPower<fused> (expCubic, r, ki));
    }
}

template <bool fused>
[[gnu::always_inline]] inline double exp2OfDouble (double xd, std::uint64_t signBit = 0) noexcept
{
    // x = k / 32 + r with |r| up to 1/64
    auto kd = xd + roundingShift / 32;
    const auto ki = bitsOf (kd);
    kd -= roundingShift / 32;
    return scaledPower<fused> (exp2Cubic, xd - kd, ki, signBit);
}

template <bool fused>
[[gnu::always_inline]] inline float exp2Of (float x) noexcept
{
    const auto bits = bitsOf (x);

    if (topOf (bits) >= 0x430) // 128
    {
        if (bits == 0xff800000u)
            return 0.0f;
        if (topOf (bits) >= infinityTop)
            return x + x;
        if (x > 0.0f)
            return overflow (false);
        if (x <= -150.0f)
            return underflow (false);
        if (x < -149.0f)
            return mayUnderflow (false);
    }

    return static_cast<float> (exp2OfDouble<fused> (x));
}

// log2 (x) = log2 (c) + k + log1p (z / c - 1) / ln 2 for x = 2^k z, with 1/c and log2 (c) for
// each sixteenth of z's range from 0x3f330000 on.
struct Centre
{
    double inverse, log2;
};

constexpr Centre centres[16] = {
    { 0x1.661ec79f8f3bep+0, -0x1.efec65b963019p-2 }, { 0x1.571ed4aaf883dp+0, -0x1.b0b6832d4fca4p-2 },
    { 0x1.49539f0f010bp+0, -0x1.7418b0a1fb77bp-2 },  { 0x1.3c995b0b80385p+0, -0x1.39de91a6dcf7bp-2 },
    { 0x1.30d190c8864a5p+0, -0x1.01d9bf3f2b631p-2 }, { 0x1.25e227b0b8eap+0, -0x1.97c1d1b3b7afp-3 },
    { 0x1.1bb4a4a1a343fp+0, -0x1.2f9e393af3c9fp-3 }, { 0x1.12358f08ae5bap+0, -0x1.960cbbf788d5cp-4 },
    { 0x1.0953f419900a7p+0, -0x1.a6f9db6475fcep-5 }, { 0x1p+0, 0x0p+0 },
    { 0x1.e608cfd9a47acp-1, 0x1.338ca9f24f53dp-4 },  { 0x1.ca4b31f026aap-1, 0x1.476a9543891bap-3 },
    { 0x1.b2036576afce6p-1, 0x1.e840b4ac4e4d2p-3 },  { 0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2 },
    { 0x1.886e6037841edp-1, 0x1.88e9c2c1b9ff8p-2 },  { 0x1.767dcf5534862p-1, 0x1.ce0a44eb17bccp-2 },
};

constexpr double log1pOverLn2[] = { 0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                    -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0 };

// The bits of a positive normal x, or of a subnormal one scaled by 2^23 with 23 taken off the exponent.
template <bool fused>
[[gnu::always_inline]] inline double log2Of (std::uint32_t ix) noexcept
{
    const auto fromCentres = ix - 0x3f330000u;
    const auto& centre = centres[(fromCentres >> 19) % 16];
    const auto top = fromCentres & 0xff800000u;
    const auto k = static_cast<std::int32_t> (top) >> 23;
    const auto z = static_cast<double> (floatWithBits (ix - top));

    const auto& a = log1pOverLn2;
    const auto r = multiplyAdd<fused> (z, centre.inverse, -1.0);
    const auto y0 = centre.log2 + static_cast<double> (k);
    const auto r2 = r * r;
    auto y = multiplyAdd<fused> (a[0], r, a[1]);
    const auto p = multiplyAdd<fused> (a[2], r, a[3]);
    const auto r4 = r2 * r2;
    auto q = multiplyAdd<fused> (a[4], r, y0);
    q = multiplyAdd<fused> (p, r2, q);
    y = multiplyAdd<fused> (y, r4, q);
    return y;
}

// 0 for a finite non-zero y that is not whole, 1 if it is odd, 2 if even
int wholeness (std::uint32_t iy) noexcept
{
    const auto e = static_cast<int> ((iy >> 23) & 0xff);

    if (e < 0x7f)
        return 0;
    if (e > 0x7f + 23)
        return 2;
    if ((iy & ((1u << (0x7f + 23 - e)) - 1)) != 0)
        return 0;
    if ((iy & (1u << (0x7f + 23 - e))) != 0)
        return 1;
    return 2;
}

bool zeroInfinityOrNan (std::uint32_t bits) noexcept { return 2 * bits - 1 >= 2u * 0x7f800000 - 1; }

bool signalling (std::uint32_t bits) noexcept { return (bits & 0x7fffffffu) > 0x7f800000u && (bits & 0x00400000u) == 0; }

// The cases where y is 0, infinite or NaN
float powOfSpecialY (float x, float y, std::uint32_t ix, std::uint32_t iy) noexcept
{
    if (2 * iy == 0)
        return signalling (ix) ? x + y : 1.0f;
    if (ix == 0x3f800000u)
        return signalling (iy) ? x + y : 1.0f;
    if (2 * ix > 2u * 0x7f800000 || 2 * iy > 2u * 0x7f800000)
        return x + y;
    if (2 * ix == 2 * 0x3f800000u)
        return 1.0f;
    if ((2 * ix < 2 * 0x3f800000u) == ((iy & 0x80000000u) == 0))
        return 0.0f; // |x| < 1 and y = inf, or |x| > 1 and y = -inf
    return y * y;
}

template <bool fused>
[[gnu::always_inline]] inline float powOf (float x, float y) noexcept
{
    constexpr std::uint64_t signBit = 1u << 16; // shifted by 47 into the double's sign
    std::uint64_t negative = 0;
    auto ix = bitsOf (x);
    const auto iy = bitsOf (y);

    if (ix - 0x00800000u >= 0x7f800000u - 0x00800000u || zeroInfinityOrNan (iy))
    {
        if (zeroInfinityOrNan (iy))
            return powOfSpecialY (x, y, ix, iy);

        if (zeroInfinityOrNan (ix))
        {
            auto x2 = x * x;
            if ((ix & 0x80000000u) != 0 && wholeness (iy) == 1)
                x2 = -x2;
            return (iy & 0x80000000u) != 0 ? 1.0f / x2 : x2;
        }

        // x and y finite and not 0
        if ((ix & 0x80000000u) != 0)
        {
            const auto whole = wholeness (iy);
            if (whole == 0)
                return (x - x) / (x - x);
            if (whole == 1)
                negative = signBit;
            ix &= 0x7fffffffu;
        }

        if (ix < 0x00800000u)
            ix = (bitsOf (x * 0x1p23f) & 0x7fffffffu) - (23u << 23);
    }

    const auto yLog2X = static_cast<double> (y) * log2Of<fused> (ix);

    if (((bitsOf (yLog2X) >> 47) & 0xffff) >= bitsOf (126.0) >> 47)
    {
        // |y log2 x| from 126 on
        if (yLog2X > 0x1.fffffffd1d571p+6)
            return overflow (negative != 0);
        if (yLog2X <= -150.0)
            return underflow (negative != 0);
        if (yLog2X < -149.0)
            return mayUnderflow (negative != 0);
    }

    return static_cast<float> (exp2OfDouble<fused> (yLog2X, negative));
}

} // namespace

float detail::expPlain (float x) noexcept { return expOf<false> (x); }
float detail::exp2Plain (float x) noexcept { return exp2Of<false> (x); }
float detail::powPlain (float x, float y) noexcept { return powOf<false> (x, y); }

TUUT_MATHS_FUSED_TARGET float detail::expFused (float x) noexcept { return expOf<true> (x); }
TUUT_MATHS_FUSED_TARGET float detail::exp2Fused (float x) noexcept { return exp2Of<true> (x); }
TUUT_MATHS_FUSED_TARGET float detail::powFused (float x, float y) noexcept { return powOf<true> (x, y); }

} // namespace tuut::maths
