#pragma once

namespace tuut
{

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

    void process (float x) noexcept
    {
        const auto d = x - ic2;
        const auto bp = a1 * ic1 + a2 * d;
        const auto lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        band = bp;
        low = lp;
    }

    // The band-pass scaled to unity gain at the centre frequency.
    float normalisedBand() const noexcept { return k * band; }

    void reset() noexcept
    {
        ic1 = 0.0f;
        ic2 = 0.0f;
    }
};

} // namespace tuut
