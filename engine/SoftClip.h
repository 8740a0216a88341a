#pragma once

namespace tuut
{

// tanh rounds to exactly ±1 beyond |x| ≈ 9; the largest float below 1 keeps every sample off
// full scale.
inline constexpr float kPeakSample = 0.99999994f;

// The output stage: samples[i] ← tanh (samples[i] × gains[i]), limited to ±kPeakSample, with the
// bits of the project's own tanh (Maths.h), eight samples at a time where the processor has AVX2, four elsewhere.
void softClip (float* samples, const float* gains, int numSamples) noexcept;

} // namespace tuut
