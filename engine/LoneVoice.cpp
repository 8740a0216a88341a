#include <engine/LoneVoice.h>

#include <engine/CpuFeatures.h>
#include <engine/Maths.h>
#include <engine/VectorLanes.h>
#include <engine/VoiceSteps.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tuut
{

namespace
{

constexpr int kWidth = 4;
constexpr int kBubbles = static_cast<int> (std::extent_v<decltype (Voice::bubbles)>);

using Four = VectorLanes<kWidth>;
using Floats = Four::Floats;
using Ints = Four::Ints;

// A period's values, one per sample, and four of them as a vector.
template <typename Value>
struct PerSample
{
    using Vector = std::conditional_t<std::is_same_v<Value, float>, Floats, Ints>;

    alignas (16) Value at[kControlPeriod];

    Vector lanes (int vector) const noexcept
    {
        Vector four;
        std::memcpy (&four, at + kWidth * vector, sizeof (four));
        return four;
    }

    void setLanes (int vector, Vector four) noexcept { std::memcpy (at + kWidth * vector, &four, sizeof (four)); }
};

// The voice's sections in the lanes of one vector of eight, held in registers through a period:
// the four on the noise, stepped a sample ahead of the three on the excitation, which needs the
// noise tone's output of its own sample. Without AVX the compiler steps the halves one by one.
struct Sections
{
    using Eight = Vectors<8>::Floats;
    using EightMask = Vectors<8>::Ints;

    static_assert (kNumSections <= 8 && SectionLane::body == 4, "four lanes on the noise, the rest on the excitation");

    Eight ic1 {}, ic2 {}, a1 {}, a2 {}, a3 {}, k {}, band {}, low {};

    [[gnu::always_inline]] void loadState (const Voice& voice) noexcept
    {
        for (int i = 0; i < kNumSections; ++i)
            tuut::loadState (*this, i, voice.*kSections[i]);
    }

    // After each control update
    [[gnu::always_inline]] void loadCoefficients (const Voice& voice) noexcept
    {
        for (int i = 0; i < kNumSections; ++i)
            tuut::loadCoefficients (*this, i, voice.*kSections[i]);
    }

    [[gnu::always_inline]] void store (Voice& voice) const noexcept
    {
        for (int i = 0; i < kNumSections; ++i)
            storeState (*this, i, voice.*kSections[i]);
    }

    [[gnu::always_inline]] void process (float noise, float excitation) noexcept
    {
        stepSvf (*this, Eight { noise, noise, noise, noise, excitation, excitation, excitation, excitation });
    }

    // Takes back the step of the lanes outside the mask.
    [[gnu::always_inline]] void keepOnly (EightMask stepped, const Sections& before) noexcept
    {
        for (auto member : { &Sections::ic1, &Sections::ic2, &Sections::band, &Sections::low })
            this->*member = VectorLanes<8>::select (stepped, this->*member, before.*member);
    }

    static constexpr EightMask noiseLanes { -1, -1, -1, -1, 0, 0, 0, 0 };
};

// The values that the steps without sound change, or read, copied from the voice for a period so
// that the compiler can hold them in registers while it stores the period's values.
struct Motion
{
    std::uint32_t rng;
    float pulsePhase, pulseIncrement, targetIncrement, pulseAmp, periodJitter, ampJitterDepth, periodJitterDepth,
        flutterPhase, flutterIncrement, flutterRateJitter, envelope, attackStep, releaseCoef, releaseProgress;
    bool released;

    static Motion of (const Voice& voice) noexcept
    {
        return { voice.rng,          voice.pulsePhase,       voice.pulseIncrement,   voice.targetIncrement,
                 voice.pulseAmp,     voice.periodJitter,     voice.ampJitterDepth,   voice.periodJitterDepth,
                 voice.flutterPhase, voice.flutterIncrement, voice.flutterRateJitter, voice.envelope,
                 voice.attackStep,   voice.releaseCoef,      voice.releaseProgress,  voice.released };
    }

    void storeTo (Voice& voice) const noexcept
    {
        voice.rng = rng;
        voice.pulsePhase = pulsePhase;
        voice.pulseIncrement = pulseIncrement;
        voice.pulseAmp = pulseAmp;
        voice.periodJitter = periodJitter;
        voice.flutterPhase = flutterPhase;
        voice.flutterRateJitter = flutterRateJitter;
        voice.envelope = envelope;
        voice.releaseProgress = releaseProgress;
    }
};

// The levels the filters' stage reads, copied from the voice once: the stores of the period's
// values could otherwise be taken to change them.
struct Levels
{
    float pulseLevel, noiseLevel, lowBoost, cheeksLevel, whistleLevel, burstLevel, splashLevel, meanSquareCoef;

    static Levels of (const Voice& voice) noexcept
    {
        return { voice.pulseLevel,   voice.noiseLevel, voice.lowBoost,    voice.cheeksLevel,
                 voice.whistleLevel, voice.burstLevel, voice.splashLevel, voice.meanSquareCoef };
    }
};

} // namespace

struct LoneVoice::Period
{
    // From the steps that need no sound
    PerSample<float> pulsePhase, pulseAmp, flutterPhase, releaseProgress, envelope;
    PerSample<std::int32_t> noiseState;
    PerSample<float> bubblePhase[kBubbles], bubbleAmplitude[kBubbles];
    PerSample<std::int32_t> bubbleSounding[kBubbles];
    bool anyBubbles = false;

    // From the vector stages, and from the filters
    PerSample<float> noise, puff, flutterWave, resonance, meanSquare, burstTerm, splashTerm, saturation, shaped;

    int numSamples = 0;
    int numVectors = 0;

    // Runs the steps that need no sound for up to `length` samples; stops after the sample in
    // which the voice ends.
    void advance (Voice& voice, int length) noexcept
    {
        numSamples = length;
        auto motion = Motion::of (voice);

        // The chance changes only with the settings
        if (! (voice.bubbleStatesChance == voice.bubbleChance))
        {
            voice.bubbleStatesChance = voice.bubbleChance;
            voice.bubbleStatesBelow = statesDrawingBelow (voice.bubbleChance);
        }

        const auto bubbleStatesBelow = voice.bubbleStatesBelow;

        for (int i = 0; i < length; ++i)
        {
            advancePuff (motion);
            pulsePhase.at[i] = motion.pulsePhase;
            pulseAmp.at[i] = motion.pulseAmp;
            noiseState.at[i] = static_cast<std::int32_t> (nextState (motion.rng));
            advanceFlutter (motion);
            flutterPhase.at[i] = motion.flutterPhase;
            releaseProgress.at[i] = motion.releaseProgress;

            if (nextState (motion.rng) < bubbleStatesBelow)
            {
                // The start draws from the generator too
                voice.rng = motion.rng;
                voice.startBubble();
                motion.rng = voice.rng;
            }

            if (voice.bubblesSounding)
            {
                if (! anyBubbles)
                    clearBubbles();

                voice.advanceBubbles ([this, i] (int slot, const Bubble& bubble)
                {
                    bubblePhase[slot].at[i] = bubble.phase;
                    bubbleAmplitude[slot].at[i] = bubble.amplitude;
                    bubbleSounding[slot].at[i] = -1;
                });
            }

            const auto ending = advanceEnvelope (motion);
            envelope.at[i] = motion.envelope;

            if (ending)
            {
                voice.active = false;
                numSamples = i + 1;
                break;
            }
        }

        motion.storeTo (voice);

        // The vectors' lanes after the last sample compute harmless zeros
        numVectors = (numSamples + kWidth - 1) / kWidth;

        for (int i = numSamples; i < numVectors * kWidth; ++i)
        {
            for (auto* values : { &pulsePhase, &pulseAmp, &flutterPhase, &releaseProgress, &envelope })
                values->at[i] = 0.0f;

            noiseState.at[i] = 0;
        }
    }

    void clearBubbles() noexcept
    {
        anyBubbles = true;

        for (int slot = 0; slot < kBubbles; ++slot)
        {
            bubblePhase[slot] = {};
            bubbleAmplitude[slot] = {};
            bubbleSounding[slot] = {};
        }
    }

    void computeSines (const Voice& voice) noexcept
    {
        for (int v = 0; v < numVectors; ++v)
        {
            puff.setLanes (v, puffOf (pulsePhase.lanes (v), voice.openFraction, pulseAmp.lanes (v)));
            flutterWave.setLanes (v, flutterWaveOf (flutterPhase.lanes (v)));
            noise.setLanes (v, bipolarOf ((Four::Words) noiseState.lanes (v)));
        }
    }

    // Voice::resonate and the wet layer's filtered terms, with the sections in registers
    void resonate (Voice& voice, Sections& sections) noexcept
    {
        auto level = voice.meanSquare;
        const auto levels = Levels::of (voice);

        // The noise lanes step alone into the first sample
        const auto unstepped = sections;
        sections.process (noise.at[0], 0.0f);
        sections.keepOnly (Sections::noiseLanes, unstepped);
        auto bands = normalisedBand (sections);

        // With the noise lanes at sample i, steps them on to the next and the excitation lanes to i
        const auto step = [&] (int i, float nextNoise)
        {
            const auto puffHeight = puff.at[i];
            const auto noiseLow = sections.low;
            const auto noiseBands = bands;
            const auto excitation = excitationOf (levels, puffHeight, noiseLow[SectionLane::noiseTone]);

            sections.process (nextNoise, excitation);
            bands = normalisedBand (sections);

            const auto value = resonanceOf (levels, sections.low[SectionLane::body], bands[SectionLane::fundamental],
                                            bands[SectionLane::cheeksResonance], noiseBands[SectionLane::whistle]);
            level = followMeanSquare (level, value, levels.meanSquareCoef);
            resonance.at[i] = value;
            meanSquare.at[i] = level;
            burstTerm.at[i] = burstTermOf (noiseLow[SectionLane::burst], levels.burstLevel);
            splashTerm.at[i] = splashTermOf (puffHeight, noiseBands[SectionLane::splash], levels.splashLevel);
        };

        for (int i = 0; i + 1 < numSamples; ++i)
            step (i, noise.at[i + 1]);

        // The excitation lanes step alone into the last sample
        const auto atLastSample = sections;
        step (numSamples - 1, 0.0f);
        sections.keepOnly (~Sections::noiseLanes, atLastSample);

        voice.meanSquare = level;

        for (int i = numSamples; i < numVectors * kWidth; ++i)
            resonance.at[i] = meanSquare.at[i] = burstTerm.at[i] = splashTerm.at[i] = 0.0f;
    }

    template <bool eightLanes>
    [[gnu::always_inline]] void shape (const Voice& voice) noexcept
    {
        for (int v = 0; v < numVectors; ++v)
        {
            const auto level = gainControlled (resonance.lanes (v), meanSquare.lanes (v));
            saturation.setLanes (v, saturatorInput (level, flutterWave.lanes (v), releaseProgress.lanes (v),
                                                    voice.params.flutter, voice.flutterDepth, voice.drive));
        }

        saturate<eightLanes> (voice.driveTanh);

        for (int v = 0; v < numVectors; ++v)
        {
            auto out = withWetLayer (saturation.lanes (v), burstTerm.lanes (v), splashTerm.lanes (v));

            if (anyBubbles)
            {
                for (int slot = 0; slot < kBubbles; ++slot)
                {
                    const auto sounding = bubbleSounding[slot].lanes (v);

                    if (Four::any (sounding))
                        out = Four::select (sounding, out + bubbleSoundOf (bubblePhase[slot].lanes (v), bubbleAmplitude[slot].lanes (v)), out);
                }
            }

            shaped.setLanes (v, outputLevelOf (out, envelope.lanes (v), voice.velocityGain, voice.fadeGain));
        }
    }

    // The saturator on its inputs, eight samples at a time where the processor has AVX2
    template <bool eightLanes>
    [[gnu::always_inline]] void saturate (float driveTanh) noexcept
    {
        if constexpr (eightLanes)
        {
            constexpr int eight = 2 * kWidth;
            const auto end = (numSamples + eight - 1) / eight * eight;

            for (int i = numVectors * kWidth; i < end; ++i)
                saturation.at[i] = 0.0f;

            for (int first = 0; first < end; first += eight)
            {
                Vectors<eight>::Floats values;
                std::memcpy (&values, saturation.at + first, sizeof (values));
                values = saturationOf (values, driveTanh);
                std::memcpy (saturation.at + first, &values, sizeof (values));
            }
        }
        else
        {
            for (int v = 0; v < numVectors; ++v)
                saturation.setLanes (v, saturationOf (saturation.lanes (v), driveTanh));
        }
    }
};

template <bool eightLanes>
inline int LoneVoice::renderPeriods (Voice& voice, float* output, int numSamples) noexcept
{
    // The sections stay in registers from one period to the next
    Sections sections;
    sections.loadState (voice);
    sections.loadCoefficients (voice);
    int done = 0;

    while (done < numSamples && voice.active)
    {
        // The control update of a period's first sample comes before all else
        if (voice.controlCountdown <= 1)
        {
            voice.updateControl (false);
            voice.controlCountdown = kControlPeriod + 1;
            sections.loadCoefficients (voice);
        }

        Period period;
        period.advance (voice, std::min (voice.controlCountdown - 1, numSamples - done));
        voice.controlCountdown -= period.numSamples;
        period.computeSines (voice);
        period.resonate (voice, sections);
        period.shape<eightLanes> (voice);

        for (int i = 0; i < period.numSamples; ++i)
            output[done + i] = blockDc (voice, period.shaped.at[i]);

        done += period.numSamples;
    }

    sections.store (voice);
    return done;
}

int LoneVoice::render (Voice& voice, float* output, int numSamples) noexcept
{
    if (cpu::avx2())
        return renderWithAvx2 (voice, output, numSamples);

    return cpu::avx() ? renderWithAvx (voice, output, numSamples)
                                     : renderWithSse2 (voice, output, numSamples);
}

// The same operations in AVX's three-operand form, which saves most register copies, and with
// AVX2 the saturator's tanh on eight samples at a time.
TUUT_MATHS_TARGET ("avx2") __attribute__ ((flatten)) int LoneVoice::renderWithAvx2 (Voice& voice, float* output, int numSamples) noexcept
{
    return renderPeriods<true> (voice, output, numSamples);
}

TUUT_MATHS_TARGET ("avx") __attribute__ ((flatten)) int LoneVoice::renderWithAvx (Voice& voice, float* output, int numSamples) noexcept
{
    return renderPeriods<false> (voice, output, numSamples);
}

__attribute__ ((flatten)) int LoneVoice::renderWithSse2 (Voice& voice, float* output, int numSamples) noexcept
{
    return renderPeriods<false> (voice, output, numSamples);
}

} // namespace tuut
