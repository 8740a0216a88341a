#pragma once

#include <cstddef>

namespace tuut
{
    // Deeper than any XML Tuutomat or its settings file writes (at most four levels), far below
    // what the framework's recursive parser survives.
    constexpr int kMaxXmlDepth = 16;

    // Whether the UTF-8 text (up to its first zero byte, at most size bytes) is XML that the
    // framework's parser can be given safely: well-formed UTF-8 throughout (no overlong forms,
    // surrogates or code points above U+10FFFF), no DOCTYPE and so no entities of its own, no
    // processing instruction beyond a leading XML declaration, only the five predefined entity
    // references and numeric ones naming a valid character, quoted attribute values, and no
    // element nested deeper than kMaxXmlDepth. Anything else is refused, even where it would be
    // well-formed XML: none of it appears in what the program writes.
    bool isPlainXml (const char* text, std::size_t size);
}
