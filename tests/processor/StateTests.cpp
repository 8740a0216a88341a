#include <processor/TuutomatProcessor.h>
#include <tests/FailOnJuceAssertion.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace juce
{
    // A failing comparison shows the block's bytes, printable ones as they are.
    void PrintTo (const MemoryBlock& block, std::ostream* stream)
    {
        *stream << block.getSize() << " bytes: ";

        for (size_t i = 0; i < block.getSize(); ++i)
        {
            const auto byte = (uint8) block[i];

            if (byte >= 0x20 && byte < 0x7f)
                *stream << (char) byte;
            else
                *stream << "\\x" << String::toHexString ((int) byte).paddedLeft ('0', 2);
        }
    }
}

namespace
{
    const std::array<const char*, 12> sortedIds { "cabin", "cheeks", "flutter", "gain", "length", "mode",
                                                  "pressure", "release", "sag", "tension", "type", "wetness" };

    using Values = std::map<juce::String, float>;

    // Legal values away from the defaults, two different sets.
    const Values firstValues { { "type", 2.0f }, { "mode", 1.0f }, { "pressure", 0.8f }, { "length", 1.5f },
                               { "flutter", 0.7f }, { "wetness", 0.9f }, { "tension", 0.25f }, { "cheeks", -0.5f },
                               { "sag", 0.1f }, { "release", 0.5f }, { "cabin", 0.6f }, { "gain", -6.0f } };

    const Values secondValues { { "type", 3.0f }, { "mode", 0.0f }, { "pressure", 0.1f }, { "length", 5.0f },
                                { "flutter", 0.05f }, { "wetness", 0.45f }, { "tension", 0.95f }, { "cheeks", 0.75f },
                                { "sag", 0.85f }, { "release", 1.2f }, { "cabin", 0.05f }, { "gain", -18.0f } };

    std::string stateText (const std::string& children, const std::string& tag = "TUUTOMAT")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + ">" + children + "</" + tag + ">";
    }

    std::string paramText (const std::string& id, const std::string& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    void writeLength (juce::MemoryBlock& block, juce::uint32 length)
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (block.getData()) + 4, &littleEndian, 4);
    }

    juce::uint32 readLength (const juce::MemoryBlock& block)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    }

    // A block laid out as the processor writes one, around any bytes.
    juce::MemoryBlock blockWithText (const std::string& text)
    {
        juce::MemoryBlock block ("VC2!", 4);
        block.setSize (8);
        block.append (text.data(), text.size());
        block.append ("", 1);
        writeLength (block, (juce::uint32) text.size());
        return block;
    }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    class StateTest : public testing::Test
    {
    protected:
        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        void load (const juce::MemoryBlock& block)
        {
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        std::unique_ptr<juce::XmlElement> savedXml()
        {
            return juce::parseXML (textOf (save()));
        }

        juce::StringArray savedIds()
        {
            juce::StringArray ids;

            if (const auto xml = savedXml())
                for (auto* child : xml->getChildIterator())
                    ids.add (child->getStringAttribute ("id"));

            return ids;
        }

        float value (const juce::String& id) const
        {
            return processor.apvts.getRawParameterValue (id)->load();
        }

        // The values as the parameters hold them after snapping.
        Values values() const
        {
            Values result;

            for (const auto* id : sortedIds)
                result[id] = value (id);

            return result;
        }

        void set (const Values& newValues)
        {
            for (const auto& [id, plain] : newValues)
            {
                auto* parameter = processor.apvts.getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
            }
        }

        void expectAllFiniteAndInRange() const
        {
            for (const auto* id : sortedIds)
            {
                const auto& range = processor.apvts.getParameter (id)->getNormalisableRange();
                const auto v = value (id);
                EXPECT_TRUE (std::isfinite (v) && v >= range.start && v <= range.end) << id << " = " << v;
            }
        }

        TuutomatProcessor processor;
    };

    TEST_F (StateTest, FreshBlockHasTheLayoutAndTwelveSortedChildren)
    {
        const auto block = save();
        const auto* bytes = static_cast<const char*> (block.getData());

        ASSERT_GT (block.getSize(), 9u);
        EXPECT_EQ (std::string (bytes, 4), "VC2!");
        EXPECT_EQ (readLength (block), block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);
        EXPECT_EQ (std::strlen (bytes + 8), block.getSize() - 9);

        const auto text = textOf (block);
        EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TUUTOMAT><PARAM id=\"cabin\" value=\""))
            << text;

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "TUUTOMAT");
        EXPECT_EQ (xml->getNumAttributes(), 0);
        ASSERT_EQ (xml->getNumChildElements(), 12);

        for (int i = 0; i < 12; ++i)
        {
            const auto* child = xml->getChildElement (i);
            const auto* parameter = processor.apvts.getParameter (sortedIds[(size_t) i]);
            EXPECT_EQ (child->getTagName(), "PARAM");
            ASSERT_EQ (child->getNumAttributes(), 2);
            EXPECT_EQ (child->getAttributeName (0), "id");
            EXPECT_EQ (child->getAttributeValue (0), sortedIds[(size_t) i]);
            EXPECT_EQ (child->getAttributeName (1), "value");
            EXPECT_EQ ((float) child->getDoubleAttribute ("value"),
                       parameter->convertFrom0to1 (parameter->getDefaultValue()));
        }
    }

    TEST_F (StateTest, RoundTripRestoresEveryValueAndRewritesTheSameBytes)
    {
        set (firstValues);
        const auto saved = values();
        const auto block = save();

        set (secondValues);
        load (block);
        EXPECT_EQ (values(), saved);
        EXPECT_EQ (save(), block);

        TuutomatProcessor fresh;
        fresh.setStateInformation (block.getData(), (int) block.getSize());
        juce::MemoryBlock again;
        fresh.getStateInformation (again);
        EXPECT_EQ (again, block);
    }

    TEST_F (StateTest, PartialStateKeepsTheOtherParametersAtTheirCurrentValues)
    {
        set (firstValues);
        auto expected = values();
        load (blockWithText (stateText (paramText ("gain", "-3"))));

        expected["gain"] = -3.0f;
        EXPECT_EQ (values(), expected);

        juce::StringArray expectedIds { "gain" };

        for (const auto* id : sortedIds)
            if (juce::String (id) != "gain")
                expectedIds.add (id);

        EXPECT_EQ (savedIds(), expectedIds);

        // The added children carry the values kept, so the next save restores them all.
        const auto block = save();
        TuutomatProcessor fresh;
        fresh.setStateInformation (block.getData(), (int) block.getSize());

        for (const auto* id : sortedIds)
            EXPECT_EQ (fresh.apvts.getRawParameterValue (id)->load(), expected[id]) << id;
    }

    TEST_F (StateTest, LoadedChildrenKeepTheirOrder)
    {
        std::string children;

        for (auto it = sortedIds.rbegin(); it != sortedIds.rend(); ++it)
            children += paramText (*it, "0");

        load (blockWithText (stateText (children)));

        const auto ids = savedIds();
        ASSERT_EQ (ids.size(), 12);

        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (ids[i], sortedIds[(size_t) (11 - i)]);
    }

    TEST_F (StateTest, LoadedValuesAreSnappedClampedAndMadeFinite)
    {
        struct Case
        {
            const char* children;
            const char* id;
            float expected;
        };

        const Case cases[] {
            { R"(<PARAM id="gain" value="20"/>)", "gain", 6.0f },
            { R"(<PARAM id="gain" value="-100"/>)", "gain", -24.0f },
            { R"(<PARAM id="length" value="1.234"/>)", "length", 1.23f },
            { R"(<PARAM id="cheeks" value="-5"/>)", "cheeks", -1.0f },
            { R"(<PARAM id="type"/>)", "type", 0.0f },
            { R"(<PARAM id="type" value="7"/>)", "type", 3.0f },
            { R"(<PARAM id="type" value="0.6"/>)", "type", 1.0f },
            { R"(<PARAM id="mode" value="0.4"/>)", "mode", 0.0f },
            { R"(<PARAM id="pressure" value="abc"/>)", "pressure", 0.0f },
            { R"(<PARAM id="gain" value="-3"/><PARAM id="gain" value="-9"/>)", "gain", -9.0f },
            { R"(<PARAM id="gain" value="nan"/>)", "gain", 0.0f },
            { R"(<PARAM id="type" value="NaN"/>)", "type", 0.0f },
            { R"(<PARAM id="length" value="-nan"/>)", "length", 3.0f },
            { R"(<PARAM id="gain" value="nan"/><PARAM id="gain" value="-9"/>)", "gain", -9.0f },
            { R"(<PARAM id="gain" value="-9"/><PARAM id="gain" value="nan"/>)", "gain", 0.0f },
            { R"(<PARAM id="gain" value="inf"/>)", "gain", 6.0f },
            { R"(<PARAM id="gain" value="-inf"/>)", "gain", -24.0f },
            { R"(<PARAM id="length" value="1e39"/>)", "length", 8.0f },
            { R"(<PARAM id="release" value="-1e39"/>)", "release", 0.01f },
            { R"(<PARAM id="type" value="inf"/>)", "type", 3.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.children);
            TuutomatProcessor fresh;
            auto* parameter = fresh.apvts.getParameter (c.id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (firstValues.at (c.id)));

            const auto block = blockWithText (stateText (c.children));
            fresh.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_NEAR (fresh.apvts.getRawParameterValue (c.id)->load(), c.expected, 1.0e-6f);

            // What a non-finite text loaded is written back as a number.
            juce::MemoryBlock saved;
            fresh.getStateInformation (saved);
            EXPECT_FALSE (textOf (saved).containsIgnoreCase ("nan") || textOf (saved).containsIgnoreCase ("inf"))
                << textOf (saved);
        }
    }

    TEST_F (StateTest, RootTagIsMatchedIgnoringCaseAndKeepsTheLoadedCase)
    {
        load (blockWithText (stateText (paramText ("gain", "-3"), "tuutomat")));
        EXPECT_EQ (value ("gain"), -3.0f);

        const auto text = textOf (save());
        EXPECT_TRUE (text.contains ("<tuutomat>") && text.endsWith ("</tuutomat>")) << text;

        load (blockWithText (stateText (paramText ("gain", "-9"))));
        EXPECT_EQ (value ("gain"), -9.0f);
        EXPECT_TRUE (textOf (save()).contains ("<TUUTOMAT>"));
    }

    TEST_F (StateTest, UnknownChildrenAndAttributesSurviveLoadAndSave)
    {
        load (blockWithText (stateText (R"(<PARAM id="wobble" value="3"/><NOTE text="x"/>)"
                                        R"(<PARAM id="sag" value="0.3" colour="brown"/>)")));

        const auto xml = savedXml();
        ASSERT_NE (xml, nullptr);

        const auto* unknown = xml->getChildByAttribute ("id", "wobble");
        ASSERT_NE (unknown, nullptr);
        EXPECT_EQ (unknown->getStringAttribute ("value"), "3");
        EXPECT_NE (xml->getChildByName ("NOTE"), nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("id", "sag")->getStringAttribute ("colour"), "brown");
        EXPECT_NEAR (value ("sag"), 0.3f, 1.0e-6f);
    }

    TEST_F (StateTest, StoredLengthBeyondTheDataUsesTheBytesPresent)
    {
        auto block = blockWithText (stateText (paramText ("gain", "-3")));
        writeLength (block, 100000);
        load (block);
        EXPECT_EQ (value ("gain"), -3.0f);

        // Without the closing zero, too.
        block.setSize (block.getSize() - 1);
        load (blockWithText (stateText (paramText ("gain", "-12"))));
        load (block);
        EXPECT_EQ (value ("gain"), -3.0f);
    }

    TEST_F (StateTest, UnusableBlocksChangeNothing)
    {
        const auto validText = stateText (paramText ("gain", "-3"));
        const auto valid = blockWithText (validText);

        auto withLength = [&] (juce::uint32 length)
        {
            auto block = valid;
            writeLength (block, length);
            return block;
        };

        auto leadByteBeforeTheCut = blockWithText (validText + "\xe2\x82\xac");
        writeLength (leadByteBeforeTheCut, (juce::uint32) validText.size() + 1);

        auto wrongMagic = valid;
        static_cast<char*> (wrongMagic.getData())[2] = '3';

        const std::pair<const char*, juce::MemoryBlock> cases[] {
            { "empty", {} },
            { "8 bytes", { valid.getData(), 8 } },
            { "wrong magic", wrongMagic },
            { "length 0", withLength (0) },
            { "length -1", withLength (0xffffffffu) },
            { "length most negative", withLength (0x80000000u) },
            { "cut short", { valid.getData(), valid.getSize() / 2 } },
            { "no XML", blockWithText ("Tuutomat") },
            { "malformed XML", blockWithText (stateText (R"(<PARAM id="gain" value="-3">)")) },
            { "other root", blockWithText (stateText (paramText ("gain", "-3"), "STATE")) },
            { "longer root", blockWithText (stateText (paramText ("gain", "-3"), "TUUTOMATS")) },
            { "lead byte before the end", blockWithText (validText + "\xe2") },
            { "lead byte before the cut", leadByteBeforeTheCut },
            { "four-byte lead at the end", blockWithText (validText + "\xf0\x9f") },
            { "lead byte ending an open value", blockWithText (validText.substr (0, validText.find ("\"/>")) + "\xe2") },
            { "lead byte ending an open root", blockWithText ("<TUUTOMAT>\xf0") },
            { "stray byte in a value", blockWithText (stateText (paramText ("gain", "-3\xff"))) },
            { "lone continuation byte", blockWithText (validText + " \x80") },
            { "overlong lead", blockWithText (stateText (paramText ("gain\xfe", "-3"))) },
        };

        set (firstValues);
        const auto before = save();
        const auto valuesBefore = values();

        for (const auto& [name, block] : cases)
        {
            SCOPED_TRACE (name);
            load (before);
            load (block);
            EXPECT_EQ (save(), before);
            EXPECT_EQ (values(), valuesBefore);
        }

        processor.setStateInformation (nullptr, 0);
        EXPECT_EQ (save(), before);
    }

    // Whether a block can be taken at all, judged from its bytes alone.
    bool isUsable (const juce::MemoryBlock& block)
    {
        if (block.getSize() < 9 || std::memcmp (block.getData(), "VC2!", 4) != 0)
            return false;

        const auto length = (int) readLength (block);

        if (length <= 0)
            return false;

        const auto* text = static_cast<const char*> (block.getData()) + 8;
        const auto size = juce::jmin (length, (int) block.getSize() - 8);

        if (! juce::CharPointer_UTF8::isValidString (text, size))
            return false;

        const auto xml = juce::parseXML (juce::String::fromUTF8 (text, size));
        return xml != nullptr && xml->getTagName().equalsIgnoreCase ("TUUTOMAT");
    }

    class BlockFuzzer
    {
    public:
        juce::MemoryBlock next()
        {
            const auto kind = pick (10);

            if (kind == 0)
                return randomBytes (pick (40));

            auto block = blockWithText (randomStateText());

            if (kind == 1)
                writeLength (block, (juce::uint32) random());

            for (auto mutations = kind < 5 ? 0 : 1 + pick (4); mutations > 0; --mutations)
                mutate (block);

            return block;
        }

    private:
        int pick (int count) { return (int) (random() % (juce::uint32) count); }

        juce::MemoryBlock randomBytes (int size)
        {
            juce::MemoryBlock block ((size_t) size);

            for (int i = 0; i < size; ++i)
                block[i] = (char) random();

            return block;
        }

        std::string randomValue()
        {
            static const char* const specials[] { "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e-45", "abc", "",
                                                  " 2", "0x10", "1,5", "3.0e", "-0", "999999999999" };

            if (pick (3) == 0)
                return specials[pick ((int) std::size (specials))];

            return std::to_string (std::uniform_real_distribution<double> (-30.0, 30.0) (random));
        }

        std::string randomStateText()
        {
            std::string children;

            for (auto count = pick (16); count > 0; --count)
            {
                const auto which = pick (14);
                const std::string id = which < 12 ? sortedIds[(size_t) which] : which == 12 ? "wobble" : "";

                if (pick (8) == 0)
                    children += "<PARAM id=\"" + id + "\"/>";
                else if (pick (8) == 0)
                    children += "<OTHER id=\"" + id + "\" value=\"" + randomValue() + "\"/>";
                else
                    children += paramText (id, randomValue());
            }

            static const char* const tags[] { "TUUTOMAT", "tuutomat", "TuutoMat", "STATE" };
            return stateText (children, tags[pick (4)]);
        }

        void mutate (juce::MemoryBlock& block)
        {
            static const char interesting[] { 0, '<', '>', '"', '/', '=', '&', '\x80', '\xbf', '\xc3', '\xe2',
                                              '\xed', '\xf0', '\xf4', '\xf8', '\xff' };
            const auto size = (int) block.getSize();

            switch (pick (6))
            {
                case 0:  if (size > 0) block[pick (size)] ^= (char) (1 << pick (8)); break;
                case 1:  if (size > 0) block[pick (size)] = interesting[pick ((int) std::size (interesting))]; break;
                case 2:  block.setSize ((size_t) pick (size + 1)); break;
                case 3:  if (size > 0) block.removeSection ((size_t) pick (size), (size_t) (1 + pick (8))); break;
                case 4:  { const auto bytes = randomBytes (1 + pick (4)); block.insert (bytes.getData(), bytes.getSize(), (size_t) pick (size + 1)); break; }
                default: if (size >= 8) writeLength (block, (juce::uint32) (size - 9 + pick (5) - 2)); break;
            }
        }

        std::mt19937 random { 20240601u };
    };

    TEST_F (StateTest, RandomAndMutatedBlocksNeverBreakTheState)
    {
        // The XML parser asserts on the invalid element names that mutation makes, and reads on
        const ScopedInputAssertions invalidNames { "juce_XmlElement.cpp:72", "juce_XmlElement.cpp:103" };
        BlockFuzzer fuzzer;
        int usable = 0;

        for (int i = 0; i < 4000; ++i)
        {
            const auto block = fuzzer.next();
            const auto before = save();
            load (block);
            expectAllFiniteAndInRange();

            if (isUsable (block))
                ++usable;
            else
                EXPECT_EQ (save(), before) << "block " << i;

            if (testing::Test::HasFailure())
                FAIL() << "block " << i << ": " << testing::PrintToString (block);
        }

        // Both kinds must be well represented for the run to mean something.
        EXPECT_GT (usable, 500);
        EXPECT_LT (usable, 3500);
    }
}
