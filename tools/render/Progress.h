#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// Shows on stderr how far rendering has come, once it has taken longer than a second
class Progress
{
public:
    explicit Progress (bool enabled);

    // totalSeconds is zero while the end is not known yet
    void update (double renderedSeconds, double totalSeconds);
    void finish();

private:
    const bool enabled;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    double shownMs = 0.0;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE (Progress)
};
} // namespace render
