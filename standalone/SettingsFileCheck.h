#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tuut
{
    // The framework's standalone shell reads its settings file with parsers that crash, hang or
    // abort on some files (deep nesting, entities, a saved state whose size is negative), and
    // would overwrite a file it cannot read at the next save. So before the shell opens it, a
    // settings file it cannot use is moved aside under a name that says so, and the app starts
    // with its default settings; stderr tells where the file went. Nothing is deleted. Returns
    // whether the shell may open the file: false when it cannot be used and cannot be moved
    // either (its folder read-only or another user's), and the app then runs without a settings
    // file, which stays as it was.
    bool setAsideUnusableSettingsFile (const juce::PropertiesFile::Options& options);
}
