/*
 * Chooses which voice a new note takes over, clears the voices' pedal flags when all notes stop,
 * and reports the notes that sound. A steal collects the voices able to play the sound into local
 * storage, sorts them by age and marks the outermost unreleased notes. A chain of rules then runs
 * over that list, and the first rule with a match returns its oldest voice.
 */
#include <processor/StealingSynthesiser.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace
{
    // The voices that can play the sound, oldest first, and the lowest and the highest note that
    // are not released, which are protected where possible
    struct Candidates
    {
        std::array<juce::SynthesiserVoice*, StealingSynthesiser::maxVoices> voices {};
        std::size_t count = 0;
        juce::SynthesiserVoice* low = nullptr;
        juce::SynthesiserVoice* top = nullptr;

        auto begin() const { return voices.begin(); }
        // Stops at count, as the slots past it hold null pointers that the search predicates would
        // dereference.
        auto end() const { return voices.begin() + (std::ptrdiff_t) count; }

        bool isProtected (const juce::SynthesiserVoice* voice) const { return voice == low || voice == top; }
    };

    Candidates candidatesFor (const juce::OwnedArray<juce::SynthesiserVoice>& all, juce::SynthesiserSound* sound)
    {
        Candidates candidates;

        for (auto* voice : all)
        {
            // The count test keeps the write below inside the fixed array even where assertions
            // are compiled out.
            if (candidates.count == candidates.voices.size() || ! voice->canPlaySound (sound))
                continue;

            candidates.voices[candidates.count++] = voice;

            // A voice held only by a pedal counts as unreleased, so it can be protected too. Held
            // notes 40, 52 and 67 make 40 low and 67 top, which leaves 52 open to stealing.
            if (! voice->isPlayingButReleased())
            {
                const auto note = voice->getCurrentlyPlayingNote();

                if (candidates.low == nullptr || note < candidates.low->getCurrentlyPlayingNote())
                    candidates.low = voice;

                if (candidates.top == nullptr || note > candidates.top->getCurrentlyPlayingNote())
                    candidates.top = voice;
            }
        }

        // Start times are unique, so one sort gives the framework's order
        std::sort (candidates.voices.begin(), candidates.voices.begin() + (std::ptrdiff_t) candidates.count,
                   [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

        // With a single protected note the lowest one wins
        if (candidates.top == candidates.low)
            candidates.top = nullptr;

        return candidates;
    }
} // namespace

juce::SynthesiserVoice* StealingSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                               int /*midiChannel*/,
                                                               int midiNoteNumber) const
{
    jassert (! voices.isEmpty() && voices.size() <= maxVoices);

    const auto candidates = candidatesFor (voices, soundToPlay);

    const auto firstWhere = [&] (auto&& predicate) -> juce::SynthesiserVoice*
    {
        const auto found = std::find_if (candidates.begin(), candidates.end(), predicate);
        return found != candidates.end() ? *found : nullptr;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return ! candidates.isProtected (voice); };

    // A repeated note takes over its own oldest voice, even a protected one.
    if (auto* voice = firstWhere ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;

    // Released voices were handled above, so a voice whose key is up here is still held by a
    // pedal.
    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = firstWhere (unprotected))
        return voice;

    // Only protected voices are left: the highest note goes first, the bass note stays
    jassert (candidates.low != nullptr);
    // With 40 and 67 held and 60 arriving, 67 is given up; with 40 alone, top is null and 40 goes.
    return candidates.top != nullptr ? candidates.top : candidates.low;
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

    // A released voice still counts while its tail rings; an idle one is skipped because its note
    // is -1.
    for (const auto* voice : voices)
        if (voice->isVoiceActive())
            SoundingNotes::add (words, voice->getCurrentlyPlayingNote());

    notes.publish (words);
}
