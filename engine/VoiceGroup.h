#pragma once

#include <engine/Voice.h>

namespace tuut
{

// Renders several voices at once, each in one lane of a vector (eight lanes with AVX2, four
// otherwise; up to three voices alone through LoneVoice), with the very bits that each voice's own
// nextSample gives. The voices keep their state between calls; their control updates and bubble
// starts run in the voices themselves.
class VoiceGroup
{
public:
    static constexpr int maxVoices = 8;
    static constexpr int maxSamples = 256;

    // Renders numSamples (1 to maxSamples) of each of numVoices (1 to maxVoices) active voices.
    void render (Voice* const* voices, int numVoices, int numSamples) noexcept;

    // How many samples the voice in this lane gave: all of them, or up to and including the one
    // in which it ended.
    int produced (int lane) const noexcept { return producedSamples[lane]; }

    float sample (int lane, int index) const noexcept { return output[lane][index]; }

    // The lane's samples, one after the other.
    const float* samples (int lane) const noexcept { return output[lane]; }

private:
    template <int width>
    struct Lanes;

    template <int width>
    void renderLanes (Voice* const* voices, int numVoices, int numSamples, int firstLane) noexcept;
    void renderAlone (Voice& voice, int numSamples, int lane) noexcept;
    void renderEightWithAvx2 (Voice* const* voices, int numVoices, int numSamples) noexcept;
    void renderFourWithAvx (Voice* const* voices, int numVoices, int numSamples, int firstLane) noexcept;
    void renderFourWithSse2 (Voice* const* voices, int numVoices, int numSamples, int firstLane) noexcept;

    alignas (32) float output[maxVoices][maxSamples];
    int producedSamples[maxVoices];
};

} // namespace tuut
