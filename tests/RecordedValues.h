#pragma once

// The tests that compare the sound with values recorded in their sources also report what they
// got, one line "key values..." appended to the file TUUT_RECORD_TO names, when it is set:
// scripts/rewrite-hashes.sh writes those values into the sources when the sound changes on purpose.
#include <cstdio>
#include <cstdlib>
#include <string>

inline void reportRecorded (const std::string& line)
{
    if (const auto* const path = std::getenv ("TUUT_RECORD_TO"))
    {
        if (auto* const file = std::fopen (path, "a"))
        {
            std::fputs ((line + "\n").c_str(), file);
            std::fclose (file);
        }
    }
}
