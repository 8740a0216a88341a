#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace render
{
// --normalize: the level the file is brought to
struct Normalisation
{
    enum class Measure
    {
        peak,     // the loudest sample, in dBFS
        loudness  // the integrated loudness of EBU R128, in LUFS
    };

    Measure measure = Measure::peak;
    double target = -1.0;
};

// What is done to a render once it is complete
struct Shaping
{
    std::optional<double> trimLevel; // --trim, in dBFS
    std::optional<Normalisation> normalisation;

    bool isNeeded() const { return trimLevel.has_value() || normalisation.has_value(); }
};

// How long the fade at a trimmed end is
constexpr double trimFadeSeconds = 0.01;

// The integrated loudness by EBU R128 (libebur128) of the samples times the gain, in LUFS; minus
// infinity for silence
double integratedLoudness (const juce::AudioBuffer<float>& samples, int numSamples, double sampleRate, double gain = 1.0);

// Brings the samples to the level asked for, then ends them where they stay below the trim level,
// fading over trimFadeSeconds after the last sample at or above it, and brings what is kept to
// the level again. Gives the number of samples the file keeps. Silence is left as it is.
int shape (juce::AudioBuffer<float>& samples, int numSamples, double sampleRate, const Shaping& shaping);
} // namespace render
