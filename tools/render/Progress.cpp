/*
 * Keeps one stderr line up to date during a render by rewriting it in place, until finish() ends
 * it with a line break.
 */
#include <tools/render/Progress.h>

#include <cstdio>

namespace render
{
Progress::Progress (bool shouldShow) : enabled (shouldShow) {}

void Progress::update (double renderedSeconds, double totalSeconds)
{
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

    // Nothing shows in the first second after construction, and later updates come at least 100 ms
    // apart.
    if (! enabled || nowMs - startMs < 1000.0 || nowMs - shownMs < 100.0)
        return;

    auto line = "\rtuutomat-render: " + juce::String (renderedSeconds, 1) + " s rendered";

    if (totalSeconds > 0.0)
        line << " of " << juce::String (totalSeconds, 1) << " s ("
             << juce::roundToInt (100.0 * renderedSeconds / totalSeconds) << " %)";

    // The blanks cover what a longer earlier line left behind.
    std::fputs ((line + "   ").toRawUTF8(), stderr);
    std::fflush (stderr);
    shownMs = nowMs;
    shown = true;
}

void Progress::finish()
{
    if (shown)
        std::fputs ("\n", stderr);

    shown = false;
}
} // namespace render
