#include <processor/Variation.h>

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
            state += 0x9e3779b97f4a7c15ull;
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

    // How one parameter is drawn from a uniform u in [0, 1): low + (high - low) × u^power, so a
    // power above 1 leans towards low. Choices take the whole index below high.
    struct Range
    {
        const char* id;
        double low, high, power;
        bool choice;
    };

    // Every parameter but "gain", in the processor's order. Short and middling lengths and
    // releases, and little reverb, are what most sound effects want; no note is endless.
    constexpr Range ranges[] {
        { "type", 0.0, 4.0, 1.0, true },
        { "mode", 0.0, 2.0, 1.0, true },
        { "pressure", 0.3, 1.0, 1.0, false },
        { "length", 0.25, 4.0, 2.0, false },
        { "flutter", 0.0, 1.0, 1.0, false },
        { "wetness", 0.0, 1.0, 1.5, false },
        { "tension", 0.05, 0.95, 1.0, false },
        { "cheeks", -1.0, 1.0, 1.0, false },
        { "sag", 0.0, 0.8, 1.0, false },
        { "release", 0.03, 0.8, 2.0, false },
        { "cabin", 0.0, 0.5, 2.0, false },
    };

    // Correctly rounded operations only, which give the same result on every machine
    double power (double u, double exponent)
    {
        return exponent == 2.0 ? u * u : exponent == 1.5 ? u * std::sqrt (u) : u;
    }
} // namespace

std::vector<Setting> drawVariation (std::uint64_t seed, int index, const juce::StringArray& pinned)
{
    Generator generator (seed, index);
    std::vector<Setting> settings;

    for (const auto& range : ranges)
    {
        const auto u = generator.next();

        if (pinned.contains (range.id))
            continue;

        const auto value = range.choice ? std::floor (range.high * u) : range.low + (range.high - range.low) * power (u, range.power);
        settings.emplace_back (range.id, (float) value);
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
        const auto u = generator.next();

        if (id == "gain" || pinned.contains (id))
            continue;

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

    for (const auto& range : ranges)
    {
        text << "                      " << juce::String (range.id).paddedRight (' ', 10);

        if (range.choice)
            text << "any choice\n";
        else
            text << juce::String (range.low) << " to " << juce::String (range.high)
                 << (range.power > 1.0 ? ", more often low" : "") << "\n";
    }

    return text;
}
} // namespace tuut
