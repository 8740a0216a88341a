#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Saved state blocks built byte by byte, and the crafted ones that no part of Tuutomat may take.
namespace stateblocks
{
    inline std::string stateText (const std::string& children, const std::string& tag = "TUUTOMAT")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + ">" + children + "</" + tag + ">";
    }

    inline std::string paramText (const std::string& id, const std::string& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    inline void writeLength (juce::MemoryBlock& block, juce::uint32 length)
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &littleEndian, 4);
    }

    // A block laid out as the processor writes one, around any bytes.
    inline juce::MemoryBlock blockWithText (const std::string& text)
    {
        juce::MemoryBlock block ("VC2!", 4);
        block.setSize (8);
        block.append (text.data(), text.size());
        block.append ("", 1);
        writeLength (block, (juce::uint32) text.size());
        return block;
    }

    // The largest block of a state that sets "gain" to -3 and holds a note of filler characters
    // which loads, and the one with one character more, which does not
    template <typename Loads>
    std::pair<juce::MemoryBlock, juce::MemoryBlock> blocksAtTheSizeLimit (Loads&& loads, char filler = 'x')
    {
        const auto blockOf = [filler] (std::size_t length)
        { return blockWithText (stateText (paramText ("gain", "-3") + "<NOTE text=\"" + std::string (length, filler) + "\"/>")); };

        std::size_t loading = 0, refused = 1 << 17;

        while (refused - loading > 1)
        {
            const auto middle = (loading + refused) / 2;
            (loads (blockOf (middle)) ? loading : refused) = middle;
        }

        return { blockOf (loading), blockOf (loading + 1) };
    }

    struct Named
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // Blocks that crashed, hung or fooled the framework's reading of a state (each is ignored as
    // unusable wherever it arrives), with states that set "gain" to -3 where they are read at all.
    inline std::vector<Named> hostile()
    {
        const auto gain = paramText ("gain", "-3");
        const auto declaration = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        std::string nested;

        for (int i = 0; i < 26300; ++i)
            nested += "<a>";

        return {
            { "26300 nested elements", blockWithText (stateText (gain + nested)) },
            { "self-referencing entity", blockWithText (declaration + R"(<!DOCTYPE TUUTOMAT [<!ENTITY a "x&a;">]>)"
                                                        + R"(<TUUTOMAT><PARAM id="gain" value="&a;"/></TUUTOMAT>)") },
            { "DOCTYPE", blockWithText (declaration + "<!DOCTYPE TUUTOMAT>" + stateText (gain).substr (declaration.size())) },
            { "processing instruction in an element", blockWithText (stateText ("<?x?>y" + gain)) },
            { "over 64 KiB", blockWithText (stateText (gain + "<NOTE text=\"" + std::string (65536, 'x') + "\"/>")) },
            { "overlong UTF-8 (C0 AF)", blockWithText (stateText (paramText ("gain", "-3\xc0\xaf"))) },
            { "UTF-8 surrogate (ED A0 80)", blockWithText (stateText (paramText ("gain", "-3\xed\xa0\x80"))) },
            { "UTF-8 beyond U+10FFFF (F4 90 80 80)", blockWithText (stateText (paramText ("gain", "-3\xf4\x90\x80\x80"))) },
            { "reference to a surrogate", blockWithText (stateText (paramText ("gain", "-3&#xD800;"))) },
        };
    }
}
