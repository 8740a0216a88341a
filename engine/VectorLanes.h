#pragma once

// Vectors of four or eight floats, one lane per voice or per sample, and plain floats as one lane,
// with the few operations the voice's steps need besides the compilers' arithmetic. Whatever passes
// vectors is always inlined, also in unoptimised builds: eight lanes pass differently between
// AVX2 code and code built without AVX.
#include <engine/Maths.h>

#if TUUT_MATHS_X86
    #include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tuut
{

// Vectors of four lanes, and of eight for processors with AVX2.
template <int width>
struct Vectors;

template <>
struct Vectors<4>
{
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = std::int32_t __attribute__ ((vector_size (16)));
    using Words = std::uint32_t __attribute__ ((vector_size (16)));
};

template <>
struct Vectors<8>
{
    using Floats = float __attribute__ ((vector_size (32)));
    using Ints = std::int32_t __attribute__ ((vector_size (32)));
    using Words = std::uint32_t __attribute__ ((vector_size (32)));
};

template <int width>
struct VectorLanes
{
    using Floats = typename Vectors<width>::Floats;
    using Ints = typename Vectors<width>::Ints;
    using Words = typename Vectors<width>::Words;
    using FourFloats = typename Vectors<4>::Floats;
    using FourInts = typename Vectors<4>::Ints;

    [[gnu::always_inline]] static Floats select (Ints mask, Floats ifSet, Floats ifClear) noexcept
    {
        return (Floats) ((mask & (Ints) ifSet) | (~mask & (Ints) ifClear));
    }

    [[gnu::always_inline]] static Words select (Ints mask, Words ifSet, Words ifClear) noexcept
    {
        return (Words) ((mask & (Ints) ifSet) | (~mask & (Ints) ifClear));
    }

    // std::min and std::max, with their answer when a value is NaN.
    [[gnu::always_inline]] static Floats min (Floats a, Floats b) noexcept { return select (b < a, b, a); }
    [[gnu::always_inline]] static Floats max (Floats a, Floats b) noexcept { return select (a < b, b, a); }
    [[gnu::always_inline]] static Floats splat (float x) noexcept { return x - Floats {}; }

    [[gnu::always_inline]] static Ints invert (Ints mask) noexcept { return ~mask; }

    [[gnu::always_inline]] static bool any (Ints mask) noexcept
    {
#if ! TUUT_MATHS_X86
        auto either = 0;

        for (int lane = 0; lane < width; ++lane)
            either |= mask[lane];

        return either != 0;
#else
        if constexpr (width == 4)
        {
            return _mm_movemask_ps ((__m128) mask) != 0;
        }
        else
        {
            const FourInts either = __builtin_shufflevector (mask, mask, 0, 1, 2, 3) | __builtin_shufflevector (mask, mask, 4, 5, 6, 7);
            return _mm_movemask_ps ((__m128) either) != 0;
        }
#endif
    }

    // A function of four lanes on every four
    template <typename Function>
    [[gnu::always_inline]] static Floats byFours (Floats x, Function function) noexcept
    {
        if constexpr (width == 4)
        {
            return (Floats) function ((maths::FourLanes) x);
        }
        else
        {
            const auto low = (FourFloats) function ((maths::FourLanes) __builtin_shufflevector (x, x, 0, 1, 2, 3));
            const auto high = (FourFloats) function ((maths::FourLanes) __builtin_shufflevector (x, x, 4, 5, 6, 7));
            return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        }
    }

    // The project's own sin and tanh (Maths.h), the bits of the scalar ones
    [[gnu::always_inline]] static Floats sin (Floats x) noexcept
    {
#if TUUT_MATHS_X86
        if constexpr (width == 8)
        {
            maths::EightLanes lanes;
            std::memcpy (lanes.lane, &x, sizeof x);
            maths::sin (lanes);
            std::memcpy (&x, lanes.lane, sizeof x);
            return x;
        }
        else
        {
            return (Floats) maths::sin ((__m128) x);
        }
#else
        return byFours (x, [] (maths::FourLanes four) { return maths::sin (four); });
#endif
    }

    [[gnu::always_inline]] static Floats tanh (Floats x) noexcept
    {
#if TUUT_MATHS_X86
        if constexpr (width == 8)
            return (Floats) maths::tanh ((__m256) x);
        else
            return (Floats) maths::tanh ((__m128) x);
#else
        return byFours (x, [] (maths::FourLanes four) { return maths::tanh (four); });
#endif
    }

    [[gnu::always_inline]] static Floats sqrt (Floats x) noexcept
    {
#if TUUT_MATHS_X86
        return byFours (x, [] (__m128 four) { return _mm_sqrt_ps (four); });
#else
        for (int lane = 0; lane < width; ++lane)
            x[lane] = std::sqrt (x[lane]);

        return x;
#endif
    }

    // An unsigned value converted in two exact halves and one rounding, as a single conversion
    // rounds it.
    [[gnu::always_inline]] static Floats toFloat (Words x) noexcept
    {
        const auto high = __builtin_convertvector ((Ints) (x >> 16), Floats);
        const auto low = __builtin_convertvector ((Ints) (x & 0xffffu), Floats);
        return high * 65536.0f + low;
    }
};

// One lane: plain floats, with a bool as the mask, for the voice's own reading.
template <>
struct VectorLanes<1>
{
    using Floats = float;
    using Ints = bool;
    using Words = std::uint32_t;

    [[gnu::always_inline]] static float select (bool mask, float ifSet, float ifClear) noexcept { return mask ? ifSet : ifClear; }
    [[gnu::always_inline]] static Words select (bool mask, Words ifSet, Words ifClear) noexcept { return mask ? ifSet : ifClear; }
    [[gnu::always_inline]] static float min (float a, float b) noexcept { return b < a ? b : a; }
    [[gnu::always_inline]] static float max (float a, float b) noexcept { return a < b ? b : a; }
    [[gnu::always_inline]] static float splat (float x) noexcept { return x; }
    [[gnu::always_inline]] static bool any (bool mask) noexcept { return mask; }
    [[gnu::always_inline]] static bool invert (bool mask) noexcept { return ! mask; }
    [[gnu::always_inline]] static float sin (float x) noexcept { return maths::sin (x); }
    [[gnu::always_inline]] static float tanh (float x) noexcept { return maths::tanh (x); }
    [[gnu::always_inline]] static float sqrt (float x) noexcept { return std::sqrt (x); }
    [[gnu::always_inline]] static float toFloat (Words x) noexcept { return static_cast<float> (x); }
};

// The lanes of a value type: float and std::uint32_t have one, the vectors four or eight.
template <typename Value>
using LanesOf = VectorLanes<static_cast<int> (sizeof (Value) / sizeof (float))>;

} // namespace tuut
