#include "Workbench.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using namespace reliability;

    // Minutes of dense random playing with voices stolen all the time, rendered twice on two
    // fresh processors: both renders hold the matrix's limits and are identical to the bit.
    TEST (Soak, LongRandomPlayingIsBoundedAndReproducible)
    {
        RenderSettings settings;
        settings.sampleRate = 48000.0;
        settings.blockSize = 480;
        settings.channels = 2;
        settings.playSeconds = TUUTOMAT_SOAK_SECONDS;
        settings.seed = 20240607u;

        TuutomatProcessor first, second;
        RenderResult firstResult, secondResult;

        std::thread other ([&] { secondResult = renderRandomSession (second, settings); });
        firstResult = renderRandomSession (first, settings);
        other.join();

        EXPECT_EQ (firstResult.fault, "");
        EXPECT_EQ (firstResult.mostVoices, 32);
        EXPECT_GE (firstResult.silentAfter, 0.0);
        EXPECT_EQ (secondResult.samples, firstResult.samples);
        EXPECT_EQ (secondResult.hash, firstResult.hash) << "the two renders differ";

        std::cout << "[ figures  ] twice " << firstResult.blocks << " blocks, " << firstResult.samples
                  << " samples; voices free after " << firstResult.voicesFreeAfter << " s, silent after "
                  << firstResult.silentAfter << " s" << std::endl;
    }
}
