#include <tools/render/Variations.h>

#include <benchmark/benchmark.h>

namespace
{

// 100 variations of one 2 s note at 48 kHz into WAV and state files, on a number of workers.
// Its speed-up over one worker shows how well rendering in parallel scales.
void renderHundredVariations (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("tuutomat-variations");
    folder.createDirectory();

    render::RenderOptions options;
    options.note = 48;
    options.holdSeconds = 2.0;
    options.variations = 100;
    options.jobs = static_cast<int> (state.range (0));
    options.quiet = true;
    options.force = true;
    options.settings.emplace_back ("length", "2");
    options.outFile = folder.getChildFile ("pups-%03d.wav");

    const auto twoSecondNotes = [] (TuutomatProcessor& processor)
    {
        auto* length = processor.apvts.getParameter ("length");
        length->setValueNotifyingHost (length->convertTo0to1 (2.0f));
        return juce::Result::ok();
    };

    for (auto _ : state)
        if (const auto result = render::renderVariations (options, {}, twoSecondNotes); result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());

    folder.deleteRecursively();
}

} // namespace

BENCHMARK (renderHundredVariations)->ArgName ("jobs")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
