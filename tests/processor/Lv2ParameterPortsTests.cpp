#include <processor/Lv2ParameterPorts.h>
#include <processor/TuutomatProcessor.h>

#include "PlainValues.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint32_t kFirstPort = 7;

int indexOf (TuutomatProcessor& processor, const char* id)
{
    return processor.apvts.getParameter (id)->getParameterIndex();
}

// A host's control ports: one float per parameter, connected to the ports, at the defaults
struct Host
{
    TuutomatProcessor processor;
    Lv2ParameterPorts ports { processor, kFirstPort };
    std::vector<float> values;

    Host()
    {
        for (auto* parameter : processor.getParameters())
            values.push_back (dynamic_cast<juce::RangedAudioParameter&> (*parameter).convertFrom0to1 (parameter->getDefaultValue()));

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE (ports.connect (kFirstPort + (std::uint32_t) i, &values[i]));
    }

    float& port (const char* id) { return values[(size_t) indexOf (processor, id)]; }
};

TEST (Lv2ParameterPorts, TakesOnlyTheirOwnPortIndices)
{
    TuutomatProcessor processor;
    Lv2ParameterPorts ports (processor, kFirstPort);
    float value = 0.0f;

    EXPECT_FALSE (ports.connect (kFirstPort - 1, &value));
    EXPECT_FALSE (ports.connect (kFirstPort + 12, &value));
    EXPECT_TRUE (ports.connect (kFirstPort + 11, &value));
    EXPECT_EQ (ports.portOf (indexOf (processor, "gain")), kFirstPort + 11);
}

// What the host changes reaches the parameter, in the parameter's units and range; what it leaves
// alone leaves the value the editor or a loaded state gave
TEST (Lv2ParameterPorts, GiveTheParametersOnlyWhatTheHostChanges)
{
    Host host;
    host.ports.takeHostValues();
    EXPECT_FLOAT_EQ (plain (host.processor, "pressure"), 0.6f);

    struct Case
    {
        const char* id;
        float port, expected;
    };

    for (const auto& [id, port, expected] : { Case { "pressure", 0.25f, 0.25f },
                                              Case { "gain", -6.0f, -6.0f },
                                              Case { "gain", 40.0f, 6.0f },      // clamped
                                              Case { "length", 1.234f, 1.23f },   // snapped to the step
                                              Case { "type", 2.0f, 2.0f },
                                              Case { "mode", 1.0f, 1.0f } })
    {
        SCOPED_TRACE (id);
        host.port (id) = port;
        host.ports.takeHostValues();
        EXPECT_NEAR (plain (host.processor, id), expected, 1.0e-5f);
    }

    // The editor moves a knob; the host's unchanged port leaves it where it is, a NaN too
    setPlain (host.processor, "pressure", 0.9f);
    host.port ("cabin") = std::nanf ("");
    host.ports.takeHostValues();
    EXPECT_FLOAT_EQ (plain (host.processor, "pressure"), 0.9f);
    EXPECT_FLOAT_EQ (plain (host.processor, "cabin"), 0.15f);

    // ...until the host moves its control again
    host.port ("pressure") = 0.3f;
    host.ports.takeHostValues();
    EXPECT_FLOAT_EQ (plain (host.processor, "pressure"), 0.3f);
}

// A project saved before the ports existed: the host fills them with the defaults (or stale
// values) and restores the state before the first block. The state's values stand; what the host
// changes after the restore is taken.
TEST (Lv2ParameterPorts, AStateRestoredBeforeTheFirstBlockWinsOverThePortsItFinds)
{
    Host host;
    host.port ("release") = 1.5f; // what the host held before the restore
    setPlain (host.processor, "gain", -12.0f);
    setPlain (host.processor, "release", 0.5f);
    host.ports.stateRestored();

    host.port ("pressure") = 0.8f; // set by the host after the restore
    host.ports.takeHostValues();
    EXPECT_FLOAT_EQ (plain (host.processor, "gain"), -12.0f);
    EXPECT_FLOAT_EQ (plain (host.processor, "release"), 0.5f);
    EXPECT_FLOAT_EQ (plain (host.processor, "pressure"), 0.8f);

    // Once running, a restore leaves the ports as they are: only what the host changes is taken
    setPlain (host.processor, "gain", -3.0f);
    host.ports.stateRestored();
    host.ports.takeHostValues();
    EXPECT_FLOAT_EQ (plain (host.processor, "gain"), -3.0f);
}

struct Written
{
    std::uint32_t port;
    float value;
};

std::vector<Written> written;

void recordWrite (void*, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* data)
{
    ASSERT_EQ (size, sizeof (float));
    ASSERT_EQ (protocol, 0u);
    written.push_back ({ port, *static_cast<const float*> (data) });
}

// With the editor open, the host's controls follow what changes on the interface's thread, in
// the parameters' own units; a change from the audio thread (the host's own port) is not echoed
TEST (Lv2PortMirror, WritesChangesOnTheInterfaceThreadToThePorts)
{
    TuutomatProcessor processor;
    Lv2ParameterPorts ports (processor, kFirstPort);
    written.clear();

    {
        Lv2PortMirror mirror (processor, ports, recordWrite, nullptr);
        setPlain (processor, "gain", -6.0f);
        processor.setCurrentProgram (6); // "Tuba"
        std::thread ([&] { setPlain (processor, "cabin", 0.9f); }).join();
    }

    setPlain (processor, "gain", 3.0f); // after the editor has closed

    ASSERT_FALSE (written.empty());
    EXPECT_EQ (written.front().port, ports.portOf (indexOf (processor, "gain")));
    EXPECT_FLOAT_EQ (written.front().value, -6.0f);

    std::array<float, 12> last {};
    last.fill (std::nanf (""));

    for (const auto& [port, value] : written)
        last[port - kFirstPort] = value;

    for (auto* parameter : processor.getParameters())
    {
        const auto i = (size_t) parameter->getParameterIndex();
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        SCOPED_TRACE (ranged->getParameterID());

        // Braced: the checks are macros that hold an if of their own
        if (ranged->getParameterID() == "gain")
        {
            EXPECT_FLOAT_EQ (last[i], 0.0f); // Tuba's gain, not the later 3 dB
        }
        else if (ranged->getParameterID() == "cabin")
        {
            EXPECT_NE (last[i], 0.9f);
        }
        else if (! std::isnan (last[i]))
        {
            EXPECT_FLOAT_EQ (last[i], ranged->convertFrom0to1 (ranged->getValue()));
        }
    }
}
} // namespace
