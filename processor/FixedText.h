#pragma once

#include <juce_core/juce_core.h>

#include <iomanip>
#include <locale>
#include <sstream>

namespace tuut
{

// A number with a fixed count of decimals and a point as separator in every locale (juce::String's
// own double formatting follows the global C++ locale).
inline juce::String fixedText (float value, int decimals)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (decimals) << static_cast<double> (value);
    return stream.str();
}

} // namespace tuut
