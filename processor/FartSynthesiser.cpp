#include <processor/FartSynthesiser.h>

#include <processor/FartSynthVoice.h>

#include <algorithm>
#include <array>

void FartSynthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    jassert (voices.size() <= maxVoices);

    // In the synthesiser's order, which is the order in which the voices' samples are added
    std::array<FartSynthVoice*, maxVoices> sounding {};
    int numSounding = 0;

    for (auto* voice : voices)
    {
        // A voice that plays no note renders nothing, the framework's voices as these: the many
        // idle voices are passed by without the cost of finding their type
        if (! voice->isVoiceActive())
            continue;

        if (auto* fartVoice = dynamic_cast<FartSynthVoice*> (voice))
        {
            if (fartVoice->voiceToRender() != nullptr)
                sounding[(size_t) numSounding++] = fartVoice;
        }
        else
        {
            voice->renderNextBlock (buffer, startSample, numSamples);
        }
    }

    if (buffer.getNumChannels() == 0)
        return;

    constexpr auto groupSize = tuut::VoiceGroup::maxVoices;

    for (int first = 0; first < numSounding; first += groupSize)
    {
        const auto last = std::min (numSounding, first + groupSize);

        for (int done = 0; done < numSamples; done += tuut::VoiceGroup::maxSamples)
        {
            std::array<FartSynthVoice*, groupSize> members {};
            std::array<tuut::Voice*, groupSize> engines {};
            int numMembers = 0;

            for (int i = first; i < last; ++i)
            {
                if (auto* engine = sounding[(size_t) i]->voiceToRender())
                {
                    members[(size_t) numMembers] = sounding[(size_t) i];
                    engines[(size_t) numMembers++] = engine;
                }
            }

            if (numMembers == 0)
                break;

            group.render (engines.data(), numMembers, std::min (tuut::VoiceGroup::maxSamples, numSamples - done));

            for (int lane = 0; lane < numMembers; ++lane)
                members[(size_t) lane]->addRendered (buffer, startSample + done, group, lane);
        }
    }
}
