#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

// What the fuzz targets share: a failed check ends the run like a crash, and so does a JUCE
// assertion, except those the framework's own parsers make about the input they are given.
namespace fuzzing
{
    [[noreturn]] inline void fail (const char* what, const juce::String& detail)
    {
        std::fprintf (stderr, "%s: %s\n", what, detail.toRawUTF8());
        std::abort();
    }

    class AssertionLogger final : public juce::Logger
    {
    public:
        // The places ("juce_File.cpp:123") whose assertions judge the input itself.
        explicit AssertionLogger (std::initializer_list<const char*> inputChecks) : allowed (inputChecks)
        {
            juce::Logger::setCurrentLogger (this);
        }

        ~AssertionLogger() override { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            if (! message.startsWith ("JUCE Assertion failure in "))
                return;

            for (const auto* place : allowed)
                if (message.endsWith (place))
                    return;

            fail ("assertion", message);
        }

    private:
        std::vector<const char*> allowed;
    };
}

// libFuzzer's entry point, which each fuzz target defines
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
