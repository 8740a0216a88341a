#include <tools/render/BatchRender.h>
#include <tools/render/OutputFile.h>
#include <tools/render/Renderer.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace render
{
namespace
{
    struct Work
    {
        BatchItem item;
        juce::Result result = juce::Result::ok();
    };

    // Items handed from one thread to another
    class Handover
    {
    public:
        void push (std::unique_ptr<Work> work)
        {
            const std::scoped_lock lock (mutex);
            items.push_back (std::move (work));
            changed.notify_all();
        }

        // The next item, waiting for one; nullptr once closed and empty
        std::unique_ptr<Work> take()
        {
            std::unique_lock lock (mutex);
            // The condition is tested again after each wake-up, because another worker may have
            // taken the item first.
            changed.wait (lock, [this] { return closed || ! items.empty(); });

            // Items left in a closed queue are still handed out; nullptr comes only when none
            // remain, and it ends the worker's loop.
            if (items.empty())
                return nullptr;

            auto work = std::move (items.front());
            items.pop_front();
            return work;
        }

        std::deque<std::unique_ptr<Work>> takeAll()
        {
            const std::scoped_lock lock (mutex);
            return std::exchange (items, {});
        }

        void close()
        {
            const std::scoped_lock lock (mutex);
            // Set under the lock, so that a thread about to wait can't miss the change and sleep
            // forever.
            closed = true;
            changed.notify_all();
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::unique_ptr<Work>> items;
        bool closed = false;
    };

    // The state file, which the sound file, committed provisionally, is kept with
    juce::Result writeState (juce::AudioProcessor& processor, const juce::File& file, OutputFile& sound,
                             bool force, const juce::Array<juce::File>& inputs)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        OutputFile output (file);

        if (const auto result = output.create (force, inputs); result.failed())
            return result;

        output.createStream()->write (block.getData(), block.getSize());
        return output.commitAndKeep (sound);
    }

    // The sound file and its state file appear together or not at all
    juce::Result renderItem (BatchItem& item, const RenderOptions& options, const juce::Array<juce::File>& inputs)
    {
        OutputFile wav (item.wavFile);

        if (const auto result = wav.create (options.force, inputs); result.failed())
            return result;

        Progress silent (false);
        const auto withState = item.stateFile != juce::File();

        if (withState)
            wav.commitProvisionally();

        if (const auto result = renderAudioFile (*item.processor, *item.score, options, wav, silent); result.failed())
            return result;

        return withState ? writeState (*item.processor, item.stateFile, wav, options.force, inputs) : juce::Result::ok();
    }

    // A file that cannot get the memory it needs fails alone, with its temporary files removed
    juce::Result renderSafely (BatchItem& item, const RenderOptions& options, const juce::Array<juce::File>& inputs)
    {
        try
        {
            return renderItem (item, options, inputs);
        }
        catch (const std::bad_alloc&)
        {
            return juce::Result::fail ("not enough memory to render " + item.wavFile.getFullPathName().quoted ('\''));
        }
    }

    // Files done of the total, the percentage and the time left
    void showProgress (bool enabled, int done, int count, double startMs)
    {
        if (! enabled)
            return;

        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
        const auto line = "\rtuutomat-render: " + juce::String (done) + " of " + juce::String (count) + " files done ("
                        + juce::String (juce::roundToInt (100.0 * done / count)) + " %)"
                        + Progress::timeLeft (elapsed, (double) done / count) + "   " + (done == count ? "\n" : "");
        std::fputs (line.toRawUTF8(), stderr);
        std::fflush (stderr);
    }
} // namespace

juce::Result renderBatch (int count,
                          int jobs,
                          const RenderOptions& options,
                          const juce::Array<juce::File>& inputs,
                          const BatchItemMaker& makeItem)
{
    Handover waiting, done;
    std::vector<std::thread> workers;
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    const auto serve = [&waiting, &done, &options, &inputs]
    {
        while (auto item = waiting.take())
        {
            item->result = renderSafely (item->item, options, inputs);
            done.push (std::move (item));
        }
    };

    try
    {
        // Each worker writes a sound file and its state file at once
        while ((int) workers.size() < juce::jlimit (1, std::min (count, OutputFile::maxFilesAtOnce / 2), jobs))
            workers.emplace_back (serve);
    }
    catch (const std::system_error& error)
    {
        if (workers.empty())
            return juce::Result::fail (juce::String ("cannot start a worker thread: ") + error.what());
    }

    // Keeps every worker busy with one item in hand and one waiting, and no more processors alive
    const auto inFlightLimit = 2 * (int) workers.size();
    auto result = juce::Result::ok();
    auto made = 0, inFlight = 0, finished = 0;

    const auto collectOne = [&]
    {
        const auto work = done.take(); // its processor dies here, on this thread
        --inFlight;

        if (work->result.wasOk())
        {
            showProgress (! options.quiet, ++finished, count, startMs);
        }
        else if (result.wasOk())
        {
            result = work->result;
        }
    };

    while (made < count && result.wasOk())
    {
        if (inFlight == inFlightLimit)
        {
            collectOne();
            continue;
        }

        auto work = std::make_unique<Work>();

        result = makeItem (++made, work->item);

        if (result.failed())
            break;

        waiting.push (std::move (work));
        ++inFlight;
    }

    // After a failure, only the files already begun are finished
    if (result.failed())
        inFlight -= (int) waiting.takeAll().size();

    while (inFlight > 0)
        collectOne();

    waiting.close();

    for (auto& worker : workers)
        worker.join();

    if (result.failed() && finished > 0 && ! options.quiet)
        std::fputs ("\n", stderr);

    return result;
}
} // namespace render
