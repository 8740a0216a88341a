#include "AudioThreadGuard.h"
#include "Workout.h"

#include <processor/CycleMidi.h>

#include <gtest/gtest.h>

#include <random>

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

    // The standalone's JACK MIDI port: its device fills a cycle's events before the callback and
    // the processor takes them block by block, here for cycles of two workout blocks, through
    // everything the workout does. Each cycle brings a random burst of notes, bends, controllers
    // and a system-exclusive message at random samples, now and then more than the cycle holds.
    TEST (Realtime, TheDevicesCycleMidiNeitherAllocatesNorTakesLocksOfItsOwn)
    {
        TuutomatProcessor processor;
        tuut::CycleMidi cycle (16 * 1024);
        std::mt19937 random (11);
        int cycleEvents = 0, dropped = 0, block = 0;
        const auto& seen = audioThreadGuard::record();
        const auto heapCallsBefore = seen.heapCalls.load();
        const auto mutexesBefore = seen.numMutexes.load();

        tuut::CycleMidi::active = &cycle;

        const auto counts = runWorkout (processor, {}, [&] (const std::function<void()>& processBlock)
        {
            const audioThreadGuard::Scope watch;

            if (block++ % 2 == 0)
            {
                cycle.beginCycle();
                const auto burst = random() % 50 == 0 ? 3000 : (int) (random() % 12);

                for (int i = 0; i < burst; ++i)
                {
                    const juce::uint8 status[] { 0x90, 0x80, 0xe0, 0xb0 };
                    const juce::uint8 message[] { (juce::uint8) (status[random() % 4] | (random() % 16)),
                                                  (juce::uint8) (24 + random() % 73), (juce::uint8) (random() % 128) };
                    (cycle.add (message, 3, (int) (random() % 256)) ? cycleEvents : dropped)++;
                }

                const juce::uint8 sysex[] { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
                cycle.add (sysex, sizeof (sysex), (int) (random() % 256));
            }

            processBlock();
        });

        tuut::CycleMidi::active = nullptr;

        EXPECT_EQ (counts.fault, "");
        EXPECT_EQ (counts.mostVoices, 32);
        EXPECT_GT (dropped, 0) << "no cycle brought more than it holds";
        EXPECT_EQ (seen.heapCalls.load(), heapCallsBefore);

        for (int i = mutexesBefore; i < seen.numMutexes.load(); ++i)
            EXPECT_TRUE (isInside (seen.mutexes[(size_t) i].load(), &processor, sizeof (processor)))
                << "a lock outside the processor";

        std::cout << "[ figures  ] " << counts.blocks / 2 << " cycles of 256 samples with " << cycleEvents
                  << " events from the port, " << dropped << " dropped as more than a cycle holds" << std::endl;
    }
}
