#pragma once

#include <initializer_list>
#include <vector>

// While one lives, JUCE assertions at these places ("juce_XmlElement.cpp:103") do not fail the
// test: there the framework's own parsers judge input that the test makes bad on purpose, or the
// framework asks a test's window for a native handle it does not have.
class ScopedInputAssertions
{
public:
    explicit ScopedInputAssertions (std::initializer_list<const char*> places);
    ~ScopedInputAssertions();

    ScopedInputAssertions (const ScopedInputAssertions&) = delete;
    ScopedInputAssertions& operator= (const ScopedInputAssertions&) = delete;

private:
    std::vector<const char*> previous;
};
