// tuutomat-render: renders a Standard MIDI File through the Tuutomat instrument into a WAV file.

#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>
#include <tools/render/Progress.h>
#include <tools/render/RenderOptions.h>
#include <tools/render/Renderer.h>
#include <tools/render/Score.h>
#include <tools/render/ValueText.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
juce::String quoted (const juce::File& file)
{
    return file.getFullPathName().quoted ('\'');
}

juce::Result checkOutput (const render::RenderOptions& options)
{
    const auto& file = options.outFile;

    if (file.isDirectory())
        return juce::Result::fail ("cannot write " + quoted (file) + ": it is a directory");

    if (file.exists() && ! options.force)
        return juce::Result::fail (quoted (file) + " exists; use --force to overwrite it");

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + quoted (file) + ": its folder does not exist");

    return juce::Result::ok();
}

// The processor ignores an unusable state silently, as it must in a host; here the user is told.
// No more than one byte beyond the largest usable block is read, so that a huge file (or
// /dev/zero) is refused without being read whole.
juce::Result loadState (TuutomatProcessor& processor, const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MemoryBlock block;

    if (stream.openedOk())
        stream.readIntoMemoryBlock (block, (ssize_t) tuut::kMaxStateBlockSize + 1);

    if (stream.getStatus().failed())
        return juce::Result::fail ("cannot read state file " + quoted (file));

    if (tuut::decodeStateBlock (block.getData(), block.getSize()) == nullptr)
        return juce::Result::fail (quoted (file) + " is not a Tuutomat state file");

    processor.setStateInformation (block.getData(), (int) block.getSize());
    return juce::Result::ok();
}

juce::Result applySettings (TuutomatProcessor& processor, const render::RenderOptions& options)
{
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = processor.apvts.getParameter (id);

        if (parameter == nullptr)
        {
            juce::StringArray ids;

            for (auto* p : processor.getParameters())
                if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                    ids.add (withId->getParameterID());

            return juce::Result::fail ("unknown parameter " + id.quoted ('\'') + "; the IDs are "
                                       + ids.joinIntoString (", "));
        }

        const auto value = render::plainValueFromText (*parameter, text);

        if (! value.has_value())
            return juce::Result::fail ("cannot read " + text.quoted ('\'') + " as a value of " + id.quoted ('\'')
                                       + " (see --help)");

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    }

    return juce::Result::ok();
}

juce::Result render (TuutomatProcessor& processor, const render::Score& score, const render::RenderOptions& options)
{
    // Written beside the target and moved over it at the end, so that a failed render leaves no
    // half-written file and an existing one stays whole until the new one is complete
    juce::TemporaryFile temporary (options.outFile);
    auto stream = temporary.getFile().createOutputStream();

    if (stream == nullptr)
        return juce::Result::fail ("cannot write " + quoted (options.outFile));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(),
                                                                          options.sampleRate,
                                                                          (unsigned int) processor.getTotalNumOutputChannels(),
                                                                          options.bitsPerSample,
                                                                          {},
                                                                          0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + quoted (options.outFile) + " as WAV");

    stream.release(); // now owned by the writer

    render::Progress progress (! options.quiet);

    if (const auto result = render::renderScore (processor, score, options, *writer, progress); result.failed())
        return result;

    writer.reset(); // completes the header

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + quoted (options.outFile));

    return juce::Result::ok();
}

int run (const juce::StringArray& arguments)
{
    render::RenderOptions options;
    render::Score score;

    auto result = render::parseRenderOptions (arguments, options);

    TuutomatProcessor processor;

    if (result.wasOk() && options.showHelp)
    {
        std::fputs (render::helpText (processor).toRawUTF8(), stdout);
        return 0;
    }

    if (result.wasOk())
        result = checkOutput (options);

    if (result.wasOk())
        result = render::loadScore (options.midiFile, score);

    if (result.wasOk() && options.stateFile != juce::File())
        result = loadState (processor, options.stateFile);

    if (result.wasOk())
        result = applySettings (processor, options);

    if (result.wasOk())
        result = render (processor, score, options);

    if (result.failed())
    {
        std::fputs (("tuutomat-render: " + result.getErrorMessage() + "\n").toRawUTF8(), stderr);
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state starts a timer, which needs the message manager
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (juce::StringArray (argv + 1, argc - 1));
}
