/*
 * Feeds the filter a constant, then a sine at its centre frequency, and checks the settled
 * outputs: the low-pass returns the constant, the normalised band-pass rejects it and keeps the
 * sine's level.
 */
#include <engine/Svf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{

constexpr float kSampleRate = 48000.0f;

tuut::Svf section (float frequency, float q)
{
    tuut::Svf svf;
    // The frequency goes in as tan (pi * f / sample rate), about 0.577 at 8000 Hz, and q as its
    // reciprocal.
    svf.setCoefficients (std::tan (3.14159265f * frequency / kSampleRate), 1.0f / q);
    return svf;
}

// Gain of the normalised band-pass for a sine at the centre frequency, once it has settled.
double gainAtCentre (tuut::Svf svf, float frequency)
{
    double in = 0.0, out = 0.0;

    for (int i = 0; i < 48000; ++i)
    {
        const auto x = std::sin (6.28318531f * frequency * static_cast<float> (i) / kSampleRate);
        svf.process (x);

        // Skips the onset: at 261.6 Hz and q 30 it decays with about 37 ms, long gone after half a
        // second.
        if (i >= 24000)
        {
            in += static_cast<double> (x) * x;
            out += static_cast<double> (svf.normalisedBand()) * svf.normalisedBand();
        }
    }

    return std::sqrt (out / in);
}

} // namespace

TEST (Svf, LowPassPassesDcAndNormalisedBandPassHasUnityGainAtTheCentre)
{
    struct Case
    {
        float frequency;
        float q;
    };

    for (const auto c :
         { Case{ 100.0f, 0.7f }, Case{ 1500.0f, 0.8f }, Case{ 261.6f, 30.0f }, Case{ 8000.0f, 1.5f } })
    {
        auto svf = section (c.frequency, c.q);

        for (int i = 0; i < 48000; ++i)
            svf.process (1.0f);

        EXPECT_NEAR (svf.low, 1.0f, 1e-4f) << c.frequency;
        EXPECT_NEAR (svf.normalisedBand(), 0.0f, 1e-4f) << c.frequency;

        // A new section, since svf still holds the state left by the constant.
        EXPECT_NEAR (gainAtCentre (section (c.frequency, c.q), c.frequency), 1.0, 0.01) << c.frequency;
    }
}
