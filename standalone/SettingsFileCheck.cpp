#include "SettingsFileCheck.h"

#include <processor/PlainXml.h>
#include <processor/StateBlock.h>

#include <algorithm>
#include <cstdio>

namespace
{
    // The app's own file is a few kilobytes: device names and one encoded state block.
    constexpr juce::int64 maxSettingsSize = 1 << 20;

    // The processor takes the state, which the framework decodes only after its text is checked
    bool isUsableState (const juce::String& text)
    {
        const auto block = tuut::decodeStateText (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return tuut::decodeLoadableState (block.getData(), block.getSize()) != nullptr;
    }

    bool isPlainXml (const juce::String& text)
    {
        return tuut::isPlainXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Why the shell cannot use the file, or nothing if it can.
    juce::String problemWith (const juce::File& file, const juce::PropertiesFile::Options& options)
    {
        juce::FileInputStream stream (file);
        juce::MemoryBlock bytes;

        if (stream.openedOk())
            stream.readIntoMemoryBlock (bytes, (ssize_t) maxSettingsSize + 1);

        if (stream.getStatus().failed())
            return "it cannot be read: " + stream.getStatus().getErrorMessage();

        if ((juce::int64) bytes.getSize() > maxSettingsSize)
            return "it is larger than 1 MB";

        // The shell also reads a binary form, which the app never writes: the text (after the
        // byte order mark an editor may add, which the shell skips) must begin with markup.
        const auto* text = static_cast<const char*> (bytes.getData());
        const auto* end = text + bytes.getSize();

        if (bytes.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
            text += 3;

        const auto* first = std::find_if_not (text, end, [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });

        if (first == end || *first != '<' || ! tuut::isPlainXml (text, (std::size_t) (end - text)))
            return "it is not plain XML";

        juce::PropertiesFile settings (file, options);

        if (! settings.isValidFile())
            return "it is not a settings file";

        // The shell parses the audio setup once more as XML, and decodes the state.
        if (const auto audioSetup = settings.getValue ("audioSetup"); audioSetup.isNotEmpty() && ! isPlainXml (audioSetup))
            return "its audio setup is not plain XML";

        if (const auto state = settings.getValue ("filterState"); state.isNotEmpty() && ! isUsableState (state))
            return "its saved state cannot be used";

        return {};
    }
}

bool tuut::setAsideUnusableSettingsFile (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();

    if (! file.exists())
        return true;

    const auto problem = problemWith (file, options);

    if (problem.isEmpty())
        return true;

    const auto aside = file.getSiblingFile (options.applicationName + ".unusable" + options.filenameSuffix)
                           .getNonexistentSibling();
    const auto quoted = [] (const juce::File& f) { return f.getFullPathName().quoted ('\''); };
    const auto movedAside = file.moveFileTo (aside);
    const auto message = "Tuutomat: the settings file " + quoted (file) + " cannot be used (" + problem + ")"
                         + (movedAside ? "; it is kept as " + quoted (aside) + ", and Tuutomat starts with its default settings"
                                       : ", nor moved to " + quoted (aside)
                                             + "; Tuutomat starts with its default settings and leaves the file as it is");
    std::fprintf (stderr, "%s\n", message.toRawUTF8());
    return movedAside;
}
