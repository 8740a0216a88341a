// tuutomat-render: renders a Standard MIDI File through the Tuutomat instrument into a WAV file.

#include <processor/FactoryBank.h>
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>
#include <processor/ValueText.h>
#include <tools/render/OutputFile.h>
#include <tools/render/ParameterNames.h>
#include <tools/render/Progress.h>
#include <tools/render/RenderOptions.h>
#include <tools/render/Renderer.h>
#include <tools/render/Score.h>
#include <tools/render/Variations.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <new>
#include <system_error>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace
{
juce::String quoted (const juce::File& file)
{
    return file.getFullPathName().quoted ('\'');
}

// The files the output must never replace
juce::Array<juce::File> inputFiles (const render::RenderOptions& options)
{
    juce::Array<juce::File> inputs;

    for (const auto& file : { options.midiFile, options.stateFile })
        if (file != juce::File())
            inputs.add (file);

    return inputs;
}

// The state file's bytes. The processor ignores an unusable state silently, as it must in a
// host; here the user is told.
juce::Result readState (const TuutomatProcessor& processor, const juce::File& file, juce::MemoryBlock& block)
{
    if (! tuut::readStateFile (file, block))
        return juce::Result::fail ("cannot read state file " + quoted (file));

    if (! processor.canLoadState (block.getData(), block.getSize()))
        return juce::Result::fail (quoted (file) + " is not a Tuutomat state file");

    return juce::Result::ok();
}

// Every --set names a parameter and a value of it; a value beyond the range is clamped, and said
// so once, however many files are rendered
juce::Result checkSettings (const TuutomatProcessor& processor, const render::RenderOptions& options)
{
    for (const auto& [name, text] : options.settings)
    {
        const auto* parameter = render::findParameter (processor, name);

        if (parameter == nullptr)
        {
            juce::StringArray names;

            for (auto* p : processor.getParameters())
                names.add (render::idOf (*p) + " (" + p->getName (100) + ")");

            return juce::Result::fail ("unknown parameter " + name.quoted ('\'') + "; the parameters are "
                                       + names.joinIntoString (", "));
        }

        const auto value = tuut::plainValueFromText (*parameter, text);

        if (! value.has_value())
            return juce::Result::fail ("cannot read " + text.quoted ('\'') + " as a value of " + name.quoted ('\'')
                                       + " (see --help)");

        if (tuut::isBeyondRange (*parameter, text))
            std::fputs (("tuutomat-render: warning: " + name + "=" + text + " is beyond the range of "
                         + render::idOf (*parameter) + "; it is set to " + parameter->getText (parameter->convertTo0to1 (*value), 0)
                         + "\n").toRawUTF8(),
                        stderr);
    }

    return juce::Result::ok();
}

// After checkSettings
void applySettings (TuutomatProcessor& processor, const render::RenderOptions& options)
{
    for (const auto& [name, text] : options.settings)
        if (auto* parameter = render::findParameter (processor, name))
            if (const auto value = tuut::plainValueFromText (*parameter, text))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
}

// The preset, then the state file's block (read by readState; none when empty), then each --set
void setUp (TuutomatProcessor& processor, const render::RenderOptions& options, const juce::MemoryBlock& state)
{
    if (options.presetName.isNotEmpty())
        bank::applyPreset (*bank::findPreset (options.presetName), processor);

    if (! state.isEmpty())
        processor.setStateInformation (state.getData(), (int) state.getSize());

    applySettings (processor, options);
}

// The error stays one line whatever a file name holds: control characters are written as \xNN
juce::String printable (const juce::String& text)
{
    juce::String escaped;

    for (const auto c : text)
        escaped += c < 0x20 || c == 0x7f ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2) : juce::String::charToString (c);

    return escaped;
}

// Arguments are UTF-8, whatever the locale. Windows gives argv in its ANSI code page, which
// lacks most characters, so there they come from the wide command line; and the console shows
// what the renderer writes as UTF-8.
juce::StringArray argumentsFrom ([[maybe_unused]] int argc, [[maybe_unused]] char* argv[])
{
    juce::StringArray arguments;
#if JUCE_WINDOWS
    SetConsoleOutputCP (CP_UTF8);
    int count = 0;

    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        LocalFree (wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
#endif
    return arguments;
}

juce::Result renderOne (TuutomatProcessor& processor, const render::RenderOptions& options)
{
    render::Score score;

    // Created first, so that nothing is loaded or rendered for a file that cannot be written
    render::OutputFile output (options.outFile);

    auto result = output.create (options.force, inputFiles (options));

    juce::MemoryBlock state;

    if (result.wasOk() && options.stateFile != juce::File())
        result = readState (processor, options.stateFile, state);

    if (result.wasOk())
    {
        setUp (processor, options, state);
        result = render::scoreFor (processor, options, score);
    }

    if (result.wasOk())
    {
        render::Progress progress (! options.quiet);
        result = render::renderAudioFile (processor, score, options, output, progress);
    }

    return result;
}

int run (const juce::StringArray& arguments)
{
    render::RenderOptions options;
    auto result = render::parseRenderOptions (arguments, options);

    TuutomatProcessor processor;

    if (result.wasOk() && options.showHelp)
    {
        std::fputs (render::helpText (processor).toRawUTF8(), stdout);
        return 0;
    }

    if (result.wasOk() && options.listPresets)
    {
        for (const auto& preset : bank::factoryPresets())
            std::printf ("%s\n", preset.name);

        return 0;
    }

    if (result.wasOk())
        result = checkSettings (processor, options);

    // A batch reads the state file once for all its files
    juce::MemoryBlock state;
    const auto isBatch = options.allPresets || options.variations > 0;

    if (result.wasOk() && isBatch && options.stateFile != juce::File())
        result = readState (processor, options.stateFile, state);

    const auto setUpEach = [&options, &state] (TuutomatProcessor& each)
    {
        setUp (each, options, state);
        return juce::Result::ok();
    };

    if (result.wasOk() && options.allPresets)
        result = render::renderAllPresets (options, inputFiles (options), setUpEach);
    else if (result.wasOk() && options.variations > 0)
        result = render::renderVariations (options, inputFiles (options), setUpEach);
    else if (result.wasOk())
        result = renderOne (processor, options);

    if (result.failed())
    {
        std::fputs (("tuutomat-render: " + printable (result.getErrorMessage()) + "\n").toRawUTF8(), stderr);
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state starts a timer, which needs the message manager
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // What is being written is removed as the stack unwinds
    try
    {
        return run (argumentsFrom (argc, argv));
    }
    catch (const std::bad_alloc&)
    {
        std::fputs ("tuutomat-render: not enough memory\n", stderr);
    }
    catch (const std::system_error& error)
    {
        std::fprintf (stderr, "tuutomat-render: %s\n", error.what());
    }

    return 1;
}
