/*
 * Turns the command line into a RenderOptions and writes the help text. parseRenderOptions walks
 * the arguments once, setting flags directly and handing each value to a handler from
 * valueOptions, which checks and stores it; the first failure ends the parse. Options are checked
 * against one another only after the walk, so their order on the command line does not matter for
 * that. These checks go from what is played to the output and its format, and then part into
 * --all-presets, a single file and --vary. helpText takes its list of parameters from the
 * processor itself.
 */
#include <processor/FactoryBank.h>
#include <processor/NumberText.h>
#include <processor/Variation.h>
#include <tools/render/FilePattern.h>
#include <tools/render/NoteName.h>
#include <tools/render/RenderOptions.h>
#include <tools/render/Renderer.h>
#include <tools/render/Score.h>

#include <functional>
#include <map>

namespace render
{
namespace
{
    // The framework reads a leading '~' as a home folder, which the shell has expanded already
    // where it was meant; here it begins a name
    juce::File fileFromArgument (const juce::String& path)
    {
        // A relative path is taken from the working directory and an absolute one stands as it is.
        // "~a.wav" becomes "./~a.wav", a file in the working directory.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path.startsWithChar ('~') ? "./" + path : path);
    }

    using Handler = std::function<juce::Result (const juce::String&)>;

    juce::String presetNames()
    {
        juce::StringArray names;

        // The names are marked as UTF-8 because juce::String reads a bare char pointer as ASCII,
        // which would garble a letter beyond it.
        for (const auto& preset : bank::factoryPresets())
            names.add (juce::String (juce::CharPointer_UTF8 (preset.name)));

        return names.joinIntoString (", ");
    }

    // A decimal number from 0 to 2^64 - 1
    std::optional<std::uint64_t> readSeed (const juce::String& text)
    {
        std::uint64_t seed = 0;

        // containsOnly holds for an empty text, so that is turned away on its own. A sign, a point
        // or a space is refused as well.
        if (text.isEmpty() || ! text.containsOnly ("0123456789"))
            return std::nullopt;

        for (const auto c : text)
        {
            const auto digit = (std::uint64_t) (c - '0');

            // Asked before multiplying, since an unsigned overflow would wrap silently. With
            // 1844674407370955161 read so far, a next digit 5 still fits and gives the largest
            // seed, while a 6 makes the limit 1844674407370955160 and is refused.
            if (seed > (UINT64_MAX - digit) / 10)
                return std::nullopt;

            seed = 10 * seed + digit;
        }

        return seed;
    }

    // --format, or else the output's extension, and what goes with the format
    juce::Result readFormat (RenderOptions& options)
    {
        // A format given with --format wins; the extension is asked only when there was none. From
        // here on options.format holds the answer for whoever reads the options later.
        if (! options.format.has_value())
            options.format = audioFileFormatOf (options.outFile);

        if (! options.format.has_value())
            return juce::Result::fail ("cannot tell the format from " + options.outFile.getFileExtension().quoted ('\'')
                                       + ": name the file .wav, .flac or .ogg, or give --format");

        // The two checks below may read *options.format, because an empty one has been turned away
        // above.
        if (options.oggQuality.has_value() && *options.format != AudioFileFormat::ogg)
            return juce::Result::fail ("--quality goes with Ogg Vorbis (.ogg)");

        // --bits lets 32 through for every format, as it may come before --format or --out; only
        // here are both known.
        if (options.bitsPerSample == 32 && *options.format == AudioFileFormat::flac)
            return juce::Result::fail ("FLAC takes --bits 16 or 24");

        return juce::Result::ok();
    }

    // --first and --count pick a share of the --vary variations, named as in one run of them all
    juce::Result readShare (const RenderOptions& options, const FilePattern& pattern)
    {
        // A run of all the variations ends here, so the demand on the pattern's width further down
        // is made of shares alone.
        if (! options.first.has_value() && ! options.count.has_value())
            return juce::Result::ok();

        const auto first = options.first.value_or (1);
        // Without --count the share runs to the end: --vary 100 --first 41 gives 41 + 60 - 1 =
        // 100, and with --count 20 it is 41 + 20 - 1 = 60.
        const auto last = first + options.count.value_or (options.variations - first + 1) - 1;

        // first needs its own check: with --vary 10 --first 12 and no --count, last is 12 + (-1) -
        // 1 = 10, which alone would pass.
        if (first > options.variations || last > options.variations)
            return juce::Result::fail ("--first " + juce::String (first) + " and --count reach variation " + juce::String (last)
                                       + ", beyond the " + juce::String (options.variations) + " of --vary");

        // Counted from the whole of --vary, not from this share's last number, so that each host
        // comes to the same answer. For --vary 100 that is 3 digits: a field 2 wide is refused,
        // even for a share that ends at 50, and a width of 0 is let through.
        const auto digits = juce::String (options.variations).length();

        if (pattern.getWidth() > 0 && pattern.getWidth() < digits)
            return juce::Result::fail ("the output pattern's field has " + juce::String (pattern.getWidth()) + " digits, too few for "
                                       + juce::String (options.variations) + " variations to sort alike on every host: use %0"
                                       + juce::String (digits) + "d");

        return juce::Result::ok();
    }

    // With --vary: --around names the sound to vary around, as a preset or a state file would
    juce::Result readAround (RenderOptions& options)
    {
        if (options.spread.has_value() && options.around.isEmpty())
            return juce::Result::fail ("--spread goes with --around");

        // Without --around the other two sources of a sound are refused too, so a plain --vary
        // goes on with neither a preset nor a state file.
        if (options.around.isEmpty())
        {
            if (options.stateFile != juce::File())
                return juce::Result::fail ("--vary with --state would vary nothing the state holds: use --around FILE to vary around its sound");

            if (options.presetName.isNotEmpty())
                return juce::Result::fail ("--vary with --preset would vary nothing the preset holds: use --around PRESET to vary around its sound");

            return juce::Result::ok();
        }

        // This has to stand before the lines below, which fill the same two fields: afterwards a
        // sound from --around could not be told from one given with --preset or --state.
        if (options.stateFile != juce::File() || options.presetName.isNotEmpty())
            return juce::Result::fail ("--around gives the sound to vary around: leave out --preset and --state");

        // A preset's name goes before a file of the same name. Whatever names no preset is taken
        // as a path, and whether a file is there is not looked at here.
        if (bank::findPreset (options.around) != nullptr)
            options.presetName = options.around;
        else
            options.stateFile = fileFromArgument (options.around);

        return juce::Result::ok();
    }

    // A level such as "-60", "-60 dB" or "-16 LUFS", within [low, high]
    std::optional<double> readLevel (const juce::String& text, double low, double high)
    {
        const auto number = tuut::readLeadingNumber (text);

        // Both ends belong to the range. An empty result stands for a text that is no number as
        // well as for one out of range, so the caller words one message for both.
        if (! number.has_value() || number->value < low || number->value > high)
            return std::nullopt;

        // The rest must be empty or one of these units in any letter case. The unit is only
        // recognised and converts nothing: "-16 dB" and "-16 LUFS" both give -16, and what the
        // number measures is the caller's matter.
        if (! juce::StringArray { "", "db", "dbfs", "lufs" }.contains (number->rest.toLowerCase()))
            return std::nullopt;

        return number->value;
    }

    // Maps each option that takes a value to the handler that checks and stores it. The handlers
    // hold references to the options or to single fields of them, so the map must not outlive the
    // options. The small makers at the top are captured by value, because they are gone once this
    // function has returned.
    std::map<juce::String, Handler> valueOptions (RenderOptions& options)
    {
        // Shared by the handlers so that their messages read alike, with the refused text in
        // quotes.
        const auto needs = [] (const juce::String& option, const juce::String& what, const juce::String& value)
        {
            return juce::Result::fail (option + " needs " + what + ", not " + value.quoted ('\''));
        };

        const auto file = [] (juce::File& target)
        {
            // The reference captured is to the field in the options, not to anything local, so it
            // stays good after this maker has returned.
            return [&target] (const juce::String& value)
            {
                // Checked before the path is resolved: an empty name, added to the working
                // directory, names no file in it.
                if (value.isEmpty())
                    return juce::Result::fail ("an empty file name was given");

                target = fileFromArgument (value);
                return juce::Result::ok();
            };
        };

        // A whole number from low to high, described as what
        const auto wholeNumber = [needs] (const char* option, int low, int high, const juce::String& what, auto& target)
        {
            // target is generic, so one maker serves plain numbers such as variations and
            // optionals such as oggQuality. In an optional, having a value also tells the later
            // checks that the option was given.
            return [option, low, high, what, needs, &target] (const juce::String& value)
            {
                const auto number = tuut::readWholeNumber (value, low, high);

                if (! number.has_value())
                    return needs (option, what, value);

                // Written only once the value has passed, so a refused one leaves the field as it
                // was.
                target = *number;
                return juce::Result::ok();
            };
        };

        // The keys are the names with their dashes, compared exactly: "--Rate" is not "--rate".
        // Where an option is given twice, the later value replaces the earlier one, except with
        // --set, which collects them.
        return {
            { "--midi", file (options.midiFile) },
            { "--out", [setOut = file (options.outFile)] (const juce::String& value)
              {
                  // Looked for in the text as typed, because juce::File drops a slash at the end:
                  // "takes/" would quietly become a file named "takes".
                  if (value.endsWithChar ('/'))
                      return juce::Result::fail ("--out " + value.quoted ('\'') + " ends in '/', as a folder does: give a file name");

                  return setOut (value);
              } },
            { "--state", file (options.stateFile) },
            { "--rate", wholeNumber ("--rate", 8000, 384000, "a whole number of hertz from 8000 to 384000", options.sampleRate) },
            { "--block", wholeNumber ("--block", 1, 65536, "a whole number of samples from 1 to 65536", options.blockSize) },
            { "--format", [&options, needs] (const juce::String& value)
              {
                  // An unknown name leaves format empty, but the failure then ends the parse, so
                  // readFormat never mistakes it for an option not given.
                  options.format = audioFileFormatNamed (value);
                  return options.format.has_value() ? juce::Result::ok() : needs ("--format", "wav, flac or ogg", value);
              } },
            { "--quality", wholeNumber ("--quality", 0, 10, "an Ogg Vorbis quality from 0 to 10", options.oggQuality) },
            { "--bits", [&options, needs] (const juce::String& value)
              {
                  const auto bits = tuut::readWholeNumber (value, 16, 32);

                  // The bounds passed above let 17 or 20 through, so the value is compared with
                  // the three sizes as well.
                  if (! bits.has_value() || (*bits != 16 && *bits != 24 && *bits != 32))
                      return needs ("--bits", "16, 24 or 32", value);

                  options.bitsPerSample = *bits;
                  return juce::Result::ok();
              } },
            { "--tail", [&options, needs] (const juce::String& value)
              {
                  const auto seconds = tuut::readNumber (value);

                  // Zero is a valid tail, unlike a --max-seconds of zero, and no upper limit is
                  // set here.
                  if (! seconds.has_value() || *seconds < 0.0)
                      return needs ("--tail", "a number of seconds, 0 or more", value);

                  options.tailSeconds = *seconds;
                  return juce::Result::ok();
              } },
            { "--max-seconds", [&options, needs] (const juce::String& value)
              {
                  const auto seconds = tuut::readNumber (value);

                  // The limit itself is still allowed. It goes into the message as an integer, so
                  // that no decimals are shown.
                  if (! seconds.has_value() || *seconds <= 0.0 || *seconds > maxRenderSeconds)
                      return needs ("--max-seconds", "a number of seconds above 0, at most "
                                                         + juce::String ((juce::int64) maxRenderSeconds), value);

                  options.maxSeconds = *seconds;
                  return juce::Result::ok();
              } },
            { "--note", [&options, needs] (const juce::String& value)
              {
                  options.note = noteFromText (value);

                  if (! options.note.has_value())
                      return needs ("--note", "a note name such as C3 or F#4 (C4 is 60) or a MIDI note number 0 to 127", value);

                  return juce::Result::ok();
              } },
            { "--velocity", [&options, needs] (const juce::String& value)
              {
                  // A note-on of velocity 0 is a note-off
                  options.velocity = tuut::readWholeNumber (value, 1, 127);
                  return options.velocity.has_value() ? juce::Result::ok() : needs ("--velocity", "a whole number from 1 to 127 (0 plays no note)", value);
              } },
            { "--hold", [&options, needs] (const juce::String& value)
              {
                  const auto seconds = tuut::readNumber (value);

                  if (! seconds.has_value() || *seconds < 0.0 || *seconds > maxHoldSeconds)
                      return needs ("--hold", "a number of seconds from 0 to " + juce::String (maxHoldSeconds), value);

                  options.holdSeconds = *seconds;
                  return juce::Result::ok();
              } },
            { "--preset", [&options] (const juce::String& value)
              {
                  // Looked up during the walk, so a misspelt name is answered with the list of
                  // presets before the options are weighed against one another.
                  if (bank::findPreset (value) == nullptr)
                      return juce::Result::fail ("unknown preset " + value.quoted ('\'') + "; the presets are " + presetNames());

                  options.presetName = value;
                  return juce::Result::ok();
              } },
            { "--around", [&options] (const juce::String& value)
              {
                  // Later on an empty text stands for --around not given, so it cannot be let in
                  // as a value.
                  if (value.isEmpty())
                      return juce::Result::fail ("--around needs a preset's name or a state file");

                  // Kept as typed: whether it is a preset or a file, and whether it may stand
                  // beside the other options, is settled in readAround.
                  options.around = value;
                  return juce::Result::ok();
              } },
            { "--spread", [&options, needs] (const juce::String& value)
              {
                  const auto spread = tuut::readNumber (value);

                  if (! spread.has_value() || *spread < 0.0 || *spread > 1.0)
                      return needs ("--spread", "a number from 0 to 1", value);

                  options.spread = *spread;
                  return juce::Result::ok();
              } },
            { "--trim", [&options, needs] (const juce::String& value)
              {
                  // The upper bound of -0.1 keeps the level below full scale: 0 is refused, and so
                  // is -0.05.
                  options.shaping.trimLevel = readLevel (value, -200.0, -0.1);
                  return options.shaping.trimLevel.has_value() ? juce::Result::ok()
                                                               : needs ("--trim", "a level in dBFS below 0, such as -60", value);
              } },
            { "--normalize", [&options, needs] (const juce::String& value)
              {
                  // Split at the first '=': "Peak=-1 dB" gives the measure "peak" and the level
                  // "-1 dB". Without an '=' the measure is the whole text and the level is empty.
                  const auto measure = value.upToFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
                  const auto level = value.fromFirstOccurrenceOf ("=", false, false);
                  // The measure can equal only one of the two names, so at most one of peak and
                  // loudness gets a value. "lufs=-80" leaves both empty, since -80 lies below the
                  // range for loudness.
                  const auto peak = measure == "peak" ? readLevel (level, -100.0, 0.0) : std::nullopt;
                  const auto loudness = measure == "lufs" ? readLevel (level, -70.0, 0.0) : std::nullopt;

                  if (! peak.has_value() && ! loudness.has_value())
                      return needs ("--normalize", "peak=DB from -100 to 0 (such as peak=-1) or lufs=LUFS from -70 to 0 (such as lufs=-16)", value);

                  // One of the two has a value here, so where peak has none, loudness can be read.
                  options.shaping.normalisation = peak.has_value() ? Normalisation { Normalisation::Measure::peak, *peak }
                                                                   : Normalisation { Normalisation::Measure::loudness, *loudness };
                  return juce::Result::ok();
              } },
            { "--vary", wholeNumber ("--vary", 1, maxVariations,
                                     "a number of variations from 1 to " + juce::String (maxVariations), options.variations) },
            { "--first", wholeNumber ("--first", 1, maxVariations, "a variation's number from 1 to " + juce::String (maxVariations), options.first) },
            { "--count", wholeNumber ("--count", 1, maxVariations, "a number of variations from 1 to " + juce::String (maxVariations), options.count) },
            { "--seed", [&options, needs] (const juce::String& value)
              {
                  // Kept as an optional, so that a seed of 0 still counts as given when the
                  // options are checked against one another.
                  options.seed = readSeed (value);
                  return options.seed.has_value() ? juce::Result::ok() : needs ("--seed", "a whole number from 0 to 18446744073709551615", value);
              } },
            { "--jobs", wholeNumber ("--jobs", 1, maxJobs,
                                     "a number of worker threads from 1 to " + juce::String (maxJobs), options.jobs) },
            { "--set", [&options, needs] (const juce::String& value)
              {
                  const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();

                  // Only the ID must not be empty: "gain=" is taken, with an empty value. Whether
                  // a parameter of that ID exists is not asked here.
                  if (! value.contains ("=") || id.isEmpty())
                      return needs ("--set", "ID=VALUE", value);

                  // Split at the first '=', so the value may hold further ones. Settings are
                  // appended in the order given, and an ID set twice stays in the list twice.
                  options.settings.emplace_back (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
                  return juce::Result::ok();
              } },
        };
    }
} // namespace

// Fields whose options are not given keep what the caller put there. After a failure the options
// hold what was read up to that point, so they are complete only when the result is ok.
juce::Result parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    // Each flag points at the field it switches on, and both spellings of the help option share
    // one. A flag can only be set, not taken back by a later argument.
    const std::map<juce::String, bool*> flags { { "--force", &options.force },
                                                { "--quiet", &options.quiet },
                                                { "--no-state-files", &options.noStateFiles },
                                                { "--list-presets", &options.listPresets },
                                                { "--all-presets", &options.allPresets },
                                                { "--help", &options.showHelp },
                                                { "-h", &options.showHelp } };
    const auto handlers = valueOptions (options);

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Both "--rate 44100" and "--rate=44100"
        const auto joined = argument.startsWith ("--") && argument.contains ("=");
        // Only an argument that begins with "--" is split, so "type=Knatterer" without --set
        // before it is looked up whole and reported as unknown.
        const auto name = joined ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;

        // A flag takes no value: "--force=1" passes by here, finds no handler either and is
        // refused as unknown.
        if (const auto flag = flags.find (name); flag != flags.end() && ! joined)
        {
            *flag->second = true;
            continue;
        }

        // --trim takes a level only where one follows
        if (name == "--trim" && ! joined && ! (i + 1 < arguments.size() && tuut::readLeadingNumber (arguments[i + 1]).has_value()))
        {
            // Reached by "--trim --quiet" and by a --trim at the very end. The next argument is
            // not used up, so --quiet is still read as an option in the next round. "--trim -60"
            // goes on to the handler instead.
            options.shaping.trimLevel = defaultTrimLevel;
            continue;
        }

        const auto handler = handlers.find (name);

        // The message quotes the whole argument as typed, including a value joined to it.
        if (handler == handlers.end())
            return juce::Result::fail ("unknown option " + argument.quoted ('\'') + " (see --help)");

        // Keeps the ++i below inside the list.
        if (! joined && i + 1 == arguments.size())
            return juce::Result::fail (name + " needs a value (see --help)");

        // Moving i on keeps the loop from reading the value as an option, so a value may itself
        // begin with a dash. A joined argument is cut at its first '=' only:
        // "--set=type=Knatterer" hands "type=Knatterer" to the handler.
        const auto value = joined ? argument.fromFirstOccurrenceOf ("=", false, false) : arguments[++i];

        if (const auto result = handler->second (value); result.failed())
            return result;
    }

    // Asked after the whole walk, so an unknown option or a bad value fails even beside --help.
    // What follows is skipped, since neither of the two needs a note or an output file.
    if (options.showHelp || options.listPresets)
        return juce::Result::ok();

    if (options.midiFile != juce::File() && options.note.has_value())
        return juce::Result::fail ("--midi and --note exclude each other: give one of them");

    // An empty juce::File stands for an option not given. Together with the check above this
    // leaves exactly one source, so later code may take a missing note to mean a MIDI file.
    if (options.midiFile == juce::File() && ! options.note.has_value())
        return juce::Result::fail ("nothing to play: use --midi FILE or --note NOTE (see --help)");

    // Both are optionals without a value until given, so even a velocity equal to the default is
    // noticed here.
    if (! options.note.has_value() && (options.velocity.has_value() || options.holdSeconds.has_value()))
        return juce::Result::fail ("--velocity and --hold go with --note");

    // Must come before readFormat, which would otherwise look for an extension on an empty file.
    if (options.outFile == juce::File())
        return juce::Result::fail ("no output file given: use --out FILE (see --help)");

    // Stands before the three kinds of run part, as each of them needs a format. A pattern such as
    // pups-%03d.wav carries its extension like any other name.
    if (const auto result = readFormat (options); result.failed())
        return result;

    // The options that make sense with --vary alone. --jobs and --no-state-files are not among
    // them, because they go with --all-presets too.
    const auto varies = options.seed.has_value() || options.around.isNotEmpty() || options.first.has_value() || options.count.has_value();

    if (options.allPresets)
    {
        if (options.variations > 0 || varies || options.presetName.isNotEmpty() || options.stateFile != juce::File())
            return juce::Result::fail ("--all-presets renders every factory preset: leave out --vary, --seed, --around, --first, --count, --preset and --state");

        // Parsed only to refuse a bad pattern early; the result is dropped. The field asked for is
        // the one for a name, where the --vary call further down leaves the kind at its default.
        FilePattern pattern;
        return FilePattern::parse (options.outFile.getFileName(), pattern, FilePattern::Field::name);
    }

    // Zero means that --vary was not given, as its handler takes nothing below 1.
    if (options.variations == 0)
    {
        if (varies)
            return juce::Result::fail ("--seed, --around, --first and --count go with --vary");

        // Zero jobs likewise means that --jobs was not given.
        if (options.jobs > 0 || options.noStateFiles)
            return juce::Result::fail ("--jobs and --no-state-files go with --vary or --all-presets");

        return juce::Result::ok();
    }

    // From here on variations is at least 1. This call may also fill presetName or stateFile from
    // --around.
    if (const auto result = readAround (options); result.failed())
        return result;

    FilePattern pattern;

    if (const auto result = FilePattern::parse (options.outFile.getFileName(), pattern); result.failed())
        return result;

    // Comes last because it needs the width of a pattern that has been parsed.
    return readShare (options, pattern);
}

namespace
{
    // One line per parameter: its ID, its German name, its range in plain values and in its
    // texts, and its default
    juce::String parametersHelp (const juce::AudioProcessor& processor)
    {
        juce::String parameters;

        for (auto* parameter : processor.getParameters())
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

            // A parameter without a range has no plain values to list. findParameter passes over
            // such parameters as well, so the list shows none that it could not find.
            if (ranged == nullptr)
                continue;

            const auto& range = ranged->getNormalisableRange();
            // Both helpers take a normalised value: 0 and 1 give the two ends of the range, in the
            // parameter's own units here and as its display text below.
            const auto plain = [&range] (float normalised) { return juce::String (range.convertFrom0to1 (normalised)); };
            const auto text = [ranged] (float normalised) { return ranged->getText (normalised, 0); };
            // Normalised as well, from 0 to 1, so it has to go through plain or text before it is
            // printed.
            const auto defaultValue = ranged->getDefaultValue();

            // Pads the ID to 10 columns and the name to 12. Longer ones are not cut but push the
            // rest of their line to the right.
            parameters << "                      " << ranged->getParameterID().paddedRight (' ', 10)
                       << ranged->getName (100).paddedRight (' ', 12);

            // A choice is a ranged parameter too, but its entries say more than its two ends. Its
            // plain values are their indices, so with four choices the numbers run from 0 to 3.
            if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (ranged))
                parameters << choice->choices.joinIntoString (", ") << " (or 0 to " << plain (1.0f)
                           << "); default " << text (defaultValue) << "\n";
            else
                parameters << plain (0.0f) << " to " << plain (1.0f) << " (" << text (0.0f) << " to " << text (1.0f)
                           << "); default " << plain (defaultValue) << " (" << text (defaultValue) << ")\n";
        }

        return parameters;
    }
} // namespace

// Limits such as maxHoldSeconds and maxJobs are the constants the handlers check, so the text
// follows them when they change. Other numbers, such as the default rate, block size and velocity
// or the range of --normalize, are written out here and must be changed by hand together with the
// code.
juce::String helpText (const juce::AudioProcessor& processor)
{
    const auto parameters = parametersHelp (processor);

    // Neighbouring literals merge before any + applies, and each + has a juce::String on one side;
    // two literals with a + between them would not compile. Two figures are converted on the way:
    // trimFadeSeconds becomes milliseconds, and maxHeldSamples is divided by 48000 and by 60 to
    // give minutes, so that 172800000 samples would read as 60.
    return "Usage: tuutomat-render (--midi FILE | --note NOTE) --out FILE [options]\n"
           "       tuutomat-render (--midi FILE | --note NOTE) --vary N --out PATTERN [options]\n"
           "       tuutomat-render (--midi FILE | --note NOTE) --all-presets --out PATTERN [options]\n"
           "       tuutomat-render --list-presets\n"
           "\n"
           "Renders a Standard MIDI File (type 0 or 1), or one note, through the Tuutomat instrument into a\n"
           "WAV, FLAC or Ogg Vorbis file, or into N variations of the sound. The same input always gives the\n"
           "same file.\n"
           "\n"
           "Options:\n"
           "  --midi FILE       the MIDI file to render (at most "
           + juce::String (maxMidiFileMegabytes) + " MB)\n"
           "  --note NOTE       render one note instead: a name as the editor's keyboard shows it, with\n"
           "                    sharps and C4 as middle C (C3, F#2, C-1 to G9), or a MIDI note number 0 to 127\n"
           "  --velocity V      the note's velocity, 1 to 127 (default 100)\n"
           "  --hold SECONDS    how long the note's key is held, 0 to "
           + juce::String (maxHoldSeconds) + " s (default: its \"length\" setting,\n"
           "                    so \"Einmalig\" plays its full length and an endless note sounds for 8 s)\n"
           "  --out FILE        the file to write (required), in the format its extension names: .wav\n"
           "                    (or none), .flac or .ogg. A new or a regular file, never one of the\n"
           "                    inputs; a link is followed to its file. Devices, FIFOs and folders are\n"
           "                    refused. Written completely or not at all.\n"
           "  --format F        wav, flac or ogg, whatever the extension\n"
           "  --quality Q       the Ogg Vorbis quality, 0 to 10 (default "
           + juce::String (defaultOggQuality) + ", about 160 kbit/s)\n"
           "  --rate HZ         sample rate (default 48000)\n"
           "  --block SAMPLES   processing block size (default 256)\n"
           "  --bits 16|24|32   sample format of WAV and FLAC, 32 is floating point and WAV only (default 24)\n"
           "  --tail SECONDS    time rendered after the last MIDI event (default: until the output has\n"
           "                    been silent for "
           + juce::String (silenceSeconds) + " s, at most " + juce::String (maxTailSeconds) + " s)\n"
           "  --max-seconds S   refuse to render more than S seconds of audio (default 3600)\n"
           "  --trim [DB]       end the file where the sound stays below DB dBFS (default "
           + juce::String (defaultTrimLevel) + "), with a\n"
           "                    fade of " + juce::String (juce::roundToInt (trimFadeSeconds * 1000.0)) + " ms after the last louder sample\n"
           "  --normalize peak=DB|lufs=LUFS\n"
           "                    bring the loudest sample to DB dBFS (-100 to 0), or the integrated loudness\n"
           "                    by EBU R128 to LUFS (-70 to 0), also after --trim. Both hold the render in\n"
           "                    memory: at most " + juce::String (juce::roundToInt ((double) maxHeldSamples / 48000.0 / 60.0)) + " minutes at 48 kHz\n"
           "  --preset NAME     start from a factory preset (see --list-presets), before --state and --set\n"
           "  --list-presets    list the factory presets' names, one a line\n"
           "  --state FILE      start from a state file saved by the Tuutomat app (\"Save current state...\")\n"
           "  --set ID=VALUE    set a parameter, by its ID or its German name (Druck, Laenge or Länge), after\n"
           "                    --state; repeatable. VALUE is a plain value in the parameter's own units\n"
           "                    (beyond the range, in the unit its texts show, so pressure=50 is 50 %; a value\n"
           "                    beyond that is clamped, with a warning) or one of its own value texts, a decimal comma\n"
           "                    read as a point, e.g. type=Knatterer, mode=Einmalig, \"gain=-6 dB\",\n"
           "                    pressure=0.8, \"pressure=80 %\", \"release=0,5 s\".\n"
           "                    IDs, German names and values:\n"
           + parameters
           + "  --vary N          render N variations (1 to " + juce::String (maxVariations) + "); --out is then a pattern whose\n"
             "                    file name has one number field (%d, or %03d for 001), as in pups-%03d.wav,\n"
             "                    numbered from 1. Beside each sound file goes the state file that made it\n"
             "                    (pups-007.tuutomat), which the app's \"Load a saved state...\" and --state\n"
             "                    bring back exactly. Every setting but \"gain\" and those given with --set is\n"
             "                    drawn at random from:\n"
           + tuut::variationRangesText()
           + "  --around SOUND    with --vary: variations near a sound, a factory preset's name or a state\n"
             "                    file, in place of --preset and --state. Every setting but \"gain\" and those\n"
             "                    given with --set moves at random by up to --spread of its range either way\n"
             "  --spread X        how far --around moves each setting, 0 to 1 of its range (default "
           + juce::String (defaultSpread) + ")\n"
           + "  --seed S          the variations' seed, 0 to 18446744073709551615 (default 1). Variation k\n"
             "                    of seed S is the same file on every run and every machine, whatever N is\n"
             "  --first K         with --vary N: start at variation K (default 1)\n"
             "  --count C         with --vary N: render C variations from --first on (default: up to N).\n"
             "                    They are the same files as in one run of all N, so machines can share a\n"
             "                    batch; a padded field (%06d) must hold N's digits\n"
             "  --all-presets     render every factory preset, after it --set, into the file the pattern\n"
             "                    names with the preset's name in ASCII for %s (pups-%s.wav gives\n"
             "                    pups-nasser-lappen.wav); no state files\n"
             "  --jobs J          render the variations on J threads, 1 to " + juce::String (maxJobs) + " (default: one per\n"
             "                    core); the files are the same whatever J is\n"
             "  --no-state-files  write no state files beside the variations\n"
             "  --force           overwrite the output files if they exist (they keep their permissions)\n"
             "  --quiet           show no progress (on stderr: seconds rendered, of how many, and the time left\n"
             "                    when a file takes longer than a second; files done of the total, the\n"
             "                    percentage and the time left with --vary and --all-presets)\n"
             "  --help            show this help\n"
             "\n"
             "Examples:\n"
             "  tuutomat-render --midi song.mid --out song.wav --set type=Knatterer --set \"gain=-6 dB\"\n"
             "  tuutomat-render --note C3 --preset Quietscher --out quietscher.ogg --quality 6\n"
             "  tuutomat-render --note C3 --vary 100 --seed 7 --out pups-%03d.wav\n"
             "  tuutomat-render --note C3 --vary 20 --around Tuba --spread 0.1 --out tuba-%02d.wav\n";
}
} // namespace render
