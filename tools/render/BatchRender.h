#pragma once

#include <tools/render/RenderOptions.h>
#include <tools/render/Score.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace render
{
// One file of a batch: a processor set up for it, the score it plays, and where it goes
struct BatchItem
{
    std::unique_ptr<juce::AudioProcessor> processor;
    std::shared_ptr<const Score> score; // one copy of a MIDI file's score for every item
    juce::File wavFile;
    juce::File stateFile; // none: no state file
};

// Makes the item with this number (from 1), or says why it cannot
using BatchItemMaker = std::function<juce::Result (int number, BatchItem& item)>;

// Renders items 1 to count on `jobs` worker threads, each item with a processor of its own, and
// writes each WAV file (and its state file) completely or not at all, never over an existing
// file without options.force or over one of `inputs`.
//
// As many workers start as the system allows, up to `jobs`; allocation failures end the batch
// with one line.
//
// The calling thread makes every item and destroys every processor once its files are written:
// a processor's parameter state starts and stops a timer, which belongs on the message thread.
// The workers only play the processors and save their state, as a host's audio thread and its
// saving thread would. Shows files done and left on stderr unless options.quiet. Stops at the
// first failure, after finishing the files already begun, and reports it.
juce::Result renderBatch (int count,
                          int jobs,
                          const RenderOptions& options,
                          const juce::Array<juce::File>& inputs,
                          const BatchItemMaker& makeItem);
} // namespace render
