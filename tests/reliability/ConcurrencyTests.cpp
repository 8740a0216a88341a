#include "Workout.h"

#include <gtest/gtest.h>

namespace
{
    using namespace reliability;

    // The audio thread and the message thread on one processor, as a host runs them; the
    // ThreadSanitizer tree runs this to find any state the two share without the framework's
    // atomics or locks.
    TEST (Concurrency, AudioAndMessageThreadShareOnlyWhatTheFrameworkGuards)
    {
        // Fewer blocks than the real-time test, as the sanitizer trees run this slowly; a few
        // thousand still give every kind of overlap of the two threads many times over.
        WorkoutSettings settings;
        settings.blocks = 3000;

        TuutomatProcessor processor;
        const auto counts = runWorkout (processor, settings);

        EXPECT_EQ (counts.fault, "");
        EXPECT_EQ (counts.blocks, 3000);
        EXPECT_GT (counts.stateLoads, 10);
        EXPECT_GT (counts.keyboardEvents, 300);
    }
}
