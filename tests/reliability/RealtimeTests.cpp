#include "AudioThreadGuard.h"
#include "Workout.h"

#include <gtest/gtest.h>

namespace
{
    using namespace reliability;

    bool isInside (const void* address, const void* object, size_t size)
    {
        const auto* begin = static_cast<const char*> (object);
        return static_cast<const char*> (address) >= begin && static_cast<const char*> (address) < begin + size;
    }

    // The audio path under everything at once: stealing, controller storms, keyboard floods,
    // automation from both threads and state loads on the message thread. Inside processBlock
    // nothing may touch the heap, and the only locks taken are the framework's own: the keyboard
    // state's and the synthesiser's, both inside the processor.
    TEST (Realtime, ProcessBlockNeitherAllocatesNorTakesLocksOfItsOwn)
    {
        TuutomatProcessor processor;

        const auto counts = runWorkout (processor, {}, [] (const std::function<void()>& processBlock)
        {
            const audioThreadGuard::Scope watch;
            processBlock();
        });

        EXPECT_EQ (counts.fault, "");
        EXPECT_EQ (counts.blocks, 10000);
        EXPECT_EQ (counts.mostVoices, 32);
        EXPECT_GT (counts.steals, 100);
        EXPECT_GT (counts.controllerStorms, 100);
        EXPECT_GT (counts.keyboardEvents, 1000);
        EXPECT_GT (counts.parameterChanges, 1000);
        EXPECT_GT (counts.stateLoads, 20);

        const auto& seen = audioThreadGuard::record();
        EXPECT_EQ (seen.heapCalls.load(), 0);
        EXPECT_GT (seen.lockCalls.load(), 0) << "the lock watch sees nothing";

        int keyboardLocks = 0;

        for (int i = 0; i < seen.numMutexes.load(); ++i)
        {
            const auto* mutex = seen.mutexes[(size_t) i].load();

            if (isInside (mutex, &processor.keyboardState, sizeof (processor.keyboardState)))
                ++keyboardLocks;
            else
                EXPECT_TRUE (isInside (mutex, &processor, sizeof (processor))) << "a lock outside the processor";
        }

        EXPECT_EQ (keyboardLocks, 1);
        EXPECT_LE (seen.numMutexes.load(), 2) << "a lock besides the keyboard state's and the synthesiser's";

        std::cout << "[ figures  ] " << counts.blocks << " blocks of 128 samples, up to " << counts.mostVoices
                  << " voices, " << counts.steals << " blocks that stole, " << counts.controllerStorms
                  << " controller storms, " << counts.keyboardEvents << " keyboard events, " << counts.parameterChanges
                  << " parameter changes, " << counts.stateLoads << " state loads; " << seen.lockCalls.load()
                  << " lock calls on " << seen.numMutexes.load() << " mutexes" << std::endl;
    }
}
