// tuutomat-bank: writes the factory bank's files for the build, from the one table of presets.
//
//   tuutomat-bank STATE_FOLDER LV2_PRESETS_TTL LV2_PLUGIN_URI
//
// STATE_FOLDER receives "<name>.tuutomat" for every preset: the saved-state block, as the app's
// "Save current state..." writes it. LV2_PRESETS_TTL receives the programs ("Standard" and the
// bank) as presets in Turtle, to be added to the LV2 bundle's manifest; each carries the same
// block as the plug-in's own saved state, with every parameter's value, and the same values for
// the plug-in's control ports.

#include <processor/FactoryBank.h>
#include <processor/TuutomatProcessor.h>

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
// The saved state of a program: "Standard" carries every parameter at its default
juce::MemoryBlock stateOfProgram (int index)
{
    TuutomatProcessor processor;
    bank::applyProgram (index, processor);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A program's values as the plug-in's control ports take them: named by the parameters' IDs,
// in their own units. Hosts that show the ports (Ardour) show these once the preset is loaded.
juce::String portValuesOfProgram (int index)
{
    TuutomatProcessor processor;
    bank::applyProgram (index, processor);
    juce::StringArray ports;

    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        ports.add ("\t\tlv2:symbol \"" + ranged.getParameterID() + "\" ;\n\t\tpset:value "
                   + juce::String (ranged.convertFrom0to1 (ranged.getValue())) + " ;\n");
    }

    return "\tlv2:port [\n" + ports.joinIntoString ("\t] , [\n") + "\t] ;\n";
}

bool writeStateFiles (const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;

    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.tuutomat"))
        old.deleteFile();

    const auto& presets = bank::factoryPresets();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        const auto block = stateOfProgram ((int) i + 1);

        if (! folder.getChildFile (juce::String (juce::CharPointer_UTF8 (preset.name)) + ".tuutomat")
                    .replaceWithData (block.getData(), block.getSize()))
            return false;
    }

    return true;
}

// The state is stored under the key the JUCE LV2 wrapper reads, encoded as it encodes it
juce::String lv2Presets (const juce::String& pluginUri)
{
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
           "\n<" << pluginUri << ":StateString>\n"
           "\ta rdf:Property ;\n"
           "\trdfs:label \"Saved state\" ;\n"
           "\trdfs:range xsd:string .\n";

    const auto names = bank::programNames();
    const auto slug = [] (int i)
    {
        return i == 0 ? juce::String ("standard") : bank::presetSlug (bank::factoryPresets()[(size_t) i - 1]);
    };

    for (int i = 0; i < names.size(); ++i)
        ttl << "\n<" << pluginUri << ":factory-" << slug (i) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label \"" << names[i] << "\" ;\n"
            << portValuesOfProgram (i)
            << "\tstate:state [\n"
            << "\t\t<" << pluginUri << ":StateString> \"" << stateOfProgram (i).toBase64Encoding() << "\"\n"
            << "\t] .\n";

    return ttl;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state starts a timer, which needs the message manager
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc != 4)
    {
        std::fputs ("usage: tuutomat-bank STATE_FOLDER LV2_PRESETS_TTL LV2_PLUGIN_URI\n", stderr);
        return 1;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto ttlFile = cwd.getChildFile (argv[2]);

    if (! writeStateFiles (cwd.getChildFile (argv[1])) || ! ttlFile.replaceWithText (lv2Presets (argv[3])))
    {
        std::fputs ("tuutomat-bank: cannot write the factory bank's files\n", stderr);
        return 1;
    }

    return 0;
}
