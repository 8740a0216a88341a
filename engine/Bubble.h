#pragma once

#include <algorithm>

namespace tuut
{

// One decaying sine partial whose frequency rises; silent once its amplitude has died away.
struct Bubble
{
    float phase = 0.0f;
    float increment = 0.0f;
    float amplitude = 0.0f;
    float decay = 0.0f;
    float chirp = 1.0f;

    bool sounding() const noexcept { return ! (amplitude < 0.0001f); }

    // On to the next sample, after this one has sounded at phase and amplitude.
    void advance() noexcept
    {
        phase = phase + increment;

        if (phase > 1.0f)
            phase -= 1.0f;

        increment = std::min (increment * chirp, 0.45f);
        amplitude = amplitude * decay;
    }
};

} // namespace tuut
