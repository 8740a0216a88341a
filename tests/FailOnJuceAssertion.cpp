#include "FailOnJuceAssertion.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>

// Every JUCE assertion is a test failure. With JUCE_LOG_ASSERTIONS the framework reports each
// failed jassert through the current logger, from whichever thread it fires on; this logger is
// installed before main. An assertion outside a test (the leak detector's, when the program
// ends) ends the program with a failing status.
namespace
{
    std::vector<const char*> inputAssertions;

    bool judgesInput (const juce::String& message)
    {
        for (const auto* place : inputAssertions)
            if (message.endsWith (place))
                return true;

        return false;
    }

    class FailingAssertionLogger final : public juce::Logger
    {
    public:
        FailingAssertionLogger() { juce::Logger::setCurrentLogger (this); }
        ~FailingAssertionLogger() override { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;

            if (! message.startsWith ("JUCE Assertion failure") || judgesInput (message))
                return;

            if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
                ADD_FAILURE() << message;
            else
                std::_Exit (EXIT_FAILURE);
        }
    };

    FailingAssertionLogger logger;
}

ScopedInputAssertions::ScopedInputAssertions (std::initializer_list<const char*> places)
    : previous (inputAssertions)
{
    inputAssertions.insert (inputAssertions.end(), places);
}

ScopedInputAssertions::~ScopedInputAssertions()
{
    inputAssertions = previous;
}
