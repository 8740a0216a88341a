#pragma once

#include <engine/VectorLanes.h>

namespace tuut
{

// Whether a bubble still sounds: its amplitude has not died away.
template <typename BubbleValues>
[[gnu::always_inline]] inline auto soundingOf (const BubbleValues& bubble) noexcept
{
    using Lanes = LanesOf<decltype (bubble.amplitude)>;
    return Lanes::invert (bubble.amplitude < 0.0001f);
}

// On to the next sample, in the lanes where the bubble sounds, after this one has sounded at
// phase and amplitude; the frequency rises by the chirp.
template <typename BubbleValues, typename Mask>
[[gnu::always_inline]] inline void advanceBubble (BubbleValues& bubble, Mask sounding) noexcept
{
    using Lanes = LanesOf<decltype (bubble.amplitude)>;
    auto phase = bubble.phase + bubble.increment;
    phase = Lanes::select (phase > 1.0f, phase - 1.0f, phase);
    bubble.phase = Lanes::select (sounding, phase, bubble.phase);
    bubble.increment = Lanes::select (sounding, Lanes::min (bubble.increment * bubble.chirp, Lanes::splat (0.45f)),
                                      bubble.increment);
    bubble.amplitude = Lanes::select (sounding, bubble.amplitude * bubble.decay, bubble.amplitude);
}

// One decaying sine partial whose frequency rises; silent once its amplitude has died away.
struct Bubble
{
    float phase = 0.0f;
    float increment = 0.0f;
    float amplitude = 0.0f;
    float decay = 0.0f;
    float chirp = 1.0f;

    bool sounding() const noexcept { return soundingOf (*this); }

    void advance() noexcept { advanceBubble (*this, true); }
};

} // namespace tuut
