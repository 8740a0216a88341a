#include <engine/SvfQuad.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{

constexpr float kSampleRate = 48000.0f;

tuut::Svf section (float frequency, float q)
{
    tuut::Svf svf;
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

        EXPECT_NEAR (gainAtCentre (section (c.frequency, c.q), c.frequency), 1.0, 0.01) << c.frequency;
    }
}

TEST (SvfQuad, EveryLaneStepsExactlyLikeItsSection)
{
    tuut::Svf scalar[] = { section (80.0f, 1.5f), section (2500.0f, 0.7f), section (440.0f, 30.0f),
                           section (3000.0f, 0.7f) };
    tuut::Svf lanes[] = { scalar[0], scalar[1], scalar[2], scalar[3] };
    tuut::Svf threeScalar[] = { scalar[2], scalar[0], scalar[1] };
    tuut::Svf threeLanes[] = { scalar[2], scalar[0], scalar[1] };

    tuut::SvfQuad quad, triple;
    quad.setCoefficients (lanes[0], lanes[1], lanes[2], lanes[3]);
    triple.setCoefficients (threeLanes[0], threeLanes[1], threeLanes[2]);

    std::uint32_t noise = 0x12345678u;

    for (int i = 0; i < 20000; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const auto x = static_cast<float> (noise) * 0x1p-31f - 1.0f;

        for (auto& s : scalar)
            s.process (x);

        for (auto& s : threeScalar)
            s.process (x);

        quad.process (x, lanes[0], lanes[1], lanes[2], lanes[3]);
        triple.process (x, threeLanes[0], threeLanes[1], threeLanes[2]);

        for (int s = 0; s < 4; ++s)
        {
            ASSERT_EQ (lanes[s].ic1, scalar[s].ic1) << s << " at " << i;
            ASSERT_EQ (lanes[s].ic2, scalar[s].ic2) << s << " at " << i;
            ASSERT_EQ (lanes[s].band, scalar[s].band) << s << " at " << i;
            ASSERT_EQ (lanes[s].low, scalar[s].low) << s << " at " << i;
        }

        for (int s = 0; s < 3; ++s)
        {
            ASSERT_EQ (threeLanes[s].ic1, threeScalar[s].ic1) << s << " at " << i;
            ASSERT_EQ (threeLanes[s].low, threeScalar[s].low) << s << " at " << i;
            ASSERT_EQ (threeLanes[s].band, threeScalar[s].band) << s << " at " << i;
        }
    }
}
