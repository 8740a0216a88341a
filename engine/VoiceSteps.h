#pragma once

// The voice's steps from one sample to the next, each written once over its value type: float in
// the voice's own reading and in LoneVoice's stages sample by sample, a vector of floats in
// LoneVoice's stages over four or eight samples and in VoiceGroup's lanes over voices. The same
// operations run in the same order in each, which gives each voice the same bits in every
// rendering. The steps that change values take any State with the voice's member names: the voice
// itself, LoneVoice's copy of the few values they change, or VoiceGroup's lanes.
#include <engine/Voice.h>
#include <engine/VectorLanes.h>

#include <cstdint>

namespace tuut
{

// One xorshift step of generator states.
template <typename Words>
[[gnu::always_inline]] inline Words xorshift (Words x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline std::uint32_t nextState (std::uint32_t& state) noexcept
{
    state = xorshift (state);
    return state;
}

// A generator state as a value in -1..1.
template <typename Words>
[[gnu::always_inline]] inline auto bipolarOf (Words state) noexcept
{
    return LanesOf<Words>::toFloat (state) * 0x1p-31f - 1.0f;
}

// A generator state as a value in 0..1; it never falls as the state rises.
template <typename Words>
[[gnu::always_inline]] inline auto unitOf (Words state) noexcept
{
    return 0.5f * bipolarOf (state) + 0.5f;
}

// How many generator states draw a value in 0..1 below this one: as unitOf never falls, those
// below a threshold, found by halving.
inline std::uint64_t statesDrawingBelow (float value) noexcept
{
    std::uint64_t below = 0, notBelow = std::uint64_t { 1 } << 32;

    while (below < notBelow)
    {
        const auto middle = (below + notBelow) / 2;

        if (value > unitOf (static_cast<std::uint32_t> (middle)))
            below = middle + 1;
        else
            notBelow = middle;
    }

    return below;
}

// One step as a value in -1..1.
template <typename Words>
[[gnu::always_inline]] inline auto drawBipolar (Words& state) noexcept
{
    state = xorshift (state);
    return bipolarOf (state);
}

// One step as a value in 0..1.
template <typename Words>
[[gnu::always_inline]] inline auto drawUnit (Words& state) noexcept
{
    return 0.5f * drawBipolar (state) + 0.5f;
}

// A step only in the lanes of the mask; the other lanes keep their state and draw a value unused.
template <typename Words, typename Mask>
[[gnu::always_inline]] inline auto drawBipolar (Words& state, Mask drawing) noexcept
{
    const auto next = xorshift (state);
    state = LanesOf<Words>::select (drawing, next, state);
    return bipolarOf (next);
}

template <typename Words, typename Mask>
[[gnu::always_inline]] inline auto drawUnit (Words& state, Mask drawing) noexcept
{
    return 0.5f * drawBipolar (state, drawing) + 0.5f;
}

template <typename State>
[[gnu::always_inline]] inline void advancePuff (State& voice) noexcept
{
    using Lanes = LanesOf<decltype (voice.pulsePhase)>;

    // Height and period jitter hold for a whole period
    voice.pulseIncrement = voice.pulseIncrement + (voice.targetIncrement - voice.pulseIncrement) * 0.08f;
    voice.pulsePhase = voice.pulsePhase + (1.0f + voice.periodJitter) * voice.pulseIncrement;
    const typename Lanes::Ints wrapped = voice.pulsePhase >= 1.0f;

    if (Lanes::any (wrapped))
    {
        voice.pulsePhase = Lanes::select (wrapped, voice.pulsePhase - 1.0f, voice.pulsePhase);
        voice.pulseAmp = Lanes::select (wrapped, 1.0f - drawUnit (voice.rng, wrapped) * voice.ampJitterDepth, voice.pulseAmp);
        voice.periodJitter =
            Lanes::select (wrapped, drawBipolar (voice.rng, wrapped) * voice.periodJitterDepth, voice.periodJitter);
    }
}

// The puff's height: a squared half sine while the sphincter is open, nothing after it.
template <typename Value, typename Fraction>
[[gnu::always_inline]] inline Value puffOf (Value phase, Fraction openFraction, Value amp) noexcept
{
    using Lanes = LanesOf<Value>;
    const typename Lanes::Ints open = phase < openFraction;

    if (! Lanes::any (open))
        return Value {};

    const auto sine = Lanes::sin (kPi * phase / openFraction);
    return Lanes::select (open, sine * sine * amp, Value {});
}

template <typename State>
[[gnu::always_inline]] inline void advanceFlutter (State& voice) noexcept
{
    using Lanes = LanesOf<decltype (voice.flutterPhase)>;

    // Each cycle runs at 0.75 to 1.25 times the nominal rate
    voice.flutterPhase = voice.flutterPhase + voice.flutterIncrement * voice.flutterRateJitter;
    const typename Lanes::Ints wrapped = voice.flutterPhase >= 1.0f;

    if (Lanes::any (wrapped))
    {
        voice.flutterPhase = Lanes::select (wrapped, voice.flutterPhase - 1.0f, voice.flutterPhase);
        voice.flutterRateJitter =
            Lanes::select (wrapped, 0.25f * drawBipolar (voice.rng, wrapped) + 1.0f, voice.flutterRateJitter);
    }
}

template <typename Value>
[[gnu::always_inline]] inline Value flutterWaveOf (Value phase) noexcept
{
    return 0.5f * LanesOf<Value>::sin (kTwoPi * phase) + 0.5f;
}

// What drives the body, the fundamental and the cheeks: the puff, and the breath noise through its
// tone, louder while a puff is open.
template <typename Levels, typename Value>
[[gnu::always_inline]] inline Value excitationOf (const Levels& levels, Value puff, Value noiseToneLow) noexcept
{
    return levels.pulseLevel * puff + (0.25f + puff) * noiseToneLow * levels.noiseLevel;
}

// The resonances heard, from the sections' outputs.
template <typename Levels, typename Value>
[[gnu::always_inline]] inline Value resonanceOf (const Levels& levels, Value bodyLow, Value fundamentalBand,
                                                 Value cheeksBand, Value whistleBand) noexcept
{
    return bodyLow + fundamentalBand * levels.lowBoost + cheeksBand * levels.cheeksLevel + whistleBand * levels.whistleLevel;
}

template <typename Value, typename Coefficient>
[[gnu::always_inline]] inline Value followMeanSquare (Value meanSquare, Value resonance, Coefficient coefficient) noexcept
{
    return meanSquare + (resonance * resonance - meanSquare) * coefficient;
}

// Towards an RMS of 0.5
template <typename Value>
[[gnu::always_inline]] inline Value gainControlled (Value resonance, Value meanSquare) noexcept
{
    using Lanes = LanesOf<Value>;
    const auto gain = Lanes::min (Lanes::max (0.5f / Lanes::sqrt (meanSquare + 1e-9f), Lanes::splat (0.3f)), Lanes::splat (5.0f));
    return gain * resonance;
}

// The saturator's input: the level gated by the flutter, whose rattle deepens during the release.
template <typename Value, typename Setting>
[[gnu::always_inline]] inline Value saturatorInput (Value level, Value flutterWave, Value releaseProgress, Setting flutter,
                                                    Setting flutterDepth, Setting drive) noexcept
{
    using Lanes = LanesOf<Value>;
    const auto depth = Lanes::min (0.5f * releaseProgress * flutter + flutterDepth, Lanes::splat (0.95f));
    const auto gate = 1.0f - depth * (flutterWave * flutterWave);
    return level * gate * drive;
}

template <typename Value, typename Setting>
[[gnu::always_inline]] inline Value saturationOf (Value input, Setting driveTanh) noexcept
{
    return LanesOf<Value>::tanh (input) / driveTanh;
}

// The wet layer's filtered terms: the burst's noise, and the splash while a puff is open.
template <typename Value, typename Setting>
[[gnu::always_inline]] inline Value burstTermOf (Value burstLow, Setting burstLevel) noexcept
{
    return burstLow * burstLevel;
}

template <typename Value, typename Setting>
[[gnu::always_inline]] inline Value splashTermOf (Value puff, Value splashBand, Setting splashLevel) noexcept
{
    return puff * splashBand * splashLevel;
}

template <typename Value>
[[gnu::always_inline]] inline Value withWetLayer (Value saturation, Value burstTerm, Value splashTerm) noexcept
{
    return saturation + burstTerm + splashTerm;
}

template <typename Value>
[[gnu::always_inline]] inline Value bubbleSoundOf (Value phase, Value amplitude) noexcept
{
    return LanesOf<Value>::sin (kTwoPi * phase) * amplitude;
}

template <typename Sound>
inline void Voice::advanceBubbles (Sound&& sound) noexcept
{
    if (! bubblesSounding)
        return;

    bubblesSounding = false;

    for (auto& bubble : bubbles)
    {
        if (! bubble.sounding())
            continue;

        sound (static_cast<int> (&bubble - bubbles), bubble);
        bubble.advance();
        bubblesSounding = bubblesSounding || bubble.sounding();
    }
}

// Returns the lanes whose voice ends with this sample, which is still produced.
template <typename State>
[[gnu::always_inline]] inline auto advanceEnvelope (State& voice) noexcept
{
    using Lanes = LanesOf<decltype (voice.envelope)>;
    using Mask = typename Lanes::Ints;
    const auto attacking = Lanes::min (Lanes::splat (1.0f), voice.envelope + voice.attackStep);

    if (! Lanes::any (voice.released))
    {
        voice.envelope = attacking;
        return Mask {};
    }

    voice.releaseProgress = Lanes::select (voice.released,
                                           voice.releaseProgress + (1.0f - voice.releaseCoef) * (1.0f - voice.releaseProgress),
                                           voice.releaseProgress);
    voice.envelope = Lanes::select (voice.released, voice.envelope * voice.releaseCoef, attacking);
    const Mask ending = voice.released & (voice.envelope < 0.0001f);
    return ending;
}

template <typename Value, typename Setting>
[[gnu::always_inline]] inline Value outputLevelOf (Value out, Value envelope, Setting velocityGain, Setting fadeGain) noexcept
{
    return out * envelope * velocityGain * fadeGain;
}

template <typename State, typename Value>
[[gnu::always_inline]] inline Value blockDc (State& voice, Value shaped) noexcept
{
    const auto blocked = 0.9985f * voice.dcLastOut + shaped - voice.dcLastIn;
    voice.dcLastIn = shaped;
    voice.dcLastOut = blocked;
    return blocked;
}

} // namespace tuut
