#include "Workbench.h"

#include <gtest/gtest.h>

// The processor tests hold the table of crafted blocks; these are the cases it lacks, each also
// checked for a stable state afterwards: what a crafted block leaves behind saves, loads and
// saves again to the same bytes.
namespace
{
    juce::MemoryBlock blockWith (const std::string& children)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML ("<TUUTOMAT>" + children + "</TUUTOMAT>");
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    TEST (StateTable, CraftedValuesLoadAsNumbersAndLeaveAStableState)
    {
        struct Case
        {
            const char* children;
            const char* id;
            float expected;
        };

        // Text that is no number reads as 0, then the range applies.
        const Case cases[] {
            { R"(<PARAM id="length" value=""/>)", "length", 0.2f },
            { R"(<PARAM id="gain" value=""/>)", "gain", 0.0f },
            { R"(<PARAM id="type" value=""/>)", "type", 0.0f },
            { R"(<PARAM id="release" value=" "/>)", "release", 0.01f },
            { R"(<PARAM id="length" value="abc"/>)", "length", 0.2f },
            { R"(<PARAM id="gain" value="1e39"/>)", "gain", 6.0f },
            { R"(<PARAM id="cheeks" value="-1e39"/>)", "cheeks", -1.0f },
            { R"(<PARAM id="cabin" value="inf"/>)", "cabin", 1.0f },
            { R"(<PARAM id="mode" value="1e39"/>)", "mode", 1.0f },
            { R"(<PARAM id="wetness" value="nan"/><PARAM id="wobble" value="nan"/>)", "wetness", 0.2f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.children);
            TuutomatProcessor processor;
            const auto& range = processor.apvts.getParameter (c.id)->getNormalisableRange();
            reliability::setParameter (processor, c.id, c.expected == range.end ? range.start : range.end);

            const auto block = blockWith (c.children);
            processor.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.expected, 1.0e-6f);

            juce::MemoryBlock saved, again;
            processor.getStateInformation (saved);
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
            processor.getStateInformation (again);
            EXPECT_EQ (again, saved);
        }
    }

    // The framework's XML parser never returns from a processing instruction followed by text
    // inside an element; no saved state holds one, so such a block is ignored before parsing.
    TEST (StateTable, AProcessingInstructionInsideTheStateIsIgnored)
    {
        TuutomatProcessor processor;
        reliability::setParameter (processor, "gain", -12.0f);
        juce::MemoryBlock before, after;
        processor.getStateInformation (before);

        const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <TUUTOMAT><?x?>y<PARAM id="gain" value="3"/></TUUTOMAT>)";
        juce::MemoryBlock block ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        block.append (&length, 4);
        block.append (text.data(), text.size() + 1);

        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.getStateInformation (after);
        EXPECT_EQ (after, before);
    }
}
