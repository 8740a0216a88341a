/*
 * Checks what the processor saves as its state and what it accepts back. A saved block is the four
 * bytes "VC2!", a little-endian text length, XML text and a closing zero; the helpers at the top
 * take that layout apart, and the fixture wraps saving, loading and reading the parameters of one
 * processor. The tests go from the exact layout and round trips through odd but loadable texts to
 * blocks that must leave values and saved bytes untouched. Size limits and a seeded fuzzer follow,
 * the latter comparing the processor with a separate judgement of each block. The last test counts
 * which parameters report their values to a listener under two plug-in formats.
 */
#include <processor/PlainXml.h>
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>
#include <tests/FailOnJuceAssertion.h>
#include <tests/StateBlocks.h>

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
    void PrintTo (const MemoryBlock& block, std::ostream* stream);
    // GoogleTest finds this through argument-dependent lookup, which is why it has to live in the
    // namespace of MemoryBlock.
    void PrintTo (const MemoryBlock& block, std::ostream* stream)
    {
        *stream << block.getSize() << " bytes: ";

        for (size_t i = 0; i < block.getSize(); ++i)
        {
            // The unsigned cast keeps bytes from 0x80 up positive, so 0xe2 prints as \xe2 and not
            // as the eight digits of a negative int.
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
    using stateblocks::blockWithText;
    using stateblocks::paramText;
    using stateblocks::stateText;
    using stateblocks::writeLength;

    // The order matters: a fresh save writes its children in this order, and tests compare them
    // index by index. A new parameter needs an entry here and a change to the counts of 12 in the
    // tests.
    const std::array<const char*, 12> sortedIds { "cabin", "cheeks", "flutter", "gain", "length", "mode",
                                                  "pressure", "release", "sag", "tension", "type", "wetness" };

    using Values = std::map<juce::String, float>;

    // Legal values away from the defaults, two different sets.
    const Values firstValues { { "type", 2.0f }, { "mode", 1.0f }, { "pressure", 0.8f }, { "length", 1.5f },
                               { "flutter", 0.7f }, { "wetness", 0.9f }, { "tension", 0.25f }, { "cheeks", -0.5f },
                               { "sag", 0.1f }, { "release", 0.5f }, { "cabin", 0.6f }, { "gain", -6.0f } };

    // Every entry differs from its counterpart in firstValues, so a parameter that a load skipped
    // shows up after switching from one set to the other.
    const Values secondValues { { "type", 3.0f }, { "mode", 0.0f }, { "pressure", 0.1f }, { "length", 5.0f },
                                { "flutter", 0.05f }, { "wetness", 0.45f }, { "tension", 0.95f }, { "cheeks", 0.75f },
                                { "sag", 0.85f }, { "release", 1.2f }, { "cabin", 0.05f }, { "gain", -18.0f } };

    // Elements nested inside the state's root, each level one deeper.
    std::string nestedText (int levels)
    {
        // Two levels give <a><a></a></a>. The root around them is a level of its own, so
        // kMaxXmlDepth - 1 levels reach the limit and kMaxXmlDepth levels pass it.
        std::string opening, closing;

        for (int i = 0; i < levels; ++i)
        {
            opening += "<a>";
            closing += "</a>";
        }

        return opening + closing;
    }

    // Reads the four bytes after the magic, so the block must hold at least 8 bytes.
    juce::uint32 readLength (const juce::MemoryBlock& block)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    }

    // Skips the 8 bytes of magic and length; the 9 taken from the size also covers the closing
    // zero. A block of 500 bytes holds 491 bytes of text, and one below 9 bytes must not be
    // passed.
    juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    // GoogleTest builds a new fixture for each test, so the processor starts from its defaults
    // every time.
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

        // Null if the saved text does not parse; savedIds() then returns an empty list.
        std::unique_ptr<juce::XmlElement> savedXml()
        {
            return juce::parseXML (textOf (save()));
        }

        // Collects the ids in document order, as the tests on the order of children need. A child
        // without an id adds an empty string.
        juce::StringArray savedIds()
        {
            juce::StringArray ids;

            if (const auto xml = savedXml())
                for (auto* child : xml->getChildIterator())
                    ids.add (child->getStringAttribute ("id"));

            return ids;
        }

        // The value in the parameter's own units, such as -3 for gain, not the 0 to 1 form that
        // hosts use.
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

        // Goes through the normalised value as a host would, so the parameter may snap what it is
        // given. Tests that need exact comparisons therefore read values() back instead of using
        // the map they passed in.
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

        // Stops the test here if the block is too short, since the lines below read the header and
        // the last byte.
        ASSERT_GT (block.getSize(), 9u);
        EXPECT_EQ (std::string (bytes, 4), "VC2!");
        EXPECT_EQ (readLength (block), block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);
        // strlen stops at the first zero, so equality means that the text holds none before the
        // closing one.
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
            // Fatal on failure because the two attributes are then read by index.
            ASSERT_EQ (child->getNumAttributes(), 2);
            EXPECT_EQ (child->getAttributeName (0), "id");
            EXPECT_EQ (child->getAttributeValue (0), sortedIds[(size_t) i]);
            EXPECT_EQ (child->getAttributeName (1), "value");
            // Compared exactly after narrowing to float: the written text must carry enough digits
            // to give back the very same value.
            EXPECT_EQ ((float) child->getDoubleAttribute ("value"),
                       parameter->convertFrom0to1 (parameter->getDefaultValue()));
        }
    }

    TEST_F (StateTest, RoundTripRestoresEveryValueAndRewritesTheSameBytes)
    {
        set (firstValues);
        const auto saved = values();
        const auto block = save();

        // Moves every parameter away from the saved values, so the load has to bring each of them
        // back by itself.
        set (secondValues);
        load (block);
        EXPECT_EQ (values(), saved);
        EXPECT_EQ (save(), block);

        // A second processor shows that the block is enough on its own and that nothing kept in
        // the first one helped.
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

        // The child that was loaded stays first, and the eleven it lacked follow in sorted order.
        juce::StringArray expectedIds { "gain" };

        for (const auto* id : sortedIds)
            if (juce::String (id) != "gain")
                expectedIds.add (id);

        EXPECT_EQ (savedIds(), expectedIds);

        // The added children carry the values kept, so the next save restores them all.
        const auto block = save();
        // This processor starts at the defaults, so firstValues can reach it only through the
        // children that were added on saving.
        TuutomatProcessor fresh;
        fresh.setStateInformation (block.getData(), (int) block.getSize());

        for (const auto* id : sortedIds)
            EXPECT_EQ (fresh.apvts.getRawParameterValue (id)->load(), expected[id]) << id;
    }

    TEST_F (StateTest, LoadedChildrenKeepTheirOrder)
    {
        std::string children;

        // Builds the children from last to first. The value 0 lies outside some ranges, such as
        // that of length, but the test looks at the order alone.
        for (auto it = sortedIds.rbegin(); it != sortedIds.rend(); ++it)
            children += paramText (*it, "0");

        load (blockWithText (stateText (children)));

        const auto ids = savedIds();
        ASSERT_EQ (ids.size(), 12);

        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (ids[i], sortedIds[(size_t) (11 - i)]);
    }

    // Traces three paths to a value. A number is snapped and clamped, so 1.234 for length gives
    // 1.23 and 20 for gain gives 6. Text that is no number counts as 0 before clamping, so "abc"
    // for length gives 0.2. A NaN takes another path and gives 3 for length. 1e39 is beyond the
    // range of a float and ends at the upper limit, and of two children with one id the later
    // decides.
    TEST_F (StateTest, LoadedValuesAreSnappedClampedAndMadeFiniteAndLeaveAStableState)
    {
        struct Case
        {
            const char* children;
            const char* id;
            float expected;
        };

        // Text that is no number reads as 0, then the range applies.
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
            { R"(<PARAM id="length" value="abc"/>)", "length", 0.2f },
            { R"(<PARAM id="length" value=""/>)", "length", 0.2f },
            { R"(<PARAM id="gain" value=""/>)", "gain", 0.0f },
            { R"(<PARAM id="type" value=""/>)", "type", 0.0f },
            { R"(<PARAM id="release" value=" "/>)", "release", 0.01f },
            { R"(<PARAM id="gain" value="-3"/><PARAM id="gain" value="-9"/>)", "gain", -9.0f },
            { R"(<PARAM id="gain" value="nan"/>)", "gain", 0.0f },
            { R"(<PARAM id="type" value="NaN"/>)", "type", 0.0f },
            { R"(<PARAM id="length" value="-nan"/>)", "length", 3.0f },
            { R"(<PARAM id="wetness" value="nan"/><PARAM id="wobble" value="nan"/>)", "wetness", 0.2f },
            { R"(<PARAM id="gain" value="nan"/><PARAM id="gain" value="-9"/>)", "gain", -9.0f },
            { R"(<PARAM id="gain" value="-9"/><PARAM id="gain" value="nan"/>)", "gain", 0.0f },
            { R"(<PARAM id="gain" value="inf"/>)", "gain", 6.0f },
            { R"(<PARAM id="gain" value="-inf"/>)", "gain", -24.0f },
            { R"(<PARAM id="cabin" value="inf"/>)", "cabin", 1.0f },
            { R"(<PARAM id="type" value="inf"/>)", "type", 3.0f },
            { R"(<PARAM id="gain" value="1e39"/>)", "gain", 6.0f },
            { R"(<PARAM id="length" value="1e39"/>)", "length", 8.0f },
            { R"(<PARAM id="mode" value="1e39"/>)", "mode", 1.0f },
            { R"(<PARAM id="release" value="-1e39"/>)", "release", 0.01f },
            { R"(<PARAM id="cheeks" value="-1e39"/>)", "cheeks", -1.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.children);
            TuutomatProcessor fresh;
            auto* parameter = fresh.apvts.getParameter (c.id);
            // Starts from a value other than the expected one, so a load that did nothing would
            // fail. For mode with 1 expected, firstValues also holds 1, so the start comes from
            // secondValues, which holds 0.
            const auto start = firstValues.at (c.id) != c.expected ? firstValues.at (c.id) : secondValues.at (c.id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (start));

            const auto block = blockWithText (stateText (c.children));
            fresh.setStateInformation (block.getData(), (int) block.getSize());
            // Allows a small difference because the value passes through the normalised range and
            // back.
            EXPECT_NEAR (fresh.apvts.getRawParameterValue (c.id)->load(), c.expected, 1.0e-6f);

            // What a non-finite text loaded is written back as a number, and what the block left
            // behind saves, loads and saves again to the same bytes.
            juce::MemoryBlock saved, again;
            fresh.getStateInformation (saved);
            const auto xml = juce::parseXML (textOf (saved));
            ASSERT_NE (xml, nullptr);
            const auto written = xml->getChildByAttribute ("id", c.id)->getStringAttribute ("value");
            EXPECT_FALSE (written.containsIgnoreCase ("nan") || written.containsIgnoreCase ("inf")) << written;
            fresh.setStateInformation (saved.getData(), (int) saved.getSize());
            fresh.getStateInformation (again);
            EXPECT_EQ (again, saved);
        }
    }

    // A host may set a choice between its steps; the parameter snaps it, and the state keeps the
    // choice it snapped to
    TEST_F (StateTest, AChoiceSetBetweenItsStepsComesBackAtTheNearestStep)
    {
        struct Case
        {
            const char* id;
            float normalised;
            float expected; // the choice's index
        };

        // The type has four choices, so a normalised value is multiplied by 3 and rounded: 0.876
        // gives 2.628 and index 3, 0.2 gives 0.6 and index 1, 0.45 gives 1.35 and index 1. The
        // mode has two, so 0.4 rounds to 0 and 0.6 to 1.
        const Case cases[] {
            { "type", 0.876f, 3.0f },
            { "type", 0.2f, 1.0f },
            { "type", 0.45f, 1.0f },
            { "mode", 0.4f, 0.0f },
            { "mode", 0.6f, 1.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
            auto* parameter = processor.apvts.getParameter (c.id);
            parameter->setValueNotifyingHost (c.normalised);
            const auto block = save();

            // Moves to the end of the range away from the expected choice, so the load has to
            // change the parameter.
            parameter->setValueNotifyingHost (c.expected == 0.0f ? 1.0f : 0.0f);
            load (block);
            EXPECT_EQ (value (c.id), c.expected);
            // The normalised value must sit exactly on the step as well: type 3 comes back as 1.0,
            // not as the 0.876 that was set.
            EXPECT_EQ (parameter->getValue(), parameter->convertTo0to1 (c.expected));
        }
    }

    TEST_F (StateTest, RootTagIsMatchedIgnoringCaseAndKeepsTheLoadedCase)
    {
        load (blockWithText (stateText (paramText ("gain", "-3"), "tuutomat")));
        EXPECT_EQ (value ("gain"), -3.0f);

        const auto text = textOf (save());
        EXPECT_TRUE (text.contains ("<tuutomat>") && text.endsWith ("</tuutomat>")) << text;

        // The next load replaces the root's spelling too, so the lower case does not stick.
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
        // An extra attribute on a known parameter's child survives although the program gives it
        // no meaning.
        EXPECT_EQ (xml->getChildByAttribute ("id", "sag")->getStringAttribute ("colour"), "brown");
        EXPECT_NEAR (value ("sag"), 0.3f, 1.0e-6f);
    }

    // Only "PARAM" children set parameters: another child with a parameter's "id", before or after
    // the parameter's own, stays as it was, in its place
    TEST_F (StateTest, OnlyParamChildrenSetParameters)
    {
        const auto typeBefore = value ("type");
        // The FOO child comes without a PARAM child for type, so type keeps its value. The BAR
        // child follows the real sag child, so a reader that ignored tag names would end at 0.9.
        load (blockWithText (stateText (R"(<FOO id="type" value="2"/><PARAM id="sag" value="0.3"/><BAR id="sag" value="0.9"/>)")));

        EXPECT_EQ (value ("type"), typeBefore);
        EXPECT_NEAR (value ("sag"), 0.3f, 1.0e-6f);

        const auto text = textOf (save());
        // The expected text stops after 0.3 because the digits that follow depend on how the float
        // is written.
        EXPECT_TRUE (text.contains (R"(<TUUTOMAT><FOO id="type" value="2"/><PARAM id="sag" value="0.3)")) << text;
        EXPECT_TRUE (text.contains (R"(<BAR id="sag" value="0.9"/>)")) << text;
        // As no PARAM child set type, the save adds one beside the FOO child that carries the same
        // id.
        EXPECT_TRUE (text.contains (R"(<PARAM id="type" value=")")) << text;
    }

    TEST_F (StateTest, StoredLengthBeyondTheDataUsesTheBytesPresent)
    {
        auto block = blockWithText (stateText (paramText ("gain", "-3")));
        // 100000 is far more than the block holds, so the text has to end with the data instead.
        writeLength (block, 100000);
        load (block);
        EXPECT_EQ (value ("gain"), -3.0f);

        // Without the closing zero, too.
        block.setSize (block.getSize() - 1);
        // Moves gain to -12 in between; without this step the -3 from the first load would satisfy
        // the last check.
        load (blockWithText (stateText (paramText ("gain", "-12"))));
        load (block);
        EXPECT_EQ (value ("gain"), -3.0f);
    }

    TEST_F (StateTest, UnusableBlocksChangeNothing)
    {
        const auto validText = stateText (paramText ("gain", "-3"));
        const auto valid = blockWithText (validText);

        // Works on a copy, so valid stays intact for the cases built from it later.
        auto withLength = [&] (juce::uint32 length)
        {
            auto block = valid;
            writeLength (block, length);
            return block;
        };

        // The three bytes appended form one complete character, but the stored length ends after
        // its first byte. The other two are still in the block, so a reader that went past the
        // length would find a valid character.
        auto leadByteBeforeTheCut = blockWithText (validText + "\xe2\x82\xac");
        writeLength (leadByteBeforeTheCut, (juce::uint32) validText.size() + 1);

        // Turns the magic into "VC3!" and leaves the rest of the block as it was.
        auto wrongMagic = valid;
        static_cast<char*> (wrongMagic.getData())[2] = '3';

        auto cases = stateblocks::hostile();
        const auto add = [&cases] (const char* name, juce::MemoryBlock block) { cases.push_back ({ name, std::move (block) }); };

        add ("empty", {});
        // Magic and length are there, but no text follows.
        add ("8 bytes", { valid.getData(), 8 });
        add ("wrong magic", wrongMagic);
        add ("length 0", withLength (0));
        // Read as a signed number this is -1, and 0x80000000 in the next case is the most negative
        // one.
        add ("length -1", withLength (0xffffffffu));
        add ("length most negative", withLength (0x80000000u));
        // The stored length still gives the size of the whole text, so the XML ends in the middle.
        add ("cut short", { valid.getData(), valid.getSize() / 2 });
        add ("no XML", blockWithText ("Tuutomat"));
        add ("malformed XML", blockWithText (stateText (R"(<PARAM id="gain" value="-3">)")));
        add ("other root", blockWithText (stateText (paramText ("gain", "-3"), "STATE")));
        // The root's name must match as a whole; beginning with the right one is not enough.
        add ("longer root", blockWithText (stateText (paramText ("gain", "-3"), "TUUTOMATS")));
        // The XML is well formed and carries a usable gain, so its size is what rules it out.
        add ("100 MB of valid XML", blockWithText (stateText (paramText ("gain", "-3") + "<NOTE text=\""
                                                              + std::string (100'000'000, 'x') + "\"/>")));
        add ("nested one level beyond the limit", blockWithText (stateText (paramText ("gain", "-3")
                                                                             + nestedText (tuut::kMaxXmlDepth))));
        add ("an instruction after the root", blockWithText (stateText (paramText ("gain", "-3")) + "<?x?>"));
        add ("an entity no DOCTYPE declares", blockWithText (stateText (paramText ("gain", "-3&a;"))));
        add ("reference to U+0000", blockWithText (stateText (paramText ("gain", "-3&#0;"))));
        add ("reference beyond U+10FFFF", blockWithText (stateText (paramText ("gain", "-3&#x110000;"))));
        add ("unquoted value", blockWithText (stateText ("<PARAM id=\"gain\" value=-3/>")));
        add ("markup in a value", blockWithText (stateText (paramText ("gain", "-3<a>"))));
        add ("lead byte before the end", blockWithText (validText + "\xe2"));
        add ("lead byte before the cut", leadByteBeforeTheCut);
        add ("four-byte lead at the end", blockWithText (validText + "\xf0\x9f"));
        // Cuts the text before the value's closing quote, so it ends in an open attribute with an
        // incomplete character.
        add ("lead byte ending an open value", blockWithText (validText.substr (0, validText.find ("\"/>")) + "\xe2"));
        add ("lead byte ending an open root", blockWithText ("<TUUTOMAT>\xf0"));
        // The byte 0xff occurs nowhere in UTF-8, neither as a lead nor as a continuation.
        add ("stray byte in a value", blockWithText (stateText (paramText ("gain", "-3\xff"))));
        add ("lone continuation byte", blockWithText (validText + " \x80"));
        add ("overlong lead", blockWithText (stateText (paramText ("gain\xfe", "-3"))));

        // Every other kind of ill-formed UTF-8 sequence.
        for (const auto* sequence : { "\xc1\xbf", "\xe0\x80\xaf", "\xe0\x9f\xbf", "\xf0\x80\x80\xaf",
                                      "\xf0\x8f\xbf\xbf", "\xed\xbf\xbf", "\xf5\x80\x80\x80", "\xe2\x82",
                                      "\xe2\x28\xac", "\xf0\x9f\x92" })
            add (sequence, blockWithText (stateText (paramText ("gain", std::string ("-3") + sequence))));

        // These values put gain at -6, while most cases carry -3, so a block that was applied
        // after all shows in the comparison.
        set (firstValues);
        const auto before = save();
        const auto valuesBefore = values();

        for (const auto& [name, block] : cases)
        {
            SCOPED_TRACE (name);
            // Puts the baseline back first, so a case that changes the state fails alone and does
            // not upset the ones after it.
            load (before);
            load (block);
            // The decoder itself must refuse the block, which also keeps a block from passing
            // merely because it holds the values already set.
            EXPECT_EQ (tuut::decodeStateBlock (block.getData(), block.getSize()), nullptr);
            EXPECT_EQ (save(), before);
            EXPECT_EQ (values(), valuesBefore);
        }

        processor.setStateInformation (nullptr, 0);
        EXPECT_EQ (save(), before);
    }

    // Hand-edited states hold what the program never writes; well-formed XML within the limits
    // loads as the framework reads it.
    TEST_F (StateTest, HandEditedStatesWithinTheLimitsLoad)
    {
        const auto gain = paramText ("gain", "-3");
        const auto note = [] (const std::string& text) { return "<NOTE text=\"" + text + "\"/>"; };
        // The number of characters that would bring the block exactly to the limit: the limit less
        // the 9 bytes of framing and less the text with an empty note. With a limit of 1000 and
        // 100 bytes of other text that would be 891.
        const auto fillingTheLimit = tuut::kMaxStateBlockSize - 9 - stateText (gain + note ("")).size();

        // Each text sets gain to -3. The comment and the CDATA section hold a PARAM with gain 5,
        // which would win if markup inside them were read, since it comes after the real one.
        const std::pair<const char*, std::string> cases[] {
            { "comments", stateText ("<!-- Druck -->" + gain + R"(<!-- <PARAM id="gain" value="5"/> -->)") },
            { "lines and indentation", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TUUTOMAT>\n\t" + gain
                                           + "\r\n  <PARAM\n id = 'sag'\tvalue='0.3' />\n</TUUTOMAT>\n" },
            { "no declaration", "<TUUTOMAT>" + gain + "</TUUTOMAT>" },
            { "references", stateText (gain + note ("F&#252;rze &amp; &lt;mehr&gt; &quot;&apos; &#x1F4A8;")) },
            { "text between the elements before a long element",
              stateText ("Notiz" + std::string ("<NOTE text=\"") + std::string (80, 'x') + "\" by=\"mir\"/>" + gain) },
            { "CDATA", stateText (gain + R"(<NOTE><![CDATA[<PARAM id="gain" value="5"/>]]></NOTE>)") },
            { "the first and last character of each UTF-8 length and around the surrogates",
              stateText (gain + note ("\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"
                                      "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf")) },
            { "nested to the limit", stateText (gain + nestedText (tuut::kMaxXmlDepth - 1)) },
            { "a block 1 KB below the largest size", stateText (gain + note (std::string (fillingTheLimit - 1024, 'x'))) },
        };

        for (const auto& [name, text] : cases)
        {
            SCOPED_TRACE (name);
            const auto block = blockWithText (text);
            // A new processor for each case, so the -3 cannot be left over from the case before.
            TuutomatProcessor fresh;
            fresh.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (fresh.apvts.getRawParameterValue ("gain")->load(), -3.0f);
            EXPECT_LE (block.getSize(), tuut::kMaxStateBlockSize);
        }
    }

    // A state loads only if what it saves loads again, whatever values its parameters take later:
    // around the largest block that loads, with text that grows when written (a reference for a
    // character) and text that does not.
    TEST (StateSizes, WhatLoadsSavesToABlockThatLoads)
    {
        // Recognises a loaded block by gain being -3 in a new processor, so each block passed in
        // must carry that value.
        const auto loads = [] (const juce::MemoryBlock& block)
        {
            TuutomatProcessor processor;
            processor.setStateInformation (block.getData(), (int) block.getSize());
            return processor.apvts.getRawParameterValue ("gain")->load() == -3.0f;
        };

        for (const char filler : { 'x', '\'', '>' })
        {
            SCOPED_TRACE (std::string (1, filler));
            // The helper gets the predicate to find the two blocks by, and the checks below
            // confirm that they lie on either side of the limit.
            const auto [largest, tooLarge] = stateblocks::blocksAtTheSizeLimit (loads, filler);
            EXPECT_TRUE (loads (largest));
            EXPECT_FALSE (loads (tooLarge));

            // The loop below leaves gain as loaded, because loads() needs it at -3 to recognise
            // the saved block.
            TuutomatProcessor processor;
            processor.setStateInformation (largest.getData(), (int) largest.getSize());

            // Every parameter at a value with a long number text
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (parameter == processor.apvts.getParameter ("gain") ? parameter->getValue() : 1.0e-7f);

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            EXPECT_LE (saved.getSize(), tuut::kMaxStateBlockSize);
            EXPECT_TRUE (loads (saved));

            if (filler == 'x')
            {
                // Plain filler is no longer when written, so nearly the whole size can be used.
                // The other fillers need room to grow, and this bound is not asked of them.
                EXPECT_GT (largest.getSize(), tuut::kMaxStateBlockSize - 1024);
            }
        }
    }

    // Whether a block can be taken at all, judged from its bytes alone.
    bool isUsable (const juce::MemoryBlock& block)
    {
        // The size is tested first, so memcmp has its four bytes and readLength below has its
        // eight.
        if (block.getSize() < 9 || std::memcmp (block.getData(), "VC2!", 4) != 0)
            return false;

        // The signed cast turns a length such as 0xffffffff into -1, which the next check refuses
        // together with 0.
        const auto length = (int) readLength (block);

        if (length <= 0)
            return false;

        // Only text the processor lets through reaches the framework's parser, which JUCE 8's
        // check of UTF-8 would let read past the end of a malformed last character
        const auto* text = static_cast<const char*> (block.getData()) + 8;
        // Takes the smallest of the stored length, the bytes after the header and the distance to
        // the first zero. A block of 50 bytes with a stored length of 100 gives at most 42. A
        // plain strlen could run off the end, as mutated blocks may lack the closing zero.
        const auto size = (int) strnlen (text, (std::size_t) juce::jmin (length, (int) block.getSize() - 8));

        if (! tuut::isPlainXml (text, (std::size_t) size))
            return false;

        const auto xml = juce::parseXML (juce::String::fromUTF8 (text, size));
        return xml != nullptr && xml->getTagName().equalsIgnoreCase ("TUUTOMAT");
    }

    // Produces blocks from pure noise to intact states, so that both refusal and loading are
    // exercised. The sequence depends on the order of the draws: adding or moving one changes
    // every block after it and the share of usable ones.
    class BlockFuzzer
    {
    public:
        juce::MemoryBlock next()
        {
            // Of ten kinds, 0 is raw bytes, 1 a state text with a random length field, 2 to 4 are
            // left as built, and 5 to 9 get one to four mutations.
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
        // Gives 0 to count - 1. The count must be above 0, since the remainder by zero is
        // undefined, hence the size checks in mutate().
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

            // About a third of the values are special texts. The rest lie between -30 and 30,
            // which goes beyond both ends of gain's range from -24 to 6.
            if (pick (3) == 0)
                return specials[pick ((int) std::size (specials))];

            return std::to_string (std::uniform_real_distribution<double> (-30.0, 30.0) (random));
        }

        std::string randomStateText()
        {
            std::string children;

            for (auto count = pick (16); count > 0; --count)
            {
                // 0 to 11 choose a real parameter, 12 an unknown id and 13 an empty one. The draws
                // are independent, so a text can name one parameter several times.
                const auto which = pick (14);
                const std::string id = which < 12 ? sortedIds[(size_t) which] : which == 12 ? "wobble" : "";

                if (pick (8) == 0)
                    children += "<PARAM id=\"" + id + "\"/>";
                else if (pick (8) == 0)
                    children += "<OTHER id=\"" + id + "\" value=\"" + randomValue() + "\"/>";
                else
                    children += paramText (id, randomValue());
            }

            // Three of the four names match when case is ignored; texts with the root STATE have
            // to be refused.
            static const char* const tags[] { "TUUTOMAT", "tuutomat", "TuutoMat", "STATE" };
            return stateText (children, tags[pick (4)]);
        }

        void mutate (juce::MemoryBlock& block)
        {
            // Zero can end the text early, the punctuation breaks or opens markup, and the bytes
            // from 0x80 up upset the UTF-8 sequences.
            static const char interesting[] { 0, '<', '>', '"', '/', '=', '&', '\x80', '\xbf', '\xc3', '\xe2',
                                              '\xed', '\xf0', '\xf4', '\xf8', '\xff' };
            // Taken anew for each mutation, because an earlier one may have shortened the block,
            // even to nothing.
            const auto size = (int) block.getSize();

            switch (pick (6))
            {
                case 0:  if (size > 0) block[pick (size)] ^= (char) (1 << pick (8)); break;
                case 1:  if (size > 0) block[pick (size)] = interesting[pick ((int) std::size (interesting))]; break;
                // Keeps between 0 and size bytes, so the block may also stay whole or become
                // empty.
                case 2:  block.setSize ((size_t) pick (size + 1)); break;
                case 3:  if (size > 0) block.removeSection ((size_t) pick (size), (size_t) (1 + pick (8))); break;
                // The position may equal the size, which appends the bytes and also works on an
                // empty block.
                case 4:  { const auto bytes = randomBytes (1 + pick (4)); block.insert (bytes.getData(), bytes.getSize(), (size_t) pick (size + 1)); break; }
                // Writes a length up to 2 off the right one: a block of 500 bytes gets 489 to 493.
                // Blocks below 8 bytes have no complete length field to write to.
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
            // Taken in every round, since a usable block changes the state that the next one
            // meets. Damage from an earlier load could thus surface in a later round.
            const auto before = save();
            load (block);
            expectAllFiniteAndInRange();

            // For an unusable block the saved bytes must be unchanged; for a usable one the check
            // of the ranges above is the only demand.
            if (isUsable (block))
                ++usable;
            else
                EXPECT_EQ (save(), before) << "block " << i;

            // Stops at the first bad block and prints its bytes, as later failures could merely
            // follow from it.
            if (testing::Test::HasFailure())
                FAIL() << "block " << i << ": " << testing::PrintToString (block);
        }

        // Both kinds must be well represented for the run to mean something.
        EXPECT_GT (usable, 500);
        // With only one bound, a generator that made nothing but usable blocks would leave the
        // refusals untested.
        EXPECT_LT (usable, 3500);
    }
}

namespace
{
    // Keeps the latest normalised value for each parameter index. A parameter that reports twice
    // still counts once, so the map's size is the number of parameters that reported.
    struct ReportedValues : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::map<int, float> values;
    };

    // The LV2 wrapper tells its host only the values of parameters that report a change. As an
    // LV2 plug-in every parameter reports its value when the wrapper prepares the processor and
    // after every state load; in other formats, whose hosts ask for the values, only changes are.
    TEST (StateAnnouncement, AnLv2PluginReportsEveryValueWhenPreparedAndAfterEachLoad)
    {
        const auto partial = blockWithText (stateText (paramText ("gain", "-3")));

        for (const auto format : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
        {
            const auto isLv2 = format == juce::AudioProcessor::wrapperType_LV2;
            SCOPED_TRACE (isLv2 ? "LV2" : "VST3");
            // The processor takes its format from this setting while it is constructed, so it has
            // to come first. It is put back right afterwards so that processors made later do not
            // inherit it.
            juce::AudioProcessor::setTypeOfNextNewPlugin (format);
            TuutomatProcessor processor;
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            ReportedValues reported;
            processor.addListener (&reported);

            processor.prepareToPlay (48000.0, 512);
            EXPECT_EQ (reported.values.size(), isLv2 ? 12u : 0u);

            // Forgets the reports from preparing, so the next count covers the load alone.
            reported.values.clear();
            processor.setStateInformation (partial.getData(), (int) partial.getSize());
            // The state names only gain, so that is the one change outside LV2, while under LV2
            // the eleven unchanged parameters report as well.
            EXPECT_EQ (reported.values.size(), isLv2 ? 12u : 1u);

            for (const auto& [index, value] : reported.values)
                EXPECT_EQ (value, processor.getParameters()[index]->getValue()) << index;

            // The listener is declared after the processor and is destroyed before it, so it must
            // be taken off the list while it still exists.
            processor.removeListener (&reported);
        }
    }
}
