/*
 * Turns the state's XML into a binary block and back, and vets blocks and their base-64 text form.
 * A block holds four bytes of magic, four of text length, both little-endian, then the XML and a
 * closing zero byte. Decoding checks the size, magic and stored length first, then the text, and
 * only then runs the parser and compares the root tag. decodeLoadableState further requires that
 * the state still fits the size limit when it is saved again.
 */
#include <processor/PlainXml.h>
#include <processor/StateBlock.h>

#include <engine/ParameterTable.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read little-endian

    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    // The framework's base-64 alphabet: '+' to 'z', which its decoder reads through a table
    bool isBase64Character (char c) { return c == '.' || c == '+' || isDigit (c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    void removeText (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeText (*child);
    }

    // The size prefix of the text form is digits alone, and names no block beyond the limit
    bool hasUsableSizePrefix (const char* text, const char* dot, const char* end)
    {
        constexpr std::size_t maxDigits = 9; // well below what the framework's int holds

        // The digit tests must precede stoul, which throws when it finds no digits or a number too
        // large for its type.
        return dot != text && dot != end && (std::size_t) (dot - text) <= maxDigits && std::all_of (text, dot, isDigit)
            && std::stoul (std::string (text, dot)) <= tuut::kMaxStateBlockSize;
    }
}

void tuut::encodeStateBlock (const juce::XmlElement& state, juce::MemoryBlock& block)
{
    {
        // The inner scope ends the stream before the size is read below: the stream grows the
        // block ahead of need and trims it to the written bytes when destroyed.
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) stateMagic);
        // Holds the place of the length, which is known only once the XML is written.
        out.writeInt (0);
        state.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // Nine bytes are not text, the eight of the header and the closing zero: 100 bytes of XML make
    // a block of 109 and store 100.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    block.copyFrom (&textLength, 4, sizeof (textLength));
}

std::unique_ptr<juce::XmlElement> tuut::decodeStateBlock (const void* data, std::size_t size)
{
    // More than eight bytes means that both header words can be read and at least one byte of text
    // follows.
    if (data == nullptr || size <= 8 || size > kMaxStateBlockSize
        || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // The stored length is only an upper bound. The text ends at the first zero byte, at that
    // length or at the block's end, whichever comes first: a block of 109 bytes that claims 5000
    // is searched for 101 at most.
    const auto textSize = strnlen (text, juce::jmin (static_cast<std::size_t> (storedLength), size - 8));

    if (! isPlainXml (text, textSize))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textSize)));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateFormat::rootTag))
        return {};

    return xml;
}

bool tuut::readStateFile (const juce::File& file, juce::MemoryBlock& block)
{
    block.reset();
    juce::FileInputStream stream (file);

    // Reading one byte past the limit lets decodeStateBlock refuse an oversized file by its size,
    // instead of seeing a cut-off block of permitted length.
    if (stream.openedOk())
        stream.readIntoMemoryBlock (block, (ssize_t) kMaxStateBlockSize + 1);

    return stream.getStatus().wasOk();
}

juce::MemoryBlock tuut::decodeStateText (const char* text, std::size_t size)
{
    if (text == nullptr)
        return {};

    const auto length = strnlen (text, size);
    const auto* end = text + length;
    const auto* dot = std::find (text, end, '.');

    // The prefix test comes first because it rules out a missing dot, for which dot + 1 would lie
    // beyond the end.
    if (! hasUsableSizePrefix (text, dot, end) || ! std::all_of (dot + 1, end, isBase64Character))
        return {};

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (juce::String (text, length)))
        return {};

    return block;
}

bool tuut::isUsableStateText (const char* text, std::size_t size)
{
    // A refused text gives an empty block, which decodeStateBlock then refuses for its size.
    const auto block = decodeStateText (text, size);
    return decodeStateBlock (block.getData(), block.getSize()) != nullptr;
}

std::unique_ptr<juce::XmlElement> tuut::decodeLoadableState (const void* data, std::size_t size)
{
    auto xml = decodeStateBlock (data, size);

    if (xml == nullptr)
        return nullptr;

    // Before measuring: the processor never saves such text
    removeText (*xml);
    juce::StringArray ids;

    for (const auto& parameter : kParameters)
        ids.add (parameter.id);

    return savesWithinTheLimit (*xml, ids) ? std::move (xml) : nullptr;
}

bool tuut::savesWithinTheLimit (const juce::XmlElement& state, const juce::StringArray& parameterIds)
{
    // A double's longest text as the value tree writes it, as in "-1.2345678901234567e-308"
    constexpr std::size_t longestNumber = 24;
    const auto valueText = (std::size_t) (juce::String (" ") + stateFormat::valueAttribute + "=\"\"").length() + longestNumber;
    const auto parameterChild = (std::size_t) (juce::String ("<") + stateFormat::parameterTag + " " + stateFormat::idAttribute + "=\"\"/>").length()
                              + valueText;

    juce::MemoryOutputStream text;
    state.writeTo (text, juce::XmlElement::TextFormat().singleLine());
    // The header, the XML and the closing zero, as encodeStateBlock lays them out.
    auto size = 8 + text.getDataSize() + 1;

    // Each parameter is charged for its longest possible value. A missing child costs a whole
    // element, a child without a value costs the attribute, and a short value costs the
    // difference: "0.5" has 3 of 24 characters and adds 21. A value already longer than that adds
    // nothing.
    for (const auto& id : parameterIds)
    {
        const auto* child = state.getChildByAttribute (stateFormat::idAttribute, id);

        if (child == nullptr)
            size += parameterChild + (std::size_t) id.getNumBytesAsUTF8();
        else if (! child->hasAttribute (stateFormat::valueAttribute))
            size += valueText;
        else
            size += longestNumber - std::min (longestNumber, (std::size_t) child->getStringAttribute (stateFormat::valueAttribute).getNumBytesAsUTF8());
    }

    return size <= kMaxStateBlockSize;
}
