/*
 * Keeps each preset as one file in one folder, with the file's name, less its suffix, as the
 * preset's name. Listing and loading put a file through the same check, so a usable entry has
 * passed the test that load applies. Saving, looking up and renaming build a path from a name, and
 * isValidName has to pass before anything is done at that path.
 */
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>
#include <processor/UserPresets.h>

#include <algorithm>

namespace userpresets
{
namespace
{
    constexpr const char* suffix = ".tuutomat";
    constexpr int maxPresets = 500;
    constexpr int maxNameLength = 64;

    juce::File fileFor (const juce::String& name)
    {
        return folder().getChildFile (name + suffix);
    }

    // The preset's block, where it is a state the processor can load
    bool readUsableState (const juce::File& file, const TuutomatProcessor& processor, juce::MemoryBlock& block)
    {
        return file.existsAsFile() && tuut::readStateFile (file, block) && processor.canLoadState (block.getData(), block.getSize());
    }
} // namespace

juce::File folder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                        ? juce::File (dataHome)
                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Tuutomat/Presets");
}

std::vector<Entry> list (const TuutomatProcessor& processor)
{
    juce::MemoryBlock block;
    std::vector<Entry> entries;

    for (const auto& entry : juce::RangedDirectoryIterator (folder(), false, juce::String ("*") + suffix, juce::File::findFiles))
    {
        // The limit counts entries kept, not files seen. Sorting comes later, so the directory's
        // order decides which presets fall beyond it.
        if ((int) entries.size() >= maxPresets)
            break;

        const auto file = entry.getFile();
        const auto name = file.getFileNameWithoutExtension();

        if (isValidName (name))
            entries.push_back ({ name, file, readUsableState (file, processor, block) });
    }

    // Natural order takes runs of digits as numbers: "Bass 2" comes before "Bass 10".
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    return entries;
}

bool isValidName (const juce::String& name)
{
    // The leading dot rules out hidden files as well as "." and "..".
    if (name.isEmpty() || name != name.trim() || name.length() > maxNameLength || name.startsWithChar ('.'))
        return false;

    // With either separator the name could lead into another folder instead of naming a file in
    // this one.
    for (const auto c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;

    return true;
}

bool save (juce::AudioProcessor& processor, const juce::String& name)
{
    if (! isValidName (name) || ! folder().createDirectory())
        return false;

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return fileFor (name).replaceWithData (block.getData(), block.getSize());
}

bool exists (const juce::String& name)
{
    return isValidName (name) && fileFor (name).exists();
}

bool load (const Entry& entry, TuutomatProcessor& processor)
{
    juce::MemoryBlock block;

    // Reads the file afresh and ignores entry.usable: the file may have changed since it was
    // listed, and loadAsStep passes an entry whose flag is still false.
    if (! readUsableState (entry.file, processor, block))
        return false;

    processor.setStateInformation (block.getData(), (int) block.getSize());
    return true;
}

bool loadAsStep (const juce::File& file, TuutomatProcessor& processor)
{
    auto loaded = false;
    processor.history.perform ([&] { loaded = load ({ file.getFileNameWithoutExtension(), file }, processor); });
    return loaded;
}

bool rename (const Entry& entry, const juce::String& newName)
{
    const auto target = fileFor (newName);
    // moveFileTo would replace a file already there, so a taken name is refused, the preset's own
    // included.
    return isValidName (newName) && ! target.exists() && entry.file.moveFileTo (target);
}

bool remove (const Entry& entry)
{
    return entry.file.deleteFile();
}
} // namespace userpresets
