// The LV2 plug-in's entry point. The framework's LV2 wrapper decodes a restored state's text
// itself, with a decoder that allocates whatever size the text names, before the processor sees
// the block. Its own entry point is renamed at build time (cmake/Formats.cmake); this one hands
// hosts the wrapper's descriptor with a state interface in front of the wrapper's, whose restore
// lets the wrapper read a state text only if it is usable. Any other text reads as absent, which
// leaves the state as it was, as every unusable block does.

#include <processor/StateBlock.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <mutex>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
    const LV2_Descriptor& wrapper() { return *juceLv2Descriptor (0); }

    // What an instance's host calls the state's key and the atom type of its text
    struct StateUrids
    {
        LV2_URID key = 0, text = 0;
    };

    // Instances are made, restored and ended on the hosts' non-audio threads, in any order.
    std::mutex instancesLock;
    std::map<LV2_Handle, StateUrids> instances;

    const LV2_URID_Map* uridMap (const LV2_Feature* const* features)
    {
        for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
                return static_cast<const LV2_URID_Map*> ((*feature)->data);

        return nullptr;
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
    {
        auto* instance = wrapper().instantiate (&wrapper(), rate, bundle, features);

        if (const auto* map = uridMap (features); instance != nullptr && map != nullptr)
        {
            const std::lock_guard lock (instancesLock);
            instances[instance] = { map->map (map->handle, JucePlugin_LV2URI ":StateString"),
                                    map->map (map->handle, LV2_ATOM__String) };
        }

        return instance;
    }

    void cleanup (LV2_Handle instance)
    {
        {
            const std::lock_guard lock (instancesLock);
            instances.erase (instance);
        }

        wrapper().cleanup (instance);
    }

    // The host's retrieve function, seen through the check
    struct GuardedRetrieve
    {
        LV2_State_Retrieve_Function retrieve;
        LV2_State_Handle handle;
        StateUrids urids;
    };

    const void* retrieveUsable (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& host = *static_cast<const GuardedRetrieve*> (handle);
        const auto* value = host.retrieve (host.handle, key, size, type, flags);

        if (value != nullptr && key == host.urids.key && *type == host.urids.text
            && ! tuut::isUsableStateText (static_cast<const char*> (value), *size))
            return nullptr;

        return value;
    }

    const LV2_State_Interface& wrapperState()
    {
        return *static_cast<const LV2_State_Interface*> (wrapper().extension_data (LV2_STATE__interface));
    }

    LV2_State_Status restore (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t flags, const LV2_Feature* const* features)
    {
        GuardedRetrieve guarded { retrieve, handle, {} };

        {
            const std::lock_guard lock (instancesLock);

            if (const auto found = instances.find (instance); found != instances.end())
                guarded.urids = found->second;
            else
                return LV2_STATE_ERR_NO_FEATURE;
        }

        return wrapperState().restore (instance, retrieveUsable, &guarded, flags, features);
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface state { wrapperState().save, restore };

        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : wrapper().extension_data (uri);
    }
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { wrapper().URI,     instantiate,        wrapper().connect_port,
                                             wrapper().activate, wrapper().run,     wrapper().deactivate,
                                             cleanup,            extensionData };
    return &descriptor;
}
