#include <tools/render/NumberText.h>
#include <tools/render/RenderOptions.h>
#include <tools/render/Renderer.h>

#include <functional>
#include <map>

namespace render
{
namespace
{
    juce::File fileFromArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    using Handler = std::function<juce::Result (const juce::String&)>;

    std::map<juce::String, Handler> valueOptions (RenderOptions& options)
    {
        const auto needs = [] (const juce::String& option, const juce::String& what, const juce::String& value)
        {
            return juce::Result::fail (option + " needs " + what + ", not " + value.quoted ('\''));
        };

        const auto file = [] (juce::File& target)
        {
            return [&target] (const juce::String& value)
            {
                if (value.isEmpty())
                    return juce::Result::fail ("an empty file name was given");

                target = fileFromArgument (value);
                return juce::Result::ok();
            };
        };

        return {
            { "--midi", file (options.midiFile) },
            { "--out", file (options.outFile) },
            { "--state", file (options.stateFile) },
            { "--rate", [&options, needs] (const juce::String& value)
              {
                  const auto rate = readWholeNumber (value, 8000, 384000);

                  if (! rate.has_value())
                      return needs ("--rate", "a whole number of hertz from 8000 to 384000", value);

                  options.sampleRate = *rate;
                  return juce::Result::ok();
              } },
            { "--block", [&options, needs] (const juce::String& value)
              {
                  const auto block = readWholeNumber (value, 1, 65536);

                  if (! block.has_value())
                      return needs ("--block", "a whole number of samples from 1 to 65536", value);

                  options.blockSize = *block;
                  return juce::Result::ok();
              } },
            { "--bits", [&options, needs] (const juce::String& value)
              {
                  const auto bits = readWholeNumber (value, 16, 32);

                  if (! bits.has_value() || (*bits != 16 && *bits != 24 && *bits != 32))
                      return needs ("--bits", "16, 24 or 32", value);

                  options.bitsPerSample = *bits;
                  return juce::Result::ok();
              } },
            { "--tail", [&options, needs] (const juce::String& value)
              {
                  const auto seconds = readNumber (value);

                  if (! seconds.has_value() || *seconds < 0.0)
                      return needs ("--tail", "a number of seconds, 0 or more", value);

                  options.tailSeconds = *seconds;
                  return juce::Result::ok();
              } },
            { "--max-seconds", [&options, needs] (const juce::String& value)
              {
                  const auto seconds = readNumber (value);

                  if (! seconds.has_value() || *seconds <= 0.0 || *seconds > maxRenderSeconds)
                      return needs ("--max-seconds", "a number of seconds above 0, at most "
                                                         + juce::String ((juce::int64) maxRenderSeconds), value);

                  options.maxSeconds = *seconds;
                  return juce::Result::ok();
              } },
            { "--set", [&options, needs] (const juce::String& value)
              {
                  const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();

                  if (! value.contains ("=") || id.isEmpty())
                      return needs ("--set", "ID=VALUE", value);

                  options.settings.emplace_back (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
                  return juce::Result::ok();
              } },
        };
    }
} // namespace

juce::Result parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    const std::map<juce::String, bool*> flags { { "--force", &options.force },
                                                { "--quiet", &options.quiet },
                                                { "--help", &options.showHelp },
                                                { "-h", &options.showHelp } };
    const auto handlers = valueOptions (options);

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Both "--rate 44100" and "--rate=44100"
        const auto joined = argument.startsWith ("--") && argument.contains ("=");
        const auto name = joined ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;

        if (const auto flag = flags.find (name); flag != flags.end() && ! joined)
        {
            *flag->second = true;
            continue;
        }

        const auto handler = handlers.find (name);

        if (handler == handlers.end())
            return juce::Result::fail ("unknown option " + argument.quoted ('\'') + " (see --help)");

        if (! joined && i + 1 == arguments.size())
            return juce::Result::fail (name + " needs a value (see --help)");

        const auto value = joined ? argument.fromFirstOccurrenceOf ("=", false, false) : arguments[++i];

        if (const auto result = handler->second (value); result.failed())
            return result;
    }

    if (options.showHelp)
        return juce::Result::ok();

    if (options.midiFile == juce::File())
        return juce::Result::fail ("no MIDI file given: use --midi FILE (see --help)");

    if (options.outFile == juce::File())
        return juce::Result::fail ("no output file given: use --out FILE (see --help)");

    return juce::Result::ok();
}

juce::String helpText (const juce::AudioProcessor& processor)
{
    juce::String parameters;

    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto plain = [&range] (float normalised) { return juce::String (range.convertFrom0to1 (normalised)); };
        const auto text = [ranged] (float normalised) { return ranged->getText (normalised, 0); };
        const auto defaultValue = ranged->getDefaultValue();

        parameters << "                      " << ranged->getParameterID().paddedRight (' ', 10);

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (ranged))
            parameters << choice->choices.joinIntoString (", ") << " (or 0 to " << plain (1.0f)
                       << "); default " << text (defaultValue) << "\n";
        else
            parameters << plain (0.0f) << " to " << plain (1.0f) << " (" << text (0.0f) << " to " << text (1.0f)
                       << "); default " << plain (defaultValue) << " (" << text (defaultValue) << ")\n";
    }

    return "Usage: tuutomat-render --midi FILE --out FILE [options]\n"
           "\n"
           "Renders a Standard MIDI File (type 0 or 1) through the Tuutomat instrument into a WAV file.\n"
           "The same input always gives the same file.\n"
           "\n"
           "Options:\n"
           "  --midi FILE       the MIDI file to render (required)\n"
           "  --out FILE        the WAV file to write (required): a new or a regular file, never one of\n"
           "                    the inputs; a link is followed to its file. Devices, FIFOs and folders\n"
           "                    are refused. Written completely or not at all.\n"
           "  --rate HZ         sample rate (default 48000)\n"
           "  --block SAMPLES   processing block size (default 256)\n"
           "  --bits 16|24|32   sample format, 32 is floating point (default 24)\n"
           "  --tail SECONDS    time rendered after the last MIDI event (default: until the output has\n"
           "                    been silent for "
           + juce::String (silenceSeconds) + " s, at most " + juce::String (maxTailSeconds) + " s)\n"
           "  --max-seconds S   refuse to render more than S seconds of audio (default 3600)\n"
           "  --state FILE      start from a state file saved by the Tuutomat app (\"Save current state...\")\n"
           "  --set ID=VALUE    set a parameter, after --state; repeatable. VALUE is a plain value in the\n"
           "                    parameter's own units (clamped to its range) or one of its own value texts,\n"
           "                    e.g. type=Knatterer, mode=Einmalig, \"gain=-6 dB\", pressure=0.8, \"pressure=80 %\".\n"
           "                    IDs and values:\n"
           + parameters
           + "  --force           overwrite the output file if it exists (it keeps its permissions)\n"
             "  --quiet           show no progress (shown on stderr when rendering takes longer than a second)\n"
             "  --help            show this help\n"
             "\n"
             "Example:\n"
             "  tuutomat-render --midi song.mid --out song.wav --set type=Knatterer --set \"gain=-6 dB\"\n";
}
} // namespace render
