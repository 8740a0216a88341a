#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The LV2 plug-in's control input ports, one per parameter in parameter order, after the
// framework wrapper's own ports. Hosts that show only ports (Ardour) see and keep the values
// through them; the wrapper still takes the parameters as patch properties too.
//
// The host owns a port's value: a value it changes is given to the parameter before the block
// is run, and a value it leaves alone leaves the parameter to the processor's other inputs (the
// editor, a patch message, a loaded state). A state restored before the first block wins over the
// values the ports hold then: a host that saved its project before the ports existed fills them
// with the defaults.
class Lv2ParameterPorts
{
public:
    Lv2ParameterPorts (juce::AudioProcessor& processor, std::uint32_t firstPortIndex);

    // Whether the port is one of these, and if so keeps its buffer. Audio thread.
    bool connect (std::uint32_t port, void* data) noexcept;

    // Gives the parameters the values the host has changed since the last block. Audio thread.
    void takeHostValues() noexcept;

    // Called once a state is restored: before the first block, the values the ports hold now
    // are not taken
    void stateRestored() noexcept;

    std::uint32_t portOf (int parameterIndex) const noexcept { return first + (std::uint32_t) parameterIndex; }

private:
    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const std::uint32_t first;
    std::vector<const float*> ports;
    std::vector<float> taken;
    std::atomic<bool> ran { false };
};

// While the plug-in's editor is open, every change of a parameter made on the host's interface
// thread (the editor, a preset or state loaded there) is written to its port, so that the host's
// own controls show it and the host saves it with the port values.
class Lv2PortMirror : private juce::AudioProcessorListener
{
public:
    using Write = void (*) (void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* data);

    Lv2PortMirror (juce::AudioProcessor& processor, const Lv2ParameterPorts& ports, Write write, void* controller);
    ~Lv2PortMirror() override;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const Lv2ParameterPorts& ports;
    const Write write;
    void* const controller;
};
