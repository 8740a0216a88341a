#include <processor/StealingSynthesiser.h>

#include <algorithm>

juce::SynthesiserVoice* StealingSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                               int /*midiChannel*/,
                                                               int midiNoteNumber) const
{
    jassert (! voices.isEmpty() && voices.size() <= maxVoices);

    // Oldest first. Start times are unique, so one sort gives the framework's order.
    std::array<juce::SynthesiserVoice*, maxVoices> usable {};
    const auto usableBegin = usable.begin();
    auto usableEnd = usableBegin;

    // The lowest and the highest note that are not released are protected where possible
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (usableEnd == usable.end() || ! voice->canPlaySound (soundToPlay))
            continue;

        *usableEnd++ = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    std::sort (usableBegin, usableEnd, [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b)
    {
        return a->wasStartedBefore (*b);
    });

    // With a single protected note the lowest one wins
    if (top == low)
        top = nullptr;

    const auto firstWhere = [&] (auto&& predicate) -> juce::SynthesiserVoice*
    {
        const auto found = std::find_if (usableBegin, usableEnd, predicate);
        return found != usableEnd ? *found : nullptr;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    if (auto* voice = firstWhere ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = firstWhere (unprotected))
        return voice;

    // Only protected voices are left: the highest note goes first, the bass note stays
    jassert (low != nullptr);
    return top != nullptr ? top : low;
}

void StealingSynthesiser::allNotesOff (int midiChannel, bool allowTailOff)
{
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);

    for (auto* voice : voices)
        voice->setSustainPedalDown (false);
}

// Reads the voices directly: the framework's getVoice takes the synthesiser's lock
void StealingSynthesiser::publishSoundingNotes (SoundingNotes& notes) const noexcept
{
    SoundingNotes::Words words {};

    for (const auto* voice : voices)
        if (voice->isVoiceActive())
            SoundingNotes::add (words, voice->getCurrentlyPlayingNote());

    notes.publish (words);
}
