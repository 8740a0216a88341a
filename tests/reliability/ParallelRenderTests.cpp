#include <processor/TuutomatProcessor.h>
#include <tools/render/Variations.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    // Variations on four workers, each playing a processor of its own while the calling thread
    // makes and destroys the processors; the ThreadSanitizer tree runs this to find anything the
    // workers share unguarded. The files must match those of one worker byte for byte.
    TEST (Concurrency, VariationsOnFourWorkersMatchThoseOnOne)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("tuutomat-parallel-render-" + juce::String (getpid()));
        ASSERT_TRUE (folder.createDirectory());

        render::RenderOptions options;
        options.note = 48;
        options.holdSeconds = 0.2;
        options.variations = 12;
        options.quiet = true;
        options.settings.emplace_back ("length", "0.2");

        const auto shortNotes = [] (TuutomatProcessor& processor)
        {
            auto* length = processor.apvts.getParameter ("length");
            length->setValueNotifyingHost (length->convertTo0to1 (0.2f));
            return juce::Result::ok();
        };

        for (const auto jobs : { 1, 4 })
        {
            options.jobs = jobs;
            options.outFile = folder.getChildFile (juce::String (jobs) + "-%d.wav");
            const auto result = render::renderVariations (options, {}, shortNotes);
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        }

        for (int number = 1; number <= options.variations; ++number)
            for (const auto* extension : { ".wav", ".tuutomat" })
            {
                const auto name = juce::String (number) + extension;
                const auto one = folder.getChildFile ("1-" + name);
                EXPECT_TRUE (one.existsAsFile() && one.hasIdenticalContentTo (folder.getChildFile ("4-" + name))) << name;
            }

        folder.deleteRecursively();
    }
}
