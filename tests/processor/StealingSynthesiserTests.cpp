/*
 * Plays one random stream of notes and pedal moves into juce::Synthesiser and StealingSynthesiser
 * and compares their voices after each event. Both get the same silent voices, which decide only
 * when a note ends, so a difference comes from how the synthesisers pick and manage voices. The
 * run is repeated for several voice counts, and a tally of note-ons that met no free voice shows
 * that stealing was put to work.
 */
#include <processor/StealingSynthesiser.h>

#include <gtest/gtest.h>

namespace
{

struct AnySound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Sounds until stopped hard; a released note tails off until a later steal, or ends at once
// for every third note, so that released, held, sustained and free voices all occur.
struct TailingVoice : public juce::SynthesiserVoice
{
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}

    void stopNote (float, bool allowTailOff) override
    {
        // A soft release of note 60 frees the voice at once, as 60 % 3 is 0, while 61 stays active
        // with its key up. A hard stop must clear the note, because the voice is about to be
        // reused.
        if (! allowTailOff || getCurrentlyPlayingNote() % 3 == 0)
            clearCurrentNote();
    }

    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
};

template <typename Synth>
void setUp (Synth& synth, int numVoices)
{
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new TailingVoice());

    synth.addSound (new AnySound());
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (48000.0);
}

// The same storm of notes and pedals goes to the framework's synthesiser and to ours; after every
// event each voice must play the same note in the same state.
TEST (StealingSynthesiser, StealsExactlyTheVoiceTheFrameworkWould)
{
    for (auto numVoices : { 1, 2, 5, 32 })
    {
        SCOPED_TRACE (numVoices);
        juce::Synthesiser stock;
        StealingSynthesiser ours;
        setUp (stock, numVoices);
        setUp (ours, numVoices);

        juce::Random random (numVoices);
        juce::AudioBuffer<float> buffer (2, 1);
        int steals = 0;

        for (int event = 0; event < 20000; ++event)
        {
            const auto channel = 1 + random.nextInt (2);
            const auto note = 30 + random.nextInt (40);
            // Of 20 equally likely kinds, 0 to 10 start a note and 11 to 17 release one, so the
            // voices fill up; 18 moves the sustain pedal and 19 the sostenuto pedal.
            const auto kind = random.nextInt (20);
            juce::MidiMessage message;

            if (kind < 11)
                message = juce::MidiMessage::noteOn (channel, note, 0.8f);
            else if (kind < 18)
                message = juce::MidiMessage::noteOff (channel, note);
            else if (kind == 18)
                message = juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0);
            else
                message = juce::MidiMessage::controllerEvent (channel, 66, random.nextBool() ? 127 : 0);

            // Taken before rendering, since the event itself can change which voices are active.
            bool allBusy = true;

            for (int i = 0; i < numVoices; ++i)
                allBusy = allBusy && ours.getVoice (i)->isVoiceActive();

            steals += allBusy && message.isNoteOn() ? 1 : 0;

            juce::MidiBuffer midi;
            midi.addEvent (message, 0);
            stock.renderNextBlock (buffer, midi, 0, 1);
            ours.renderNextBlock (buffer, midi, 0, 1);

            for (int i = 0; i < numVoices; ++i)
            {
                const auto& a = *stock.getVoice (i);
                const auto& b = *ours.getVoice (i);
                ASSERT_EQ (a.getCurrentlyPlayingNote(), b.getCurrentlyPlayingNote()) << "event " << event << ", voice " << i;
                ASSERT_EQ (a.isKeyDown(), b.isKeyDown());
                ASSERT_EQ (a.isSustainPedalDown(), b.isSustainPedalDown());
                ASSERT_EQ (a.isSostenutoPedalDown(), b.isSostenutoPedalDown());
                // False both ways means equal start counts, so the voices also agree in age, which
                // later steals depend on.
                ASSERT_FALSE (a.wasStartedBefore (b) || b.wasStartedBefore (a));
            }
        }

        EXPECT_GT (steals, 1000);
    }
}

} // namespace
