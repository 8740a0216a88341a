#pragma once

// The voice's steps from one sample to the next that LoneVoice shares with nextSample. Most need
// no sound, which lets LoneVoice run them ahead through a control period. Those written for any
// State with the voice's member names run on the voice itself, or on LoneVoice's copy of the few
// values they change, which the compiler can hold in registers.
#include <engine/Voice.h>

#include <algorithm>

namespace tuut
{

// One xorshift step of the generator state.
inline std::uint32_t nextState (std::uint32_t& state) noexcept
{
    auto x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// A generator state as a value in 0..1; it never falls as the state rises.
inline float unitOf (std::uint32_t state) noexcept
{
    return 0.5f * (static_cast<float> (state) * 0x1p-31f - 1.0f) + 0.5f;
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
inline float drawBipolar (std::uint32_t& state) noexcept
{
    return static_cast<float> (nextState (state)) * 0x1p-31f - 1.0f;
}

// One step as a value in 0..1.
inline float drawUnit (std::uint32_t& state) noexcept
{
    return unitOf (nextState (state));
}

template <typename State>
inline void advancePuff (State& voice) noexcept
{
    // Height and period jitter hold for a whole period
    voice.pulseIncrement = voice.pulseIncrement + (voice.targetIncrement - voice.pulseIncrement) * 0.08f;
    voice.pulsePhase = voice.pulsePhase + (1.0f + voice.periodJitter) * voice.pulseIncrement;

    if (voice.pulsePhase >= 1.0f)
    {
        voice.pulsePhase -= 1.0f;
        voice.pulseAmp = 1.0f - drawUnit (voice.rng) * voice.ampJitterDepth;
        voice.periodJitter = drawBipolar (voice.rng) * voice.periodJitterDepth;
    }
}

template <typename State>
inline void advanceFlutter (State& voice) noexcept
{
    // Each cycle runs at 0.75 to 1.25 times the nominal rate
    voice.flutterPhase = voice.flutterPhase + voice.flutterIncrement * voice.flutterRateJitter;

    if (voice.flutterPhase >= 1.0f)
    {
        voice.flutterPhase -= 1.0f;
        voice.flutterRateJitter = 0.25f * drawBipolar (voice.rng) + 1.0f;
    }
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

template <typename State>
inline bool advanceEnvelope (State& voice) noexcept
{
    if (! voice.released)
    {
        voice.envelope = std::min (1.0f, voice.envelope + voice.attackStep);
        return true;
    }

    voice.envelope = voice.envelope * voice.releaseCoef;
    voice.releaseProgress = voice.releaseProgress + (1.0f - voice.releaseCoef) * (1.0f - voice.releaseProgress);
    return ! (voice.envelope < 0.0001f);
}

inline float Voice::blockDc (float shaped) noexcept
{
    const auto blocked = 0.9985f * dcLastOut + shaped - dcLastIn;
    dcLastIn = shaped;
    dcLastOut = blocked;
    return blocked;
}

} // namespace tuut
