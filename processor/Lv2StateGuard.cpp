// The LV2 plug-in's entry points, in front of the framework wrapper's (renamed at build time,
// cmake/Formats.cmake). An instance hosts see is the wrapper's with three things added:
//  - a state interface whose restore lets the wrapper read a state text only if it is usable:
//    the wrapper's decoder allocates whatever size the text names. Any other text reads as
//    absent, which leaves the state as it was, as every unusable block does;
//  - the parameters' control ports (Lv2ParameterPorts), which the bundle's Turtle lists after
//    the wrapper's ports;
//  - the options feature and a bounded block length made optional: the wrapper refuses a host
//    that gives no maximum block length, which the processor does not need.
// The interface's instance reaches the wrapper's through instance access, as the wrapper's own.

#include <processor/Lv2ParameterPorts.h>
#include <processor/StateBlock.h>
#include <processor/TuutomatProcessor.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor (uint32_t index);

namespace
{
    const LV2_Descriptor& wrapper() { return *juceLv2Descriptor (0); }
    const LV2UI_Descriptor& wrapperUi() { return *juceLv2UiDescriptor (0); }

    // The block length the processor is prepared for where the host names none. Larger blocks
    // still play; the wrapper then enlarges its buffer once, on the audio thread.
    constexpr int32_t kUnboundedBlockLength = 8192;

    // The wrapper's ports: the audio outputs, the event input and output, latency, free-wheeling
    // and enabled
    constexpr uint32_t kWrapperPortsBesideAudio = 5;

    struct Instance
    {
        LV2_Handle wrapped;
        juce::AudioProcessor& processor;
        LV2_URID stateKey, stateText;
        Lv2ParameterPorts ports;
    };

    const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return *feature;

        return nullptr;
    }

    // Some features carry no data: whether one is given is findFeature's to say
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        const auto* feature = findFeature (features, uri);
        return feature != nullptr ? feature->data : nullptr;
    }

    // The host's features, with a maximum block length and its bound where the host gives none
    struct FeaturesWithBlockLength
    {
        FeaturesWithBlockLength (const LV2_Feature* const* host, const LV2_URID_Map& map)
        {
            const auto maxBlockLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
            const auto* hostOptions = static_cast<const LV2_Options_Option*> (featureData (host, LV2_OPTIONS__options));
            auto named = false;

            for (auto* option = hostOptions; option != nullptr && option->key != 0; ++option)
            {
                options.push_back (*option);
                named = named || option->key == maxBlockLength;
            }

            if (! named)
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockLength, sizeof (kUnboundedBlockLength),
                                     map.map (map.handle, LV2_ATOM__Int), &kUnboundedBlockLength });

            options.push_back ({});
            optionsFeature.data = options.data();

            for (auto* feature = host; feature != nullptr && *feature != nullptr; ++feature)
                if (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) != 0)
                    list.push_back (*feature);

            list.push_back (&optionsFeature);

            if (findFeature (host, LV2_BUF_SIZE__boundedBlockLength) == nullptr)
                list.push_back (&boundedFeature);

            list.push_back (nullptr);
        }

        std::vector<LV2_Options_Option> options;
        LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
        LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        std::vector<const LV2_Feature*> list;
    };

    LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
    {
        const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));

        if (map == nullptr)
            return nullptr;

        FeaturesWithBlockLength withBlockLength (features, *map);
        auto* wrapped = wrapper().instantiate (&wrapper(), rate, bundle, withBlockLength.list.data());
        auto* processor = TuutomatProcessor::takeNewestOnThisThread();

        if (wrapped == nullptr || processor == nullptr)
        {
            if (wrapped != nullptr)
                wrapper().cleanup (wrapped);

            return nullptr;
        }

        const auto firstPort = (uint32_t) (processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels())
                               + kWrapperPortsBesideAudio;
        return new Instance { wrapped,
                              *processor,
                              map->map (map->handle, JucePlugin_LV2URI ":StateString"),
                              map->map (map->handle, LV2_ATOM__String),
                              { *processor, firstPort } };
    }

    Instance& instanceOf (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

    void connectPort (LV2_Handle handle, uint32_t port, void* data)
    {
        auto& instance = instanceOf (handle);

        if (! instance.ports.connect (port, data))
            wrapper().connect_port (instance.wrapped, port, data);
    }

    void activate (LV2_Handle handle) { wrapper().activate (instanceOf (handle).wrapped); }
    void deactivate (LV2_Handle handle) { wrapper().deactivate (instanceOf (handle).wrapped); }

    void run (LV2_Handle handle, uint32_t samples)
    {
        auto& instance = instanceOf (handle);
        instance.ports.takeHostValues();
        wrapper().run (instance.wrapped, samples);
    }

    void cleanup (LV2_Handle handle)
    {
        std::unique_ptr<Instance> instance (&instanceOf (handle));
        wrapper().cleanup (instance->wrapped);
    }

    const LV2_State_Interface& wrapperState()
    {
        return *static_cast<const LV2_State_Interface*> (wrapper().extension_data (LV2_STATE__interface));
    }

    // The host's retrieve function, seen through the check
    struct GuardedRetrieve
    {
        LV2_State_Retrieve_Function retrieve;
        LV2_State_Handle handle;
        const Instance& instance;
    };

    const void* retrieveUsable (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& host = *static_cast<const GuardedRetrieve*> (handle);
        const auto* value = host.retrieve (host.handle, key, size, type, flags);

        if (value != nullptr && key == host.instance.stateKey && *type == host.instance.stateText
            && ! tuut::isUsableStateText (static_cast<const char*> (value), *size))
            return nullptr;

        return value;
    }

    LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle,
                           uint32_t flags, const LV2_Feature* const* features)
    {
        return wrapperState().save (instanceOf (handle).wrapped, store, storeHandle, flags, features);
    }

    LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle,
                              uint32_t flags, const LV2_Feature* const* features)
    {
        auto& instance = instanceOf (handle);
        GuardedRetrieve guarded { retrieve, retrieveHandle, instance };
        const auto status = wrapperState().restore (instance.wrapped, retrieveUsable, &guarded, flags, features);

        if (status == LV2_STATE_SUCCESS)
            instance.ports.stateRestored();

        return status;
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface state { save, restore };

        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : wrapper().extension_data (uri);
    }

    // The interface: the wrapper's, given the wrapper's instance, with the port mirror beside it.
    // Interfaces are made and ended on the host's interface thread.
    std::mutex mirrorsLock;
    std::map<LV2UI_Handle, std::unique_ptr<Lv2PortMirror>> mirrors;

    LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                const LV2_Feature* const* features)
    {
        auto* instance = static_cast<Instance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));

        if (instance == nullptr)
            return nullptr;

        LV2_Feature access { LV2_INSTANCE_ACCESS_URI, instance->wrapped };
        std::vector<const LV2_Feature*> list;

        for (auto* feature = features; *feature != nullptr; ++feature)
            list.push_back (std::strcmp ((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0 ? &access : *feature);

        list.push_back (nullptr);
        auto* ui = wrapperUi().instantiate (&wrapperUi(), pluginUri, bundle, write, controller, widget, list.data());

        if (ui != nullptr)
        {
            const std::lock_guard lock (mirrorsLock);
            mirrors[ui] = std::make_unique<Lv2PortMirror> (instance->processor, instance->ports, write, controller);
        }

        return ui;
    }

    void cleanupUi (LV2UI_Handle ui)
    {
        {
            const std::lock_guard lock (mirrorsLock);
            mirrors.erase (ui);
        }

        wrapperUi().cleanup (ui);
    }
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { wrapper().URI, instantiate, connectPort, activate,
                                             run,           deactivate,  cleanup,     extensionData };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2UI_Descriptor descriptor { wrapperUi().URI, instantiateUi, cleanupUi,
                                               wrapperUi().port_event, wrapperUi().extension_data };
    return &descriptor;
}
