#include "Workbench.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
    using namespace reliability;

    using Case = std::tuple<double, int, int>; // sample rate, block size, channels

    class RenderMatrix : public testing::TestWithParam<Case> {};

    // A few seconds of random playing at one rate, block size and layout, then the stop: every
    // sample finite, normal or zero and below 1, all 32 voices in use, every voice free again and
    // the output exactly silent once the tail has ended.
    TEST_P (RenderMatrix, RandomPlayingStaysBoundedAndEndsInSilence)
    {
        const auto [rate, blockSize, channels] = GetParam();
        RenderSettings settings;
        settings.sampleRate = rate;
        settings.blockSize = blockSize;
        settings.channels = channels;
        settings.playSeconds = TUUTOMAT_MATRIX_SECONDS;
        settings.quickStop = true;
        settings.seed = (std::uint32_t) rate * 31u + (std::uint32_t) blockSize * 7u + (std::uint32_t) channels;

        TuutomatProcessor processor;
        const auto result = renderRandomSession (processor, settings);

        EXPECT_EQ (result.fault, "");
        EXPECT_EQ (result.mostVoices, 32);
        EXPECT_GE (result.voicesFreeAfter, 0.0);
        EXPECT_GE (result.silentAfter, result.voicesFreeAfter);

        std::cout << "[ figures  ] " << result.blocks << " blocks, " << result.samples << " samples; voices free after "
                  << result.voicesFreeAfter << " s, silent after " << result.silentAfter << " s" << std::endl;
    }

    std::string caseName (const testing::TestParamInfo<Case>& info)
    {
        const auto [rate, blockSize, channels] = info.param;
        return std::to_string ((int) rate) + "Hz_" + std::to_string (blockSize) + "_" + (channels == 1 ? "mono" : "stereo");
    }

    const double rates[] { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const int blockSizes[] { 1, 16, 31, 64, 512, 1024, 4096 };

   #if TUUTOMAT_MATRIX_FULL
    INSTANTIATE_TEST_SUITE_P (RatesSizesLayouts, RenderMatrix,
                              testing::Combine (testing::ValuesIn (rates), testing::ValuesIn (blockSizes), testing::Values (1, 2)),
                              caseName);
   #else
    // Every rate twice, every block size and both layouts at least twice, for the slow trees.
    std::vector<Case> sampledCases()
    {
        std::vector<Case> cases;

        for (size_t i = 0; i < std::size (rates); ++i)
        {
            cases.emplace_back (rates[i], blockSizes[i % std::size (blockSizes)], 1 + (int) (i % 2));
            cases.emplace_back (rates[i], blockSizes[(i + 3) % std::size (blockSizes)], 2 - (int) (i % 2));
        }

        return cases;
    }

    INSTANTIATE_TEST_SUITE_P (RatesSizesLayouts, RenderMatrix, testing::ValuesIn (sampledCases()), caseName);
   #endif
}
