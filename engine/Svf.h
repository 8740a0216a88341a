#pragma once

namespace tuut
{

// One step of a section on input x; T is float, or a vector of floats stepped lane by lane with
// the same operations.
template <typename Section, typename T>
[[gnu::always_inline]] inline void stepSvf (Section& section, T x) noexcept
{
    const auto d = x - section.ic2;
    const auto bp = section.a1 * section.ic1 + section.a2 * d;
    const auto lp = section.ic2 + section.a2 * section.ic1 + section.a3 * d;
    section.ic1 = 2.0f * bp - section.ic1;
    section.ic2 = 2.0f * lp - section.ic2;
    section.band = bp;
    section.low = lp;
}

// The band-pass scaled to unity gain at the centre frequency, of each section in the lanes.
template <typename Section>
[[gnu::always_inline]] inline auto normalisedBand (const Section& section) noexcept
{
    return section.k * section.band;
}

// One trapezoidal state-variable filter section; run it, then read `low` or `band`.
struct Svf
{
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.0f;
    float band = 0.0f;
    float low = 0.0f;

    // g is the prewarped frequency tan (pi * fc / fs); k is 1 / Q.
    void setCoefficients (float g, float newK) noexcept
    {
        k = newK;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void process (float x) noexcept { stepSvf (*this, x); }

    float normalisedBand() const noexcept { return tuut::normalisedBand (*this); }

    void reset() noexcept
    {
        ic1 = 0.0f;
        ic2 = 0.0f;
    }
};

// A section's values in one lane of sections whose fields are vectors: the coefficients, set at
// each control update, and the values that each step changes.
template <typename SectionLanes>
[[gnu::always_inline]] inline void loadCoefficients (SectionLanes& lanes, int lane, const Svf& section) noexcept
{
    lanes.a1[lane] = section.a1;
    lanes.a2[lane] = section.a2;
    lanes.a3[lane] = section.a3;
    lanes.k[lane] = section.k;
}

// Calls visit (lanes' vector, section's value) for each value that a step changes.
template <typename SectionLanes, typename Section, typename Visit>
[[gnu::always_inline]] inline void forStepValues (SectionLanes& lanes, Section& section, Visit&& visit) noexcept
{
    visit (lanes.ic1, section.ic1);
    visit (lanes.ic2, section.ic2);
    visit (lanes.band, section.band);
    visit (lanes.low, section.low);
}

template <typename SectionLanes>
[[gnu::always_inline]] inline void loadState (SectionLanes& lanes, int lane, const Svf& section) noexcept
{
    forStepValues (lanes, section, [lane] (auto& vector, float value) { vector[lane] = value; });
}

template <typename SectionLanes>
[[gnu::always_inline]] inline void storeState (const SectionLanes& lanes, int lane, Svf& section) noexcept
{
    forStepValues (lanes, section, [lane] (const auto& vector, float& value) { value = vector[lane]; });
}

} // namespace tuut
