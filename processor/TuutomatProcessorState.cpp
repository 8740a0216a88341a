#include <processor/TuutomatProcessor.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    const juce::Identifier idKey { "id" };
    const juce::Identifier valueKey { "value" };
    const juce::Identifier parameterTag { "PARAM" };

    // The framework's XML parser misbehaves on two kinds of text: at a truncated or malformed
    // UTF-8 sequence it steps over the text's end and reads past its buffer, and at a processing
    // instruction followed by text inside an element it loops for ever. So the very bytes
    // getXmlFromBinary would take (from offset 8, at most the stored length and what is present,
    // up to the first zero) are checked first; blocks without such text it refuses itself. The
    // state never holds a processing instruction beyond the leading declaration.
    bool hasReadableText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true;

        const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const auto textSize = juce::jmin (sizeInBytes - 8, storedLength);

        if (textSize <= 0)
            return true;

        const auto* text = static_cast<const char*> (data) + 8;

        if (! juce::CharPointer_UTF8::isValidString (text, textSize))
            return false;

        const auto* end = std::find (text, text + textSize, '\0');
        const char instruction[] = { '<', '?' };
        return std::search (text + 1, end, std::begin (instruction), std::end (instruction)) == end;
    }

    // Text between the elements means nothing in the state, and a value tree cannot hold it.
    void removeText (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeText (*child);
    }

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
        copyXmlToBinary (*xml, destData);
}

void TuutomatProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! hasReadableText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    removeText (*xml);
    auto state = juce::ValueTree::fromXml (*xml);
    replaceNonFiniteValues (state, apvts);
    appendMissingParameters (state, apvts);
    apvts.replaceState (state);
}
