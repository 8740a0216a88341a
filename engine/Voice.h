#pragma once

#include <engine/Bubble.h>
#include <engine/Params.h>
#include <engine/Svf.h>

#include <cstdint>
#include <limits>

namespace tuut
{

// Shared by the voice and its grouped rendering, which must give the very same bits
inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 6.28318531f;
inline constexpr int kControlPeriod = 16;   // samples from one control update to the next

// The character of one sound type.
struct TypeConstants;

// The sound of one note: puffs of air through a fluttering sphincter, breath noise, resonances,
// bubbles and splashes. A plain value object; the owner writes the inputs, reads `active`.
class Voice
{
public:
    // Starts a note. startedNotes counts the notes the owning synthesiser voice has started,
    // this one included; it seeds the random generator together with the note.
    void start (const VoiceInputs& inputs, int note, float velocity, float bend, float sampleRate,
                std::uint32_t startedNotes);

    // Recomputes the control-rate values; init is true only at note start (time does not advance).
    void updateControl (bool init);

    // The next mono sample; exactly 0 once the voice has ended.
    float nextSample();

    Params params;
    bool oneShot = false;
    std::uint32_t rng = 0x9E3779B9u;
    Svf body;
    Svf fundamental;
    Svf cheeksResonance;
    Svf noiseTone;
    Svf whistle;
    Svf splash;
    Svf burst;
    Bubble bubbles[4];
    float sampleRate = 44100.0f;
    std::int32_t note = 60;
    float velocity = 1.0f;
    float bend = 0.0f;
    float modWheel = 0.0f;
    bool active = false;
    bool released = false;
    bool autoReleased = false;
    float pulsePhase = 0.0f;
    float pulseIncrement = 0.0f;
    float targetIncrement = 0.0f;
    float openFraction = 0.5f;
    float pulseAmp = 1.0f;
    float periodJitter = 0.0f;
    float ampJitterDepth = 0.0f;
    float periodJitterDepth = 0.0f;
    float flutterPhase = 0.0f;
    float flutterIncrement = 0.0f;
    float flutterDepth = 0.0f;
    float flutterRateJitter = 1.0f;
    float wander = 0.0f;
    float wanderTarget = 0.0f;
    float vibratoPhase = 0.0f;
    float elapsed = 0.0f;
    std::int32_t wanderCountdown = 0;
    std::int32_t controlCountdown = 0;
    float pulseLevel = 1.0f;
    float noiseLevel = 0.0f;
    float whistleLevel = 0.0f;
    float lowBoost = 0.0f;
    float cheeksLevel = 0.0f;
    float splashLevel = 0.0f;
    float bubbleChance = 0.0f;
    float bubbleLevel = 0.0f;
    float burstLevel = 0.0f;
    float drive = 1.0f;
    float envelope = 0.0f;
    float attackStep = 0.01f;
    float releaseCoef = 0.999f;
    float releaseProgress = 0.0f;
    float velocityGain = 1.0f;
    float fadeGain = 1.0f;
    float meanSquare = 0.0f;
    float meanSquareCoef = 0.001f;
    float dcLastIn = 0.0f;
    float dcLastOut = 0.0f;

private:
    friend class VoiceGroup;
    friend class LoneVoice;

    // The steps of updateControl: the values that follow from the settings alone, when these have
    // changed, then those that move with time; updateNoteLength returns the pressure fade,
    // updatePitch the fundamental.
    bool settingsChanged() const noexcept;
    void updateSettings();
    void updateSettledValues (float brightness);
    float updateNoteLength();
    float updatePitch();
    void updateFilters (const TypeConstants& type, float fundamentalFrequency, float drivenPressure);
    void updatePuffs (float fundamentalFrequency);
    void updateFlutter (float fundamentalFrequency);
    void updateWetLayer();
    void updateEnvelope (float fade);
    float velocityScale() const noexcept;

    // The steps of nextSample, in the order of their random draws, made of the steps that
    // LoneVoice and VoiceGroup share (VoiceSteps.h).
    float nextPuff();
    float nextFlutterWave();
    float resonate (float puff, float noise);
    float controlGain (float resonance);
    float saturate (float level, float flutterWave) const;
    float addWetLayer (float out, float puff);
    void startBubble();
    // Calls sound (slot, bubble) for each sounding bubble before it moves on a sample.
    template <typename Sound>
    void advanceBubbles (Sound&& sound) noexcept;
    float addBubbles (float out);
    float finish (float out);

    // tanh (drive), and the release time constant in samples that releaseCoef was computed from.
    float driveTanh = 0.76159416f;
    float releaseSamples = std::numeric_limits<float>::quiet_NaN();

    // What updateSettings works out from the settings, the sample rate and the note, and the
    // settings and sample rate it did so for. The note, velocity and oneShot change only in
    // start, which clears these.
    Params settledParams;
    float settingsSampleRate = std::numeric_limits<float>::quiet_NaN();
    float controlSeconds = 0.0f;
    bool endless = false;
    float noteLength = 1.0f;
    float vibratoStep = 0.0f;
    float onsetDepth = 0.0f;
    float wanderDepth = 0.0f;
    float sagDepth = 0.0f;
    float bodyFrequencyAtRest = 0.0f;
    float bodyDamping = 1.0f;
    float tensedOpenFraction = 0.5f;
    float fastestFlutter = 0.0f;
    float burstDepth = 0.0f;

    // The sections and values that depend only on the sample rate, the sound type and the cheeks,
    // recomputed only when one of these has changed since the last control update.
    float settledSampleRate = std::numeric_limits<float>::quiet_NaN();
    float settledBrightness = 0.0f;
    float settledCheeks = 0.0f;
    float cheeksFactor = 1.0f;

    // False while every bubble is silent.
    bool bubblesSounding = false;

    // LoneVoice's test for a bubble's start: a generator state below bubbleStatesBelow starts one
    // when the chance is bubbleStatesChance.
    float bubbleStatesChance = std::numeric_limits<float>::quiet_NaN();
    std::uint64_t bubbleStatesBelow = 0;
};

// The voice's sections by their lanes where LoneVoice and VoiceGroup step them together: those on
// the noise first, then those on the excitation.
struct SectionLane
{
    enum Index { noiseTone, whistle, splash, burst, body, fundamental, cheeksResonance, count };
};

inline constexpr int kNumSections = SectionLane::count;
inline constexpr Svf Voice::*kSections[kNumSections] = { &Voice::noiseTone, &Voice::whistle,     &Voice::splash,
                                                         &Voice::burst,     &Voice::body,        &Voice::fundamental,
                                                         &Voice::cheeksResonance };

} // namespace tuut
