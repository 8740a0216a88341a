#pragma once

#include <juce_events/juce_events.h>

// The framework's own step of its event loop, which the plug-in clients call the same way; the
// tests run without modal loops. JUCE 8 moved it into its detail namespace.
namespace juce
{
#if JUCE_MAJOR_VERSION >= 8
namespace detail
{
#endif
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#if JUCE_MAJOR_VERSION >= 8
}
using detail::dispatchNextMessageOnSystemQueue;
#endif
}

// Delivers one pending message; false when none was waiting.
inline bool dispatchNextPendingMessage()
{
    return juce::dispatchNextMessageOnSystemQueue (true);
}
