#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// Shows on stderr how far rendering has come, once it has taken longer than a second: the
// seconds rendered and, where the end is known, of how many, the percentage and the time left
class Progress
{
public:
    explicit Progress (bool enabled);

    // totalSeconds is zero while the end is not known yet
    void update (double renderedSeconds, double totalSeconds);
    void finish();

    // ", 1:05 left" after `elapsedSeconds` for the done fraction of the work; empty before any
    static juce::String timeLeft (double elapsedSeconds, double doneFraction);

private:
    const bool enabled;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    double shownMs = 0.0;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE (Progress)
};
} // namespace render
