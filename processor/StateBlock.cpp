/*
 * Unpacks a saved block into its root element, each check guarding the next step: size before the
 * header is read, length before the text, and plain XML before the parser.
 */
#include <processor/PlainXml.h>
#include <processor/StateBlock.h>

#include <cstring>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read little-endian
}

std::unique_ptr<juce::XmlElement> tuut::decodeStateBlock (const void* data, std::size_t size)
{
    if (data == nullptr || size <= 8 || size > kMaxStateBlockSize
        || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    // Read as signed, so that a length of 0x80000000 or more turns negative and is refused.
    const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // A stored length of 500 in a 108-byte block reads at most 100 bytes.
    const auto textSize = strnlen (text, juce::jmin (static_cast<std::size_t> (storedLength), size - 8));

    if (! isPlainXml (text, textSize))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textSize)));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TUUTOMAT"))
        return {};

    return xml;
}
