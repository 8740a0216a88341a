// The VST3 plug-in's entry point. The framework's VST3 wrapper reads a restored state's stream
// itself and splits its own private data off the end by the size the data gives, unchecked: a
// crafted size makes it read far outside the state, or allocate and loop as far as the private
// data's own numbers say, before the processor sees the block. Its entry point is renamed at
// build time (cmake/Formats.cmake); this one hands hosts the wrapper's factory behind one whose
// components take a state only in the form the wrapper writes, read once and bounded, and give
// the wrapper exactly the bytes that were checked. Any other state is refused and leaves the
// state as it was, as every unusable block does.

#include <processor/StateBlock.h>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
    using namespace Steinberg;

    // What the wrapper writes after the processor's block: eight zero bytes, its private data,
    // that data's size (little-endian) and this mark
    constexpr std::string_view privateDataMark = "JUCEPrivateData";
    constexpr std::size_t privateDataFrame = 8 + 8 + privateDataMark.size();

    // The longest stream a usable state makes: the largest block, with room for the wrapper's data
    constexpr std::size_t maxStreamSize = tuut::kMaxStateBlockSize + 1024;

    // The private data the wrapper writes: nothing, or a tree that holds its bypass switch
    bool isWrittenPrivateData (const void* data, std::size_t size)
    {
        if (size == 0)
            return true;

        for (const auto bypassed : { false, true })
        {
            juce::ValueTree tree (privateDataMark.data());
            tree.setProperty ("Bypass", bypassed, nullptr);
            juce::MemoryOutputStream written;
            tree.writeToStream (written);

            if (written.getDataSize() == size && std::memcmp (written.getData(), data, size) == 0)
                return true;
        }

        return false;
    }

    // Whether the wrapper splits the stream safely: a block without the mark at its end goes to
    // the processor whole; with the mark, the private data must lie within the stream and be
    // as the wrapper writes it
    bool isSafeForTheWrapper (const juce::MemoryBlock& stream)
    {
        const auto size = stream.getSize();
        const auto* bytes = static_cast<const char*> (stream.getData());

        if (size < privateDataMark.size() + 8 || std::string_view (bytes + size - privateDataMark.size(), privateDataMark.size()) != privateDataMark)
            return size > 0;

        const auto privateSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - privateDataMark.size() - 8);

        return size >= privateDataFrame && privateSize <= size - privateDataFrame
            && isWrittenPrivateData (bytes + size - privateDataMark.size() - 8 - privateSize, (std::size_t) privateSize);
    }

    // The host's stream from its start, or nothing where it holds more than a state can
    std::optional<juce::MemoryBlock> readBounded (IBStream& stream)
    {
        if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return {};

        juce::MemoryOutputStream bytes;
        char buffer[4096];

        for (;;)
        {
            int32 numRead = 0;
            const auto status = stream.read (buffer, (int32) sizeof (buffer), &numRead);

            if (numRead <= 0)
                break;

            bytes.write (buffer, juce::jmin ((std::size_t) numRead, sizeof (buffer)));

            if (bytes.getDataSize() > maxStreamSize)
                return {};

            if (status != kResultTrue)
                break;
        }

        return bytes.getMemoryBlock();
    }

    bool isInterface (const TUID asked, const TUID iid)
    {
        return FUnknownPrivate::iidEqual (asked, iid);
    }

    // A VST3 object's count of references, which begins with the one its maker holds
    template <typename Owner, typename Interface>
    class Counted : public Interface
    {
    public:
        uint32 PLUGIN_API addRef() override { return ++references; }

        uint32 PLUGIN_API release() override
        {
            const auto left = --references;

            if (left == 0)
                delete static_cast<Owner*> (this);

            return left;
        }

    private:
        std::atomic<uint32> references { 1 };
    };

    // The wrapper's component, whose state arrives checked. Its other interfaces are the
    // wrapper's own, which hosts ask this one for; they restore states through the component
    // the factory made.
    class GuardedComponent final : public Counted<GuardedComponent, Vst::IComponent>
    {
    public:
        explicit GuardedComponent (Vst::IComponent* component) : wrapped (component) {}
        ~GuardedComponent() { wrapped->release(); }

        tresult PLUGIN_API queryInterface (const TUID askedFor, void** object) override
        {
            if (isInterface (askedFor, Vst::IComponent::iid) || isInterface (askedFor, IPluginBase::iid) || isInterface (askedFor, FUnknown::iid))
            {
                addRef();
                *object = this;
                return kResultOk;
            }

            return wrapped->queryInterface (askedFor, object);
        }

        tresult PLUGIN_API setState (IBStream* state) override
        {
            if (state == nullptr)
                return kInvalidArgument;

            auto checked = readBounded (*state);

            if (! checked.has_value() || ! isSafeForTheWrapper (*checked))
                return kResultFalse;

            const IPtr<IBStream> stream (owned (new MemoryStream (checked->getData(), (TSize) checked->getSize())));
            return wrapped->setState (stream);
        }

        tresult PLUGIN_API initialize (FUnknown* context) override { return wrapped->initialize (context); }
        tresult PLUGIN_API terminate() override { return wrapped->terminate(); }
        tresult PLUGIN_API getControllerClassId (TUID classId) override { return wrapped->getControllerClassId (classId); }
        tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return wrapped->setIoMode (mode); }
        int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection direction) override { return wrapped->getBusCount (type, direction); }

        tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index, Vst::BusInfo& bus) override
        {
            return wrapped->getBusInfo (type, direction, index, bus);
        }

        tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override { return wrapped->getRoutingInfo (in, out); }

        tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool state) override
        {
            return wrapped->activateBus (type, direction, index, state);
        }

        tresult PLUGIN_API setActive (TBool state) override { return wrapped->setActive (state); }
        tresult PLUGIN_API getState (IBStream* state) override { return wrapped->getState (state); }

    private:
        Vst::IComponent* wrapped;
    };

    // The wrapper's factory, whose components are guarded
    class GuardedFactory final : public Counted<GuardedFactory, IPluginFactory3>
    {
    public:
        explicit GuardedFactory (IPluginFactory* factory) : wrapped (factory)
        {
            wrapped->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&wrapped3));

            for (int32 i = 0; i < wrapped->countClasses(); ++i)
                if (PClassInfo info; wrapped->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    std::memcpy (componentClass, info.cid, sizeof (TUID));
        }

        ~GuardedFactory()
        {
            if (wrapped3 != nullptr)
                wrapped3->release();

            wrapped->release();
        }

        tresult PLUGIN_API queryInterface (const TUID askedFor, void** object) override
        {
            if (isInterface (askedFor, FUnknown::iid) || isInterface (askedFor, IPluginFactory::iid)
                || (wrapped3 != nullptr && (isInterface (askedFor, IPluginFactory2::iid) || isInterface (askedFor, IPluginFactory3::iid))))
            {
                addRef();
                *object = this;
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return wrapped->getFactoryInfo (info); }
        int32 PLUGIN_API countClasses() override { return wrapped->countClasses(); }
        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return wrapped->getClassInfo (index, info); }
        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override { return wrapped3->getClassInfo2 (index, info); }
        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override { return wrapped3->getClassInfoUnicode (index, info); }
        tresult PLUGIN_API setHostContext (FUnknown* context) override { return wrapped3->setHostContext (context); }

        // A component is handed out behind its guard, asked for what the host asked
        tresult PLUGIN_API createInstance (FIDString classId, FIDString askedFor, void** object) override
        {
            if (classId == nullptr || askedFor == nullptr || object == nullptr || ! isInterface (classId, componentClass))
                return wrapped->createInstance (classId, askedFor, object);

            Vst::IComponent* component = nullptr;

            if (const auto result = wrapped->createInstance (classId, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
                result != kResultOk || component == nullptr)
            {
                *object = nullptr;
                return result;
            }

            auto* guarded = new GuardedComponent (component);
            const auto asked = guarded->queryInterface (askedFor, object);
            guarded->release();
            return asked;
        }

    private:
        IPluginFactory* wrapped;
        IPluginFactory3* wrapped3 = nullptr;
        TUID componentClass {};
    };
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return new GuardedFactory (juceGetPluginFactory());
}
