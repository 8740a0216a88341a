/*
 * Draws parameter settings from a generator that depends on the seed and index alone.
 * drawVariation walks the parameter table and gives plain values; drawAround walks the given
 * centre and gives normalised ones, so their results are not interchangeable. Both take a
 * parameter's number before they look at the pins, so pinning one leaves the others' values alone.
 */
#include <processor/Variation.h>

#include <engine/ParameterTable.h>

#include <cmath>

namespace tuut
{
namespace
{
    // splitmix64: a 64-bit counter through a fixed mix, identical on every machine
    class Generator
    {
    public:
        // The seed is mixed before the index is added, so that (seed, index) and (index, seed)
        // start apart; for one seed, every index starts at its own state.
        Generator (std::uint64_t seed, int index) : state (mix (mix (seed) + (std::uint64_t) index)) {}

        // A uniform number in [0, 1) from the top 53 bits
        double next()
        {
            // The step is odd, so the counter passes through all 2^64 states before it repeats.
            state += 0x9e3779b97f4a7c15ull;
            // 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and rounding cannot
            // make it 1.
            return (double) (mix (state) >> 11) * 0x1.0p-53;
        }

    private:
        static std::uint64_t mix (std::uint64_t z)
        {
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        }

        std::uint64_t state;
    };

    // Correctly rounded operations only, which give the same result on every machine
    double power (double u, double exponent)
    {
        // Both curves favour low values: 0.25 becomes 0.0625 or 0.125. Any other exponent leaves u
        // as it is, so a new one needs its own branch.
        return exponent == 2.0 ? u * u : exponent == 1.5 ? u * std::sqrt (u) : u;
    }
} // namespace

std::vector<Setting> drawVariation (std::uint64_t seed, int index, const juce::StringArray& pinned)
{
    Generator generator (seed, index);
    std::vector<Setting> settings;

    for (const auto& parameter : kParameters)
    {
        if (! parameter.variation.drawn)
            continue;

        // Parameters that are not drawn take no number, so a change to the table's order or its
        // drawn flags shifts the values of those after it.
        const auto u = generator.next();

        if (pinned.contains (parameter.id))
            continue;

        const auto& range = parameter.variation;
        // With 3 choices, u = 0.5 gives index 1, and u below 1 keeps the index at 2 or less.
        const auto value = parameter.isChoice() ? std::floor (parameter.numChoices() * u)
                                                : range.low + (range.high - range.low) * power (u, range.power);
        settings.emplace_back (parameter.id, (float) value);
    }

    return settings;
}

std::vector<Setting> drawAround (const std::vector<Setting>& centre,
                                 double spread,
                                 std::uint64_t seed,
                                 int index,
                                 const juce::StringArray& pinned)
{
    Generator generator (seed, index);
    std::vector<Setting> settings;

    for (const auto& [id, value] : centre)
    {
        // Here every entry takes a number, even one skipped below, so the result depends on the
        // centre's order.
        const auto u = generator.next();

        const auto parameter = parameterIndex (id.toRawUTF8());

        // An index equal to the table's size means an unknown id; it is tested first, before the
        // table is read.
        if (parameter == kParameters.size() || ! kParameters[parameter].variation.drawn || pinned.contains (id))
            continue;

        // The offset runs from -spread to just under +spread: 0.9 with spread 0.2 and u = 0.9
        // gives 1.06, which is cut to 1.
        const auto moved = (double) value + spread * (2.0 * u - 1.0);
        settings.emplace_back (id, (float) juce::jlimit (0.0, 1.0, moved));
    }

    return settings;
}

std::vector<Setting> normalisedSettings (const juce::AudioProcessor& processor)
{
    std::vector<Setting> settings;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            settings.emplace_back (withId->getParameterID(), withId->getValue());

    return settings;
}

juce::String variationRangesText()
{
    juce::String text;

    for (const auto& parameter : kParameters)
    {
        const auto& range = parameter.variation;

        if (! range.drawn)
            continue;

        text << "                      " << juce::String (parameter.id).paddedRight (' ', 10);

        if (parameter.isChoice())
            text << "any choice\n";
        else
            text << juce::String (range.low) << " to " << juce::String (range.high)
                 << (range.power > 1.0 ? ", more often low" : "") << "\n";
    }

    return text;
}
} // namespace tuut
