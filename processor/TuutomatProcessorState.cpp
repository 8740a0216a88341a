#include <processor/FactoryBank.h>
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
    const juce::Identifier idKey { tuut::stateFormat::idAttribute };
    const juce::Identifier valueKey { tuut::stateFormat::valueAttribute };
    const juce::Identifier parameterTag { tuut::stateFormat::parameterTag };

    // NaN passes every clamp untouched: such a value loads the parameter's default instead, and
    // an infinite one the nearer end of the range.
    void replaceNonFiniteValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
    {
        for (auto child : state)
        {
            if (auto* parameter = apvts.getParameter (child[idKey].toString()))
            {
                const auto value = static_cast<float> (child[valueKey]);

                if (! std::isfinite (value))
                {
                    const auto& range = parameter->getNormalisableRange();
                    const auto replacement = std::isnan (value) ? range.convertFrom0to1 (parameter->getDefaultValue())
                                                                : juce::jlimit (range.start, range.end, value);
                    child.setProperty (valueKey, replacement, nullptr);
                }
            }
        }
    }

    // The state object resets a parameter that has no child in the new state to its default; a
    // parameter the loaded state lacks keeps its current value instead. The added children follow
    // in the sorted order of a fresh state.
    void appendMissingParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
    {
        juce::StringArray missingIds;

        for (auto* parameter : apvts.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (! state.getChildWithProperty (idKey, ranged->paramID).isValid())
                    missingIds.add (ranged->paramID);

        missingIds.sort (false);

        for (const auto& id : missingIds)
            state.appendChild ({ parameterTag, { { idKey, id },
                                                 { valueKey, apvts.getRawParameterValue (id)->load() } } },
                               nullptr);
    }
}

void TuutomatProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        tuut::encodeStateBlock (*xml, destData);
}

bool TuutomatProcessor::canLoadState (const void* data, std::size_t size) const
{
    return tuut::decodeLoadableState (data, size) != nullptr;
}

void TuutomatProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = tuut::decodeLoadableState (data, static_cast<std::size_t> (juce::jmax (0, sizeInBytes)));

    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // The state object takes any child with a parameter's "id" as the parameter's; only "PARAM"
    // children are. The others with an "id" leave the tree while it connects, and come back to
    // their places after (it connects no child added later that is not a "PARAM").
    std::vector<std::pair<int, juce::ValueTree>> others;

    for (int i = state.getNumChildren(); --i >= 0;)
        if (const auto child = state.getChild (i); ! child.hasType (parameterTag) && child.hasProperty (idKey))
        {
            others.emplace (others.begin(), i, child);
            state.removeChild (i, nullptr);
        }

    replaceNonFiniteValues (state, apvts);
    appendMissingParameters (state, apvts);
    apvts.replaceState (state);

    for (const auto& [index, child] : others)
        state.addChild (child, index, nullptr);

    announceParametersToLv2Host();
    markLoadedSound();
}

// A loaded sound that is one of the programs becomes the current program and takes its name;
// any other has none and leaves the current program as it was
void TuutomatProcessor::markLoadedSound()
{
    const auto values = normalisedValues();

    for (int i = 0; i < getNumPrograms(); ++i)
        if (bank::programValues (i, *this) == values)
        {
            currentProgram = i;
            return markPreset (getProgramName (i));
        }

    markPreset ({});
}

// The framework's LV2 wrapper answers no patch:Get and sends the host a patch:Set only for a
// parameter that reports a change, so an LV2 host shows 0 for every parameter it has not set
// itself. Each parameter therefore reports its value once where the wrapper listens: when the
// wrapper prepares the processor (it does so once, right after it starts listening) and after
// every state load, which leaves unchanged parameters silent. Other formats ask for the values.
void TuutomatProcessor::announceParametersToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
