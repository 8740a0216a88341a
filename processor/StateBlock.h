#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The saved state's format, written and read here alone: the magic "VC2!", the length of the XML
// text (both little-endian 32-bit), the text in one line and a zero. The text's root is
// "TUUTOMAT", with one "PARAM" child per parameter that carries its "id" and plain "value".
namespace tuut
{
    namespace stateFormat
    {
        inline constexpr const char* rootTag = "TUUTOMAT";
        inline constexpr const char* parameterTag = "PARAM";
        inline constexpr const char* idAttribute = "id";
        inline constexpr const char* valueAttribute = "value";
    }

    // A saved state is a few hundred bytes of flat XML; a hand-edited one with notes or extra
    // children stays far below this, and the XML parser takes a block of this size at once. What
    // the processor saves stays within it too (see savesWithinTheLimit).
    constexpr std::size_t kMaxStateBlockSize = 64 * 1024;

    // The block of a state element, in place of what the block held
    void encodeStateBlock (const juce::XmlElement& state, juce::MemoryBlock& block);

    // The state element of a saved block, or nullptr if the block is unusable. The text is taken
    // as far as the length, the block and its first zero allow. Unusable are blocks larger than
    // kMaxStateBlockSize, without the magic or a positive length, with text that is not plain XML
    // (see isPlainXml) or that does not parse, and a root other than "TUUTOMAT" in any letter case.
    // Every state Tuutomat loads, in a host, the app or the renderer, comes through here.
    std::unique_ptr<juce::XmlElement> decodeStateBlock (const void* data, std::size_t size);

    // Whether a decoded state, once loaded, saves within kMaxStateBlockSize whatever values its
    // parameters take later, so that what loads saves to a block that loads: written as the
    // processor writes it, with each parameter's "value" at its longest number text and a child
    // added for each parameter the state lacks.
    bool savesWithinTheLimit (const juce::XmlElement& state, const juce::StringArray& parameterIds);

    // The state element of a block that the processor loads, or nullptr: decoded, without the
    // text between its elements (which means nothing in a state, and which the framework would
    // write unsafely in one line), and saving within the limit with every parameter of the table
    std::unique_ptr<juce::XmlElement> decodeLoadableState (const void* data, std::size_t size);

    // A state file's bytes, read once (as a FIFO or a process substitution can be) and no further
    // than one byte beyond the largest usable block, so that a huge file, or one without end as
    // /dev/zero, is refused without being read whole; false where the file cannot be read.
    bool readStateFile (const juce::File& file, juce::MemoryBlock& block);

    // Whether a block in the framework's text form (its size, a dot and the bytes in the
    // framework's own base-64 alphabet, as LV2 hosts and the app's settings keep a state) is
    // usable. The framework's decoder allocates whatever size the text names, negative or
    // huge, so every such text is checked here before the framework decodes it. The text ends
    // at its first zero or after size bytes.
    bool isUsableStateText (const char* text, std::size_t size);

    // The block of a text form whose size and base-64 are usable, or an empty block: decoded
    // only after the checks, and left for the caller to read as a state block
    juce::MemoryBlock decodeStateText (const char* text, std::size_t size);
}
