/*
 * Decides whether a text may go to the XML parser, without building anything from it. isPlainXml()
 * cuts the text at its first zero byte, checks all of it as UTF-8 and then runs a Scanner over it.
 * The Scanner moves one position forward and counts open elements in depth. Its read methods start
 * at the first character of their construct and leave position just behind it on success. The
 * first false ends the walk, and position then has no further use.
 */
#include <processor/PlainXml.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace
{
    // Every well-formed sequence of the Unicode standard (its table 3-7): the second byte's range
    // depends on the lead byte, which rules out overlong forms, surrogates and code points above
    // U+10FFFF; the bytes after it are continuation bytes.
    bool isWellFormedUtf8 (std::string_view text)
    {
        // The step is made inside the loop, by whole sequences, so i stands on a lead byte at
        // every pass.
        for (std::size_t i = 0; i < text.size();)
        {
            const auto lead = static_cast<unsigned char> (text[i]);

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            std::size_t extra = 0;
            unsigned char low = 0x80, high = 0xbf;

            // 0xed must be tested before the range that contains it, or surrogates such as ED A0
            // 80 would pass. Stray continuation bytes, 0xc0, 0xc1 and 0xf5 upwards match no case
            // and are refused.
            if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
            else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
            else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
            else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
            else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
            else                                    return false;

            // The sequence needs extra + 1 bytes. E2 82 at the very end leaves 2 where extra is 2,
            // so it is refused before the loop could read past the text.
            if (text.size() - i <= extra)
                return false;

            for (std::size_t k = 1; k <= extra; ++k)
            {
                const auto byte = static_cast<unsigned char> (text[i + k]);

                if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                    return false;
            }

            i += extra + 1;
        }

        return true;
    }

    // Explicit ranges do not depend on the locale and are defined for negative char values, unlike
    // the <cctype> functions.
    bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit (char c)       { return c >= '0' && c <= '9'; }
    bool isSpace (char c)       { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Bytes of multi-byte characters count as name characters: the parser itself decides
    // whether they are letters, and refuses the document where they are not.
    bool isNameStart (char c) { return isAsciiLetter (c) || c == '_' || c == ':' || static_cast<unsigned char> (c) >= 0x80; }
    bool isNameChar (char c)  { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

    // Returns -1 for anything but a hexadecimal digit, which readReference() takes as a refusal.
    int hexValue (char c)
    {
        if (isDigit (c))            return c - '0';
        if (c >= 'a' && c <= 'f')   return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')   return c - 'A' + 10;
        return -1;
    }

    // Walks the text once, accepting a strict subset of XML in which every '<', '&' and quote
    // has one meaning, so that the parser can see no structure the walk has not seen.
    class Scanner
    {
    public:
        explicit Scanner (std::string_view textToScan) : text (textToScan) {}

        bool isPlain()
        {
            skipSpace();

            // The declaration is accepted only here. A later "<?" and a "<!DOCTYPE" end up in
            // readName(), which refuses '?' and '!' as the start of a name.
            if (startsWith ("<?xml") && ! skipPast ("?>"))
                return false;

            while (position < text.size())
            {
                if (text[position] == '<')
                {
                    if (! readMarkup())
                        return false;
                }
                else if (text[position] == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                {
                    ++position;
                }
            }

            return true;
        }

    private:
        bool readMarkup()
        {
            // Comments and CDATA sections are skipped as a whole, because a '<' or '&' inside them
            // is mere text.
            if (startsWith ("<!--"))
                return skipPast ("-->");

            // Character data belongs inside an element, so a section outside the root is refused.
            if (startsWith ("<![CDATA["))
                return depth > 0 && skipPast ("]]>");

            // Only the number of open elements is tracked, not their names. A closing tag with
            // none open takes depth to -1 and is refused.
            if (startsWith ("</"))
                return --depth >= 0 && skipPast (">");

            ++position;
            return readName() && readRestOfTag();
        }

        bool readRestOfTag()
        {
            for (;;)
            {
                // An attribute needs white space before it, so a="1"b="2" is refused, while the
                // tag's end may follow directly.
                const auto spaced = skipSpace();

                if (startsWith ("/>"))
                {
                    // An empty element opens and closes at once, so depth stays as it is.
                    position += 2;
                    return true;
                }

                if (startsWith (">"))
                {
                    ++position;
                    // With the limit at 16, a sixteenth open element passes and a seventeenth is
                    // refused.
                    return ++depth <= tuut::kMaxXmlDepth;
                }

                if (! spaced || ! readAttribute())
                    return false;
            }
        }

        bool readAttribute()
        {
            if (! readName())
                return false;

            skipSpace();

            if (! startsWith ("="))
                return false;

            ++position;
            skipSpace();

            if (! startsWith ("\"") && ! startsWith ("'"))
                return false;

            // The opening quote is remembered, because only the same kind ends the value: "it's"
            // in double quotes is one value.
            const auto quote = text[position++];

            while (position < text.size() && text[position] != quote)
            {
                if (text[position] == '<')
                    return false;

                if (text[position] == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                {
                    ++position;
                }
            }

            // Fails if the text ran out before the closing quote.
            return skipPast (std::string_view (&quote, 1));
        }

        bool readName()
        {
            if (position >= text.size() || ! isNameStart (text[position]))
                return false;

            while (position < text.size() && isNameChar (text[position]))
                ++position;

            return true;
        }

        // One of the five predefined entities, or a character reference to a character other
        // than U+0000 (which would end the parsed text) or a surrogate half.
        bool readReference()
        {
            const auto end = text.find (';', position);

            // The longest forms worth reading, &#x10FFFF; and &#1114111;, have their ';' nine
            // characters after the '&', so the limit of ten loses none.
            if (end == std::string_view::npos || end - position > 10)
                return false;

            const auto name = text.substr (position + 1, end - position - 1);
            position = end + 1;

            if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
                return true;

            if (name.size() < 2 || name[0] != '#')
                return false;

            // Only a small x marks hexadecimal. A capital X is taken as a decimal digit below and
            // refused.
            const auto hex = name[1] == 'x';
            const auto digits = name.substr (hex ? 2 : 1);

            // The digit limits keep the sum within 32 bits: six hexadecimal digits reach 0xffffff
            // at most, seven decimal ones 9999999. Leading zeros count towards them.
            if (digits.empty() || digits.size() > (hex ? 6u : 7u))
                return false;

            std::uint32_t code = 0;

            for (const auto c : digits)
            {
                const auto digit = hex ? hexValue (c) : (isDigit (c) ? c - '0' : -1);

                if (digit < 0)
                    return false;

                // For "#x41" the code goes from 4 to 4 * 16 + 1 = 65.
                code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (digit);
            }

            return code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        }

        bool startsWith (std::string_view prefix) const
        {
            // substr() shortens the piece at the end of the text, so a prefix that no longer fits
            // simply compares unequal. It needs position to be at most the text's size, which
            // every step here keeps.
            return text.substr (position, prefix.size()) == prefix;
        }

        bool skipPast (std::string_view terminator)
        {
            const auto found = text.find (terminator, position);

            if (found == std::string_view::npos)
                return false;

            position = found + terminator.size();
            return true;
        }

        bool skipSpace()
        {
            const auto start = position;

            while (position < text.size() && isSpace (text[position]))
                ++position;

            return position > start;
        }

        std::string_view text;
        std::size_t position = 0;
        int depth = 0;
    };
}

bool tuut::isPlainXml (const char* text, std::size_t size)
{
    if (text == nullptr)
        return false;

    // The search stops at size, so the text needs no terminating zero.
    const std::string_view upToZero (text, strnlen (text, size));
    // The order matters: the Scanner accepts any byte from 0x80 up in names and relies on the
    // UTF-8 check before it.
    return ! upToZero.empty() && isWellFormedUtf8 (upToZero) && Scanner (upToZero).isPlain();
}
