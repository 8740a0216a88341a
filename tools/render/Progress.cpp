/*
 * Keeps one line on stderr up to date: update drops calls that come within 100 ms of the last line
 * printed, and finish ends the line if there was one.
 */
#include <tools/render/Progress.h>

#include <cstdio>

namespace render
{
Progress::Progress (bool shouldShow) : enabled (shouldShow) {}

void Progress::update (double renderedSeconds, double totalSeconds)
{
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

    if (! enabled || nowMs - startMs < 1000.0 || nowMs - shownMs < 100.0)
        return;

    auto line = "\rtuutomat-render: " + juce::String (renderedSeconds, 1) + " s rendered";

    if (totalSeconds > 0.0)
        line << " of " << juce::String (totalSeconds, 1) << " s ("
             << juce::roundToInt (100.0 * renderedSeconds / totalSeconds) << " %)"
             << timeLeft ((nowMs - startMs) / 1000.0, renderedSeconds / totalSeconds);

    // The carriage return rewrites the last line from its start, and the three spaces cover what a
    // slightly longer one left behind.
    std::fputs ((line + "   ").toRawUTF8(), stderr);
    std::fflush (stderr);
    shownMs = nowMs;
    shown = true;
}

juce::String Progress::timeLeft (double elapsedSeconds, double doneFraction)
{
    if (doneFraction <= 0.0)
        return {};

    // Assumes the pace so far holds: 20 s for a quarter of the work give 20 * 0.75 / 0.25 = 60,
    // shown as "1:00".
    const auto seconds = juce::roundToInt (elapsedSeconds * (1.0 - doneFraction) / doneFraction);
    const auto twoDigits = [] (int n) { return juce::String (n).paddedLeft ('0', 2); };
    const auto clock = seconds >= 3600 ? juce::String (seconds / 3600) + ":" + twoDigits (seconds / 60 % 60) + ":" + twoDigits (seconds % 60)
                                       : juce::String (seconds / 60) + ":" + twoDigits (seconds % 60);
    return ", " + clock + " left";
}

void Progress::finish()
{
    if (shown)
        std::fputs ("\n", stderr);

    shown = false;
}
} // namespace render
