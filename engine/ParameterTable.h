#pragma once

#include <array>
#include <cstddef>

// Every fact about the instrument's twelve settings, in the one place that the engine's defaults,
// the processor's parameters, the editor's labels and help, the dice and the renderer read.
// Plain C++, so that the engine sees it without the framework.
namespace tuut
{
// How a value is written for the user
enum class ValueText
{
    choice,  // the choice's name
    percent, // "60 %"
    length,  // "200 ms", "3.0 s", "endlos"
    cheeks,  // "Knackig", "Normal", "Üppig"
    release, // "150 ms", "1.00 s"
    gain     // "-6.0 dB"
};

// How the dice and the renderer's variations draw a plain value from a uniform u in [0, 1):
// low + (high - low) × u^power, so a power above 1 leans towards low. A choice takes any of its
// indices whatever the range says. A parameter that is not drawn keeps its value.
struct DrawnRange
{
    bool drawn;
    double low, high, power;
};

inline constexpr std::size_t kMaxChoices = 4;

struct ParameterInfo
{
    const char* id;
    const char* name; // German, UTF-8, as the editor and hosts show it
    float start, end, step, skew; // float parameters only: a choice's range is its indices
    float defaultValue; // a plain value; for a choice, its index
    ValueText text;
    const char* help; // the editor's tooltip; for a choice, see choiceHelp
    std::array<const char*, kMaxChoices> choices;    // choice parameters only
    std::array<const char*, kMaxChoices> choiceHelp; // one tooltip per choice
    DrawnRange variation;

    constexpr bool isChoice() const { return text == ValueText::choice; }

    constexpr int numChoices() const
    {
        int count = 0;

        while (count < (int) kMaxChoices && choices[(std::size_t) count] != nullptr)
            ++count;

        return count;
    }
};

// In the order hosts list them, which is also the order of the saved state's elements. Short and
// middling lengths and releases, and little reverb, are what most drawn sounds want; no drawn
// note is endless.
inline constexpr std::array<ParameterInfo, 12> kParameters {{
    { "type", "Typ", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ValueText::choice, "",
      { "Trompete", "Knatterer", "Schleicher", "Feuchter" },
      { "Klar und tonal: der Klassiker zum Melodienspielen",
        "Knatternd und rau: Brrrrt!",
        "Leise, zischend, hinterhältig",
        "Mit Blasen und Spritzern" },
      { true, 0.0, 0.0, 1.0 } },
    { "mode", "Spiel", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ValueText::choice, "",
      { "Halten", "Einmalig" },
      { "Wie eine Orgel: klingt, solange die Taste gedrückt ist",
        "Wie ein Tuutkissen: einmal draufdrücken, der Rest kommt von allein" },
      { true, 0.0, 0.0, 1.0 } },
    { "pressure", "Druck", 0.0f, 1.0f, 0.001f, 1.0f, 0.6f, ValueText::percent,
      "Wie kräftig gepresst wird: Anblasen, Lautstärke und Helligkeit", {}, {}, { true, 0.3, 1.0, 1.0 } },
    // The skew puts 2 s at the middle of the knob's travel
    { "length", "Länge", 0.2f, 8.0f, 0.01f, 0.4727066f, 3.0f, ValueText::length,
      "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird", {}, {}, { true, 0.25, 4.0, 2.0 } },
    { "flutter", "Flattern", 0.0f, 1.0f, 0.001f, 1.0f, 0.4f, ValueText::percent,
      "Knattern und Unregelmäßigkeit des Schließmuskels", {}, {}, { true, 0.0, 1.0, 1.0 } },
    { "wetness", "Feuchte", 0.0f, 1.0f, 0.001f, 1.0f, 0.2f, ValueText::percent,
      "Blasen und Spritzer", {}, {}, { true, 0.0, 1.0, 1.5 } },
    { "tension", "Spannung", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, ValueText::percent,
      "Locker und weich bis straff und quietschig", {}, {}, { true, 0.05, 0.95, 1.0 } },
    { "cheeks", "Backen", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f, ValueText::cheeks,
      "Resonanzraum: von knackig bis üppig", {}, {}, { true, -1.0, 1.0, 1.0 } },
    { "sag", "Absacker", 0.0f, 1.0f, 0.001f, 1.0f, 0.4f, ValueText::percent,
      "Wie tief der Ton zum Schluss abfällt", {}, {}, { true, 0.0, 0.8, 1.0 } },
    // The skew puts 0.25 s at the middle of the knob's travel
    { "release", "Ausklang", 0.01f, 2.0f, 0.001f, 0.3276903f, 0.15f, ValueText::release,
      "Länge des Ausklangs beim Loslassen", {}, {}, { true, 0.03, 0.8, 2.0 } },
    { "cabin", "Kabine", 0.0f, 1.0f, 0.001f, 1.0f, 0.15f, ValueText::percent,
      "Hall einer gefliesten Toilettenkabine", {}, {}, { true, 0.0, 0.5, 2.0 } },
    { "gain", "Lautstärke", -24.0f, 6.0f, 0.1f, 1.0f, 0.0f, ValueText::gain,
      "Ausgangspegel", {}, {}, { false, 0.0, 0.0, 1.0 } },
}};

namespace detail
{
    constexpr bool sameText (const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
            ++a, ++b;

        return *a == *b;
    }
} // namespace detail

// The index of the parameter with that ID, or kParameters.size()
constexpr std::size_t parameterIndex (const char* id)
{
    std::size_t index = 0;

    while (index < kParameters.size() && ! detail::sameText (kParameters[index].id, id))
        ++index;

    return index;
}

// The parameter with that ID; an ID that is none does not compile where a constant is needed
constexpr const ParameterInfo& parameterInfo (const char* id)
{
    return kParameters[parameterIndex (id)];
}

// What each row must hold for the processor and the editor to build from it: a unique ID, a
// name, a default within the range (a choice's among its choices) and a tooltip for each choice
constexpr bool isComplete (const ParameterInfo& parameter)
{
    if (parameter.id == nullptr || parameter.name == nullptr || parameter.help == nullptr
        || parameterIndex (parameter.id) != (std::size_t) (&parameter - kParameters.data()))
        return false;

    if (! parameter.isChoice())
        return parameter.start < parameter.end && parameter.step > 0.0f
            && parameter.defaultValue >= parameter.start && parameter.defaultValue <= parameter.end;

    for (int i = 0; i < parameter.numChoices(); ++i)
        if (parameter.choiceHelp[(std::size_t) i] == nullptr)
            return false;

    return parameter.numChoices() > 0 && parameter.defaultValue >= 0.0f && parameter.defaultValue < (float) parameter.numChoices();
}

constexpr bool everyRowIsComplete()
{
    for (const auto& parameter : kParameters)
        if (! isComplete (parameter))
            return false;

    return true;
}

static_assert (everyRowIsComplete(), "a row of the parameter table lacks what the processor and the editor build from");

// The number of knobs: every parameter that is no choice
constexpr std::size_t countKnobs()
{
    std::size_t count = 0;

    for (const auto& parameter : kParameters)
        count += parameter.isChoice() ? 0u : 1u;

    return count;
}

inline constexpr std::size_t kNumKnobs = countKnobs();

// The number of sound types, the choices of "type"
inline constexpr int kNumTypes = parameterInfo ("type").numChoices();

// The longest finite note length in seconds, the end of "length"'s range
inline constexpr float kEndlessLength = parameterInfo ("length").end;

// From this length on, a held note is endless (and the length reads "endlos")
inline constexpr float kEndlessFrom = 7.99f;
} // namespace tuut
