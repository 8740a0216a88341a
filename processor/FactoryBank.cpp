/*
 * Holds the factory sounds as one constant table and turns its rows into parameter settings,
 * program lists and file-name slugs. Preset::value is the bridge: it finds a parameter's plain
 * value by ID, and applyPreset and programValues normalise what it returns. Program numbers run
 * one ahead of the table's indices, since 0 stands for the defaults, so a lookup by program
 * subtracts 1.
 */
#include <processor/FactoryBank.h>

#include <engine/ParameterTable.h>

namespace bank
{
namespace
{
    // Values in the order of presetColumns. Choice values are indices: type 0 Trompete,
    // 1 Knatterer, 2 Schleicher, 3 Feuchter; mode 0 Halten, 1 Einmalig. Lengths of 8 s are "endlos".
    const std::vector<Preset> presets {
        // name                      type  mode  press  length flutter wet   tension cheeks  sag    release cabin  gain
        { "Quietscher",             {   0.0f,   1.0f,  0.90f,  0.30f,  0.05f,  0.00f,  1.00f, -1.00f,  0.30f, 0.050f,  0.10f,   0.0f } },
        { "Platzer",                {   3.0f,   1.0f,  1.00f,  0.25f,  0.80f,  1.00f,  0.50f,  0.00f,  0.20f, 0.030f,  0.15f,  -2.0f } },
        { "Pfeifer",                {   2.0f,   1.0f,  0.70f,  1.30f,  0.00f,  0.00f,  0.95f, -0.70f,  0.60f, 0.200f,  0.10f,  -2.0f } },
        { "Bahnhofsklo",            {   0.0f,   1.0f,  0.60f,  1.00f,  0.90f,  0.00f,  0.50f,  0.00f,  0.40f, 0.300f,  0.90f,   0.0f } },
        { "Blubberblase",           {   3.0f,   1.0f,  0.30f,  1.60f,  0.10f,  1.00f,  0.50f,  0.30f,  0.20f, 0.150f,  0.10f,   0.0f } },
        { "Tuba",                   {   0.0f,   0.0f,  0.70f,  2.50f,  0.10f,  0.00f,  0.15f,  0.80f,  0.30f, 0.250f,  0.15f,   0.0f } },
        { "Kellerknatterer",        {   1.0f,   1.0f,  0.85f,  2.50f,  0.95f,  0.80f,  0.10f,  0.90f,  0.40f, 0.200f,  0.10f,   0.0f } },
        { "Sirene",                 {   0.0f,   1.0f,  0.65f,  2.50f,  0.02f,  0.00f,  0.85f, -0.50f,  1.00f, 1.000f,  0.20f,   0.0f } },
        { "Nasser Lappen",          {   3.0f,   1.0f,  0.60f,  4.50f,  0.50f,  0.95f,  0.30f,  0.60f,  0.50f, 0.400f,  0.15f,   0.0f } },
        { "Donnerwetter",           {   1.0f,   1.0f,  1.00f,  3.50f,  0.70f,  1.00f,  0.05f,  1.00f,  0.60f, 0.500f,  0.30f,  -3.0f } },
        { "Heimlicher Schleicher",  {   2.0f,   1.0f,  0.25f,  8.00f,  0.20f,  0.00f,  0.40f,  0.00f,  0.30f, 0.800f,  0.05f,   0.0f } },
        { "Motorrad",               {   1.0f,   0.0f,  0.70f,  8.00f,  1.00f,  0.00f,  0.35f,  0.20f,  0.40f, 0.150f,  0.10f,   0.0f } },
    };
} // namespace

// Matches the ID against presetColumns, whose order the values share; reordering one without the
// other would silently give parameters each other's values.
float Preset::value (const juce::String& id) const
{
    for (size_t i = 0; i < presetColumns.size(); ++i)
        if (id == presetColumns[i])
            return values[i];

    // An ID outside the preset's columns falls back to the parameter table; one that the table
    // lacks too gives 0.
    const auto index = tuut::parameterIndex (id.toRawUTF8());
    return index < tuut::kParameters.size() ? tuut::kParameters[index].defaultValue : 0.0f;
}

const std::vector<Preset>& factoryPresets()
{
    return presets;
}

// The pointer leads into the static table, so callers neither own nor free it. If two names
// matched, the earlier row would win.
const Preset* findPreset (const juce::String& name)
{
    for (const auto& preset : presets)
        if (name.equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (preset.name))))
            return &preset;

    return nullptr;
}

void applyPreset (const Preset& preset, juce::AudioProcessor& processor)
{
    // Presets hold plain values while the host is told normalised ones, hence convertTo0to1.
    // Ranged parameters outside presetColumns are set as well, to their defaults, so nothing of
    // the previous sound lingers in them.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (preset.value (ranged->getParameterID())));
}

juce::StringArray programNames()
{
    juce::StringArray names { "Standard" };

    for (const auto& preset : presets)
        names.add (juce::String (juce::CharPointer_UTF8 (preset.name)));

    return names;
}

void applyDefaults (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

// With 12 presets, 1 applies the first row, Quietscher, and 12 the last, Motorrad; 13 or -1
// matches neither branch.
void applyProgram (int index, juce::AudioProcessor& processor)
{
    if (index == 0)
        applyDefaults (processor);
    else if (index > 0 && index <= (int) presets.size())
        applyPreset (presets[(size_t) index - 1], processor);
}

std::vector<float> programValues (int index, const juce::AudioProcessor& processor)
{
    std::vector<float> values;
    const auto& parameters = processor.getParameters();

    // One entry per parameter, in getParameters order, so entry i belongs to parameter i.
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameters[i]);

        // An index past the bank gives defaults here, whereas applyProgram leaves the processor as
        // it was.
        if (index == 0 || ranged == nullptr || index > (int) presets.size())
            values.push_back (parameters[i]->getDefaultValue());
        else
            values.push_back (ranged->convertTo0to1 (presets[(size_t) index - 1].value (ranged->getParameterID())));
    }

    return values;
}

juce::String presetSlug (const Preset& preset)
{
    juce::String slug;

    // Lower-casing first means that only the small umlauts need a case. Any other character that
    // is not an ASCII letter or digit becomes its own hyphen, so two spaces give two.
    for (const auto c : juce::String (juce::CharPointer_UTF8 (preset.name)).toLowerCase())
    {
        if (c == 0xe4 || c == 0xf6 || c == 0xfc) // ä ö ü
            slug << juce::String::charToString (c == 0xe4 ? 'a' : c == 0xf6 ? 'o' : 'u') << "e";
        else if (c == 0xdf) // ß
            slug << "ss";
        else
            slug << juce::String::charToString (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c) ? c : '-');
    }

    return slug;
}

} // namespace bank
