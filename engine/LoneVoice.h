#pragma once

#include <engine/Voice.h>

namespace tuut
{

// Renders a voice that sounds alone with the very bits of its own nextSample, for about half the
// instructions. It goes one control period at a time, in stages: first the period's phases,
// random draws, bubbles and envelope, none of which depends on the sound; then its sines in
// vectors of four samples; then the filters and the gain control sample by sample; and last the
// saturation and the rest of the output in vectors again, through the vector forms of Maths.h.
class LoneVoice
{
public:
    // Renders up to numSamples of an active voice into output; returns how many samples it gave:
    // all of them, or up to and including the one in which the voice ended.
    static int render (Voice& voice, float* output, int numSamples) noexcept;

private:
    struct Period;

    template <bool eightLanes>
    static int renderPeriods (Voice& voice, float* output, int numSamples) noexcept;
    static int renderWithAvx2 (Voice& voice, float* output, int numSamples) noexcept;
    static int renderWithAvx (Voice& voice, float* output, int numSamples) noexcept;
    static int renderWithSse2 (Voice& voice, float* output, int numSamples) noexcept;
};

} // namespace tuut
