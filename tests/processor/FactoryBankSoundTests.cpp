/*
 * Renders one note of each factory preset, reduces it to five measures and requires every pair of
 * presets to differ clearly in at least two of them. The settings pass through a real processor to
 * become voice inputs, but the note itself is played on a single voice outside the processor. A
 * failing pair prints both sets of measures.
 */
#include "ProcessorProbe.h"
#include "../engine/SoundMeasures.h"

#include <processor/FactoryBank.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace
{

// What each preset sounds like, played at C3 with velocity 100 and held for its length.
struct Character
{
    double brightness;
    double roughness;  // level roughness over windows of two periods
    double noiseShare; // what the periodicity at the note's pitch leaves unexplained
    int bubbles;
    double length;     // seconds until the voice falls silent
};

constexpr int measuredNote = 48;

// The probe reads the inputs after one block without MIDI events has run, with the preset applied
// before prepareToPlay.
tuut::VoiceInputs inputsOf (const bank::Preset& preset)
{
    TuutomatProcessor processor;
    bank::applyPreset (preset, processor);
    processor.prepareToPlay (sound::kSampleRate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return TuutomatProcessorProbe::voiceInputs (processor);
}

Character measure (const bank::Preset& preset)
{
    sound::Note note;
    note.inputs = inputsOf (preset);
    note.note = measuredNote;
    note.velocity = 100.0f / 127.0f;

    auto voice = note.start();
    const auto releaseAt = sound::samplesIn (std::min (note.inputs.params.length, tuut::kEndlessLength));
    const auto take = sound::playCountingBubbles (voice, sound::samplesIn (12.0), releaseAt);
    const auto& out = take.samples;

    const auto length = (double) out.size() / sound::kSampleRate;
    // Leaves out the last 20 ms, so a sound of 0.5 s is measured from 0.02 to 0.48 s; the window
    // is never shorter than 0.08 s.
    const auto end = std::max (0.1, length - 0.02);
    const auto f = sound::noteFrequency (measuredNote);
    // The search spans the same ratio both ways (1 / 1.25 = 0.8), too narrow to take an octave for
    // the note.
    const auto clarity = sound::periodicity (out, 0.06, 0.08, f * 0.8, f * 1.25).strength;

    return { sound::brightness (out, 0.02, end), sound::levelRoughness (out, 0.02, end, 2.0 / f),
             1.0 - std::max (0.0, clarity), take.bubbles, length };
}

// How many of the measures tell two characters clearly apart
int clearDifferences (const Character& a, const Character& b)
{
    // At least 1 for positive values, whichever is larger. The floor prevents division by zero:
    // two zeros give 0, which counts as alike.
    const auto ratio = [] (double x, double y) { return std::max (x, y) / std::max (1.0e-9, std::min (x, y)); };

    // Bubbles must differ both by 10 and by a factor of two: 30 against 45 fails (46 / 31 is below
    // 2), and so does 3 against 8. Adding 1 keeps a count of zero usable.
    return (ratio (a.brightness, b.brightness) >= 1.5 ? 1 : 0)
         + (ratio (a.roughness, b.roughness) >= 1.5 ? 1 : 0)
         + (std::abs (a.noiseShare - b.noiseShare) >= 0.15 ? 1 : 0)
         + (std::abs (a.bubbles - b.bubbles) >= 10 && ratio (a.bubbles + 1, b.bubbles + 1) >= 2.0 ? 1 : 0)
         + (ratio (a.length, b.length) >= 1.5 ? 1 : 0);
}

std::ostream& operator<< (std::ostream& stream, const Character& c)
{
    return stream << "brightness " << c.brightness << ", roughness " << c.roughness << ", noise share "
                  << c.noiseShare << ", " << c.bubbles << " bubbles, " << c.length << " s";
}

} // namespace

TEST (FactoryBank, EveryPresetSoundsClearlyUnlikeEveryOther)
{
    const auto& presets = bank::factoryPresets();
    std::vector<Character> characters;

    for (const auto& preset : presets)
        characters.push_back (measure (preset));

    for (size_t i = 0; i < presets.size(); ++i)
        for (size_t j = i + 1; j < presets.size(); ++j)
            EXPECT_GE (clearDifferences (characters[i], characters[j]), 2)
                << presets[i].name << ": " << characters[i] << "\n" << presets[j].name << ": " << characters[j];
}
