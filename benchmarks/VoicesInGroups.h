#pragma once

// Engine voices rendered the way the synthesiser renders them: the sounding ones in groups of up
// to eight through tuut::VoiceGroup, which passes up to three voices on to tuut::LoneVoice.
#include <engine/VoiceGroup.h>

#include <algorithm>
#include <vector>

class VoicesInGroups
{
public:
    explicit VoicesInGroups (std::vector<tuut::Voice>& voicesToRender) : voices (voicesToRender)
    {
        sounding.reserve (voices.size());
    }

    // Adds numSamples (at most VoiceGroup::maxSamples) of every active voice into mix.
    void render (float* mix, int numSamples)
    {
        sounding.clear();

        for (auto& voice : voices)
            if (voice.active)
                sounding.push_back (&voice);

        for (size_t first = 0; first < sounding.size(); first += tuut::VoiceGroup::maxVoices)
        {
            const auto numLanes = (int) std::min (sounding.size() - first, (size_t) tuut::VoiceGroup::maxVoices);
            group.render (sounding.data() + first, numLanes, numSamples);

            for (int lane = 0; lane < numLanes; ++lane)
                for (int i = 0; i < group.produced (lane); ++i)
                    mix[i] += group.sample (lane, i);
        }
    }

private:
    std::vector<tuut::Voice>& voices;
    std::vector<tuut::Voice*> sounding;
    tuut::VoiceGroup group;
};
