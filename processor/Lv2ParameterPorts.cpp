/*
 * Carries parameter values between the processor and the float buffers the host connects, in plain
 * units on the port side and normalised on the processor side. takeHostValues compares each buffer
 * with the value last taken from it, so a parameter follows its port only when the port's value
 * moves. The mirror works the other way: it listens to the processor and passes changes made on
 * the message thread to the host's write function.
 */
#include <processor/Lv2ParameterPorts.h>

#include <cmath>

namespace
{
    float plainValue (const juce::AudioProcessorParameter& parameter, float normalised)
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
            return ranged->convertFrom0to1 (normalised);

        return normalised;
    }
}

Lv2ParameterPorts::Lv2ParameterPorts (juce::AudioProcessor& processor, std::uint32_t firstPortIndex)
    : parameters (processor.getParameters()),
      first (firstPortIndex),
      ports ((size_t) parameters.size(), nullptr)
{
    // Starting from the parameters' current values, a port that already holds exactly its
    // parameter's value causes no change in the first block.
    for (auto* parameter : parameters)
        taken.push_back (plainValue (*parameter, parameter->getValue()));
}

bool Lv2ParameterPorts::connect (std::uint32_t port, void* data) noexcept
{
    if (port < first || port - first >= ports.size())
        return false;

    ports[port - first] = static_cast<const float*> (data);
    return true;
}

void Lv2ParameterPorts::takeHostValues() noexcept
{
    ran = true;

    for (size_t i = 0; i < ports.size(); ++i)
    {
        if (ports[i] == nullptr)
            continue;

        const auto value = *ports[i];

        // NaN never equals itself, so without its own test it would pass as a new value in every
        // block.
        if (std::isnan (value) || value == taken[i])
            continue;

        taken[i] = value;
        auto& parameter = *parameters.getUnchecked ((int) i);
        const auto normalised = [&]
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
                return ranged->convertTo0to1 (value);

            return juce::jlimit (0.0f, 1.0f, value);
        }();

        // Different port values can normalise alike: without a range, 1.5 and 2 both clamp to 1,
        // and the second notifies nobody.
        if (normalised != parameter.getValue())
            parameter.setValueNotifyingHost (normalised);
    }
}

// Hosts restore a state only while the instance does not run
void Lv2ParameterPorts::stateRestored() noexcept
{
    if (ran)
        return;

    // With the present values recorded as taken, takeHostValues sees no change until the host
    // moves a port.
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i] != nullptr && ! std::isnan (*ports[i]))
            taken[i] = *ports[i];
}

Lv2PortMirror::Lv2PortMirror (juce::AudioProcessor& processorIn, const Lv2ParameterPorts& portsIn, Write writeIn, void* controllerIn)
    : processor (processorIn), ports (portsIn), write (writeIn), controller (controllerIn)
{
    processor.addListener (this);
}

Lv2PortMirror::~Lv2PortMirror()
{
    processor.removeListener (this);
}

// A change the host made through a port comes on the audio thread and is not written back
void Lv2PortMirror::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto value = plainValue (*processor.getParameters()[index], normalised);
    // Protocol 0 is LV2's plain control port write, whose data is a single float.
    write (controller, ports.portOf (index), sizeof (value), 0, &value);
}
