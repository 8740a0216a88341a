#include <processor/PlainXml.h>
#include <processor/StateBlock.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read little-endian

    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    // The framework's base-64 alphabet: '+' to 'z', which its decoder reads through a table
    bool isBase64Character (char c) { return c == '.' || c == '+' || isDigit (c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}

std::unique_ptr<juce::XmlElement> tuut::decodeStateBlock (const void* data, std::size_t size)
{
    if (data == nullptr || size <= 8 || size > kMaxStateBlockSize
        || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto textSize = strnlen (text, juce::jmin (static_cast<std::size_t> (storedLength), size - 8));

    if (! isPlainXml (text, textSize))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textSize)));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TUUTOMAT"))
        return {};

    return xml;
}

bool tuut::readStateFile (const juce::File& file, juce::MemoryBlock& block)
{
    block.reset();
    juce::FileInputStream stream (file);

    if (stream.openedOk())
        stream.readIntoMemoryBlock (block, (ssize_t) kMaxStateBlockSize + 1);

    return stream.getStatus().wasOk();
}

bool tuut::isUsableStateText (const char* text, std::size_t size)
{
    if (text == nullptr)
        return false;

    const auto length = strnlen (text, size);
    const auto* end = text + length;
    const auto* dot = std::find (text, end, '.');
    constexpr std::size_t maxDigits = 9; // well below what the framework's int holds

    if (dot == text || dot == end || (std::size_t) (dot - text) > maxDigits || ! std::all_of (text, dot, isDigit)
        || std::stoul (std::string (text, dot)) > kMaxStateBlockSize || ! std::all_of (dot + 1, end, isBase64Character))
        return false;

    juce::MemoryBlock block;
    return block.fromBase64Encoding (juce::String (text, length)) && decodeStateBlock (block.getData(), block.getSize()) != nullptr;
}

bool tuut::savesWithinTheLimit (const juce::XmlElement& state, const juce::StringArray& parameterIds)
{
    // A double's longest text as the value tree writes it, as in "-1.2345678901234567e-308"
    constexpr std::size_t longestNumber = 24;
    const std::size_t valueAttribute = std::strlen (" value=\"\"") + longestNumber;
    const std::size_t parameterChild = std::strlen ("<PARAM id=\"\"/>") + valueAttribute;

    juce::MemoryOutputStream text;
    state.writeTo (text, juce::XmlElement::TextFormat().singleLine());
    auto size = 8 + text.getDataSize() + 1;

    for (const auto& id : parameterIds)
    {
        const auto* child = state.getChildByAttribute ("id", id);

        if (child == nullptr)
            size += parameterChild + (std::size_t) id.getNumBytesAsUTF8();
        else if (! child->hasAttribute ("value"))
            size += valueAttribute;
        else
            size += longestNumber - std::min (longestNumber, (std::size_t) child->getStringAttribute ("value").getNumBytesAsUTF8());
    }

    return size <= kMaxStateBlockSize;
}
