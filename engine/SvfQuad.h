#pragma once

#include <engine/Svf.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace tuut
{

// SvfQuad moves the pairs ic1, ic2 and band, low of a section as one 8-byte value each.
static_assert (std::is_standard_layout_v<Svf>);
static_assert (offsetof (Svf, ic2) == offsetof (Svf, ic1) + sizeof (float));
static_assert (offsetof (Svf, low) == offsetof (Svf, band) + sizeof (float));

// Three or four filter sections that share one input, stepped together in the lanes of one vector.
// Each lane performs exactly the single-precision operations of Svf::process, so the results are
// the same, only cheaper. The sections keep their own state; the coefficients are copied here.
class SvfQuad
{
public:
    // Call after any of the sections' coefficients have changed.
    template <typename... Sections>
    void setCoefficients (const Sections&... sectionsInLaneOrder) noexcept
    {
        const Svf* const sections[] = { &sectionsInLaneOrder... };

        for (std::size_t i = 0; i < sizeof...(Sections); ++i)
        {
            a1[i] = sections[i]->a1;
            a2[i] = sections[i]->a2;
            a3[i] = sections[i]->a3;
        }
    }

    // Runs every section on x, in the lane order of setCoefficients.
    template <typename... Sections>
    void process (float x, Sections&... sectionsInLaneOrder) const noexcept
    {
        constexpr auto N = sizeof...(Sections);
        static_assert (N == 3 || N == 4);
        Svf* const sections[] = { &sectionsInLaneOrder... };

        // Each section starts with the pair ic1, ic2 and ends with the pair band, low.
        const auto s01 = join (load (&sections[0]->ic1), load (&sections[1]->ic1));
        const auto s23 = join (load (&sections[2]->ic1), N == 4 ? load (&sections[N - 1]->ic1) : Pair{});
        const Lanes ic1 = __builtin_shufflevector (s01, s23, 0, 2, 4, 6);
        const Lanes ic2 = __builtin_shufflevector (s01, s23, 1, 3, 5, 7);

        const auto d = x - ic2;
        const auto bp = a1 * ic1 + a2 * d;
        const auto lp = ic2 + a2 * ic1 + a3 * d;
        const auto newIc1 = 2.0f * bp - ic1;
        const auto newIc2 = 2.0f * lp - ic2;

        const Lanes states01 = __builtin_shufflevector (newIc1, newIc2, 0, 4, 1, 5);
        const Lanes states23 = __builtin_shufflevector (newIc1, newIc2, 2, 6, 3, 7);
        const Lanes outputs01 = __builtin_shufflevector (bp, lp, 0, 4, 1, 5);
        const Lanes outputs23 = __builtin_shufflevector (bp, lp, 2, 6, 3, 7);

        store (&sections[0]->ic1, low (states01));
        store (&sections[1]->ic1, high (states01));
        store (&sections[2]->ic1, low (states23));
        store (&sections[0]->band, low (outputs01));
        store (&sections[1]->band, high (outputs01));
        store (&sections[2]->band, low (outputs23));

        if constexpr (N == 4)
        {
            store (&sections[N - 1]->ic1, high (states23));
            store (&sections[N - 1]->band, high (outputs23));
        }
    }

private:
    using Pair = float __attribute__ ((vector_size (8)));
    using Lanes = float __attribute__ ((vector_size (16)));

    static Pair load (const float* first) noexcept
    {
        Pair pair;
        std::memcpy (&pair, first, sizeof (pair));
        return pair;
    }

    static void store (float* first, Pair pair) noexcept { std::memcpy (first, &pair, sizeof (pair)); }
    static Lanes join (Pair a, Pair b) noexcept { return __builtin_shufflevector (a, b, 0, 1, 2, 3); }
    static Pair low (Lanes lanes) noexcept { return __builtin_shufflevector (lanes, lanes, 0, 1); }
    static Pair high (Lanes lanes) noexcept { return __builtin_shufflevector (lanes, lanes, 2, 3); }

    Lanes a1{};
    Lanes a2{};
    Lanes a3{};
};

} // namespace tuut
