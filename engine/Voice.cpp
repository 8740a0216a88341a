/*
 * Renders one note sample by sample from puffs and noise, refreshing slower values once per
 * control period. start comes first: it copies the inputs, seeds the generator, clears the running
 * state and makes a first control update. nextSample then calls updateControl every kControlPeriod
 * samples, which reworks the settings-derived values if params or the sample rate changed, then
 * those that move with time. Both rates draw from the same rng, so adding, removing or moving a
 * draw changes everything after it.
 */
#include <engine/Voice.h>

#include <engine/Maths.h>
#include <engine/ParameterTable.h>
#include <engine/VoiceSteps.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tuut
{

struct TypeConstants
{
    float puffLevel;
    float noise;
    float whistle;
    float irregularity;
    float flutterDepth;
    float wetness;
    float puffWidth;
    float brightness;
    float flutterLimit;
};

namespace
{

// Rows are indexed by the numeric value of Type, so their order has to match it.
constexpr TypeConstants typeConstants[] = {
    { 1.0f, 0.08f, 0.0f, 0.55f, 0.6f, 1.0f, 0.0f, 1.0f, 1.0f },   // trumpet
    { 0.95f, 0.16f, 0.0f, 1.0f, 1.6f, 0.7f, -0.1f, 1.25f, 1.3f }, // rattler
    { 0.5f, 0.5f, 0.6f, 0.2f, 0.4f, 0.4f, 0.15f, 1.8f, 1.0f },    // creeper
    { 0.85f, 0.22f, 0.0f, 0.7f, 0.9f, 2.6f, 0.08f, 0.75f, 1.0f }  // wet
};

// Unknown type values sound as a trumpet.
const TypeConstants& constantsFor (Type type) noexcept
{
    const auto index = static_cast<std::int32_t> (type);
    return typeConstants[index >= 1 && index <= 3 ? index : 0];
}

float clampFrequency (float frequency, float sampleRate) noexcept
{
    // The upper limit keeps the argument of tan in prewarp at or below 0.45 pi, short of its pole
    // at pi / 2. At 44100 Hz the range is 10 to 19845 Hz.
    return frequency < 10.0f ? 10.0f : std::min (frequency, 0.45f * sampleRate);
}

float prewarp (float frequency, float sampleRate) noexcept
{
    return maths::tan (kPi * frequency / sampleRate);
}

} // namespace

void Voice::start (const VoiceInputs& inputs, int newNote, float newVelocity, float newBend,
                   float newSampleRate, std::uint32_t startedNotes)
{
    active = false;

    sampleRate = newSampleRate;
    bend = newBend;
    modWheel = inputs.modWheel;
    note = newNote;
    velocity = std::clamp (newVelocity, 0.0f, 1.0f);

    params = inputs.params;
    oneShot = params.oneShot;

    // The product wraps modulo 2^32. The multiplier is odd, so repeats of the same note get
    // different seeds until the count itself wraps. A zero seed is replaced.
    const auto seed = startedNotes * 0x9E3779B1u + static_cast<std::uint32_t> (newNote) + 1u;
    rng = seed != 0 ? seed : 0x9E3779B9u;

    // Clears the state but keeps the coefficients, which updateSettledValues may leave as they are
    // for the new note.
    for (auto section : kSections)
        (this->*section).reset();

    for (auto& bubble : bubbles)
        bubble = {};

    bubblesSounding = false;

    pulsePhase = 0.2f * drawUnit (rng);
    pulseAmp = 1.0f;
    periodJitter = 0.0f;

    flutterPhase = drawUnit (rng);
    flutterRateJitter = 1.0f;

    envelope = 0.0f;
    releaseProgress = 0.0f;
    autoReleased = false;
    wander = 0.0f;
    wanderTarget = 0.0f;
    vibratoPhase = 0.0f;
    elapsed = 0.0f;
    wanderCountdown = 0;
    // At zero the first nextSample runs a control update of its own, so elapsed is already one
    // control period when the first sample is made.
    controlCountdown = 0;
    active = true;
    released = false;
    // Starts the level follower at an RMS of 0.5 instead of silence, so the gain control has a
    // plausible level to work from at the onset.
    meanSquare = 0.25f;
    dcLastIn = 0.0f;
    dcLastOut = 0.0f;

    // The note and velocity count among the settings
    settingsSampleRate = std::numeric_limits<float>::quiet_NaN();
    // The NaN set above differs from every sample rate, so settingsChanged returns true even when
    // params are the same as for the last note.
    updateControl (true);

    // Control updates write targetIncrement alone; the copy here makes the first period begin at
    // the note's onset pitch.
    pulseIncrement = targetIncrement;
}

void Voice::updateControl (bool init)
{
    if (settingsChanged())
        updateSettings();

    if (! init)
        elapsed += controlSeconds;

    // updateNoteLength goes first because its fade scales the pressure for the filters, and
    // because updateEnvelope reads the autoReleased flag it may set.
    const auto& type = constantsFor (params.type);
    const auto fade = updateNoteLength();
    const auto drivenPressure = fade * params.pressure;
    const auto fundamentalFrequency = updatePitch();

    updateFilters (type, fundamentalFrequency, drivenPressure);
    updatePuffs (fundamentalFrequency);
    updateFlutter (fundamentalFrequency);
    updateWetLayer();
    updateEnvelope (fade);
}

// Equal bytes are equal settings to the bit (0 and -0 can sound different); padding bytes that
// differ cost no more than a recomputation.
inline bool Voice::settingsChanged() const noexcept
{
    return std::memcmp (&params, &settledParams, sizeof params) != 0 || sampleRate != settingsSampleRate;
}

void Voice::updateSettings()
{
    // memcpy takes the padding bytes too, which an assignment need not do, so that the next memcmp
    // finds unchanged settings equal.
    std::memcpy (&settledParams, &params, sizeof params);
    settingsSampleRate = sampleRate;

    const auto& type = constantsFor (params.type);
    const auto pressure = params.pressure;
    const auto tension = params.tension;
    const auto flutter = params.flutter;
    // Has to precede the body frequency below, which divides by the cheeksFactor set here.
    updateSettledValues (type.brightness);
    controlSeconds = static_cast<float> (kControlPeriod) / sampleRate;

    endless = params.length >= kEndlessFrom && ! oneShot;
    // The floor of 0.2 s also keeps the division by noteLength in updateNoteLength away from zero.
    // A one-shot with an endless length ends at kEndlessLength.
    noteLength = std::max (std::min (params.length, kEndlessLength), 0.2f);

    // Cycles per control update at 5.5 Hz: about 0.002 at 44100 Hz.
    vibratoStep = 5.5f * controlSeconds;
    // Depths of pitch are in semitones: full pressure and velocity start the note 3.5 below its
    // pitch.
    onsetDepth = (3.0f * pressure + 0.5f) * velocityScale();
    wanderDepth = 0.12f * flutter;
    sagDepth = 14.0f * params.sag;

    bodyFrequencyAtRest = (1900.0f * tension + 650.0f) / cheeksFactor * type.brightness;
    bodyDamping = 1.0f / (2.2f * tension + 0.6f);
    pulseLevel = type.puffLevel;

    // A tighter sphincter gives shorter puffs
    tensedOpenFraction = std::clamp (type.puffWidth + 0.72f - 0.48f * tension, 0.18f, 0.9f);

    // Low notes jitter less in period and lean more on the fundamental
    const auto lowness = note < 36 ? 1.0f : 1.0f - std::min (1.0f, static_cast<float> (note - 36) / 36.0f);
    ampJitterDepth = 0.35f * flutter * type.irregularity;
    periodJitterDepth = 0.004f * flutter * type.irregularity * (1.0f - 0.6f * lowness);
    // Note 54 has a lowness of 0.5, which gives a boost of 0.7 and scales the period jitter by
    // 0.7.
    lowBoost = 0.8f * lowness + 0.3f;

    fastestFlutter = (22.0f * flutter + 8.0f) * type.flutterLimit;
    flutterDepth = std::min (0.55f * flutter * type.flutterDepth, 0.9f);

    // tanh (drive) only when the drive has changed
    const auto newDrive = 2.5f * pressure * velocity + 1.0f + tension;

    if (newDrive != drive)
    {
        drive = newDrive;
        driveTanh = maths::tanh (drive);
    }

    const auto wetness = type.wetness * params.wetness;
    cheeksLevel = 0.25f * (params.cheeks + 1.0f);
    splashLevel = 0.35f * wetness;
    // Chance per sample, compared with one draw for each sample. Pressure 1 and wetness 1 give 16
    // / sampleRate, about 16 bubbles a second.
    bubbleChance = (0.6f * pressure + 0.4f) * 16.0f * wetness / sampleRate;
    bubbleLevel = 0.22f * velocityScale();
    burstDepth = 0.5f * pressure * velocity;

    // Attack from 30 ms at no pressure down to 4 ms at full pressure
    attackStep = 1.0f / ((0.03f - 0.026f * pressure) * sampleRate);
    velocityGain = 0.35f + 0.65f * (velocity * velocity);
}

inline float Voice::updateNoteLength()
{
    // A note that the owner has already released keeps autoReleased false, and with it the shorter
    // minimum release in updateEnvelope.
    if (! released && ! endless && elapsed >= noteLength)
    {
        released = true;
        autoReleased = true;
    }

    // The pressure fades over the length, or levels off at 0.85 when the note is endless
    return endless ? 1.0f - 0.15f * (1.0f - maths::exp (-elapsed / 3.0f))
                   : 1.0f - 0.3f * std::min (elapsed / noteLength, 1.0f);
}

inline float Voice::updatePitch()
{
    // Wander towards a new random target every 0.15 s
    const auto countdown = wanderCountdown;
    wanderCountdown = countdown - 1;

    if (countdown < 2)
    {
        wanderTarget = drawBipolar (rng);
        // Counts control updates, not samples: 0.0625 is 1 / kControlPeriod and has to change with
        // it. At 44100 Hz this gives 413 updates.
        wanderCountdown = static_cast<std::int32_t> (0.15f * sampleRate * 0.0625f);
    }

    // Covers 2% of the remaining distance per control update, so the glide takes less time at a
    // higher sample rate.
    wander = wander + (wanderTarget - wander) * 0.02f;

    vibratoPhase = vibratoPhase + vibratoStep;

    if (vibratoPhase > 1.0f)
        vibratoPhase -= 1.0f;

    // A flat onset rising within 50 ms, wander, vibrato and the sag of the release. With the
    // wheel at rest the vibrato term is zero whatever the sine, so the sine is skipped.
    const auto vibrato = modWheel != 0.0f ? 0.9f * modWheel * maths::sin (kTwoPi * vibratoPhase) : 0.0f;
    const auto pitch = static_cast<float> (note) + bend - onsetDepth * maths::exp (-elapsed / 0.05f) + wanderDepth * wander
                       + vibrato - sagDepth * releaseProgress * std::sqrt (releaseProgress);
    return 440.0f * maths::exp2 ((pitch - 69.0f) / 12.0f);
}

inline void Voice::updateFilters (const TypeConstants& type, float fundamentalFrequency, float drivenPressure)
{
    // The body stays at least 2.5 times above the fundamental, however low the pressure or
    // tension.
    const auto bodyFrequency = std::max (2.5f * fundamentalFrequency, bodyFrequencyAtRest * (0.8f * drivenPressure + 0.6f));
    body.setCoefficients (prewarp (clampFrequency (bodyFrequency, sampleRate), sampleRate), bodyDamping);

    const auto fundamentalWarp = prewarp (clampFrequency (fundamentalFrequency, sampleRate), sampleRate);
    fundamental.setCoefficients (fundamentalWarp, 1.0f / 1.5f);
    whistle.setCoefficients (fundamentalWarp, 1.0f / 30.0f);

    noiseLevel = type.noise * (drivenPressure + 0.5f);
    whistleLevel = type.whistle * (drivenPressure + 0.8f);
}

inline void Voice::updatePuffs (float fundamentalFrequency)
{
    targetIncrement = fundamentalFrequency / sampleRate;

    // Written as a negated comparison so that a NaN increment also becomes 0.45.
    if (! (targetIncrement < 0.45f))
        targetIncrement = 0.45f;

    // Never shorter than six samples
    openFraction = std::max (tensedOpenFraction, std::min (6.0f * targetIncrement, 0.9f));
}

inline void Voice::updateFlutter (float fundamentalFrequency)
{
    // The ceiling is applied last and wins over the 4 Hz floor. A 60 Hz fundamental asks for 20
    // Hz, but flutter 0.5 with a limit of 1 allows 19 Hz.
    const auto flutterRate = std::min (std::max (fundamentalFrequency / 3.0f, 4.0f), fastestFlutter);
    flutterIncrement = flutterRate / sampleRate;
}

inline void Voice::updateWetLayer()
{
    burstLevel = burstDepth * maths::exp (-elapsed / 0.035f);
}

inline void Voice::updateEnvelope (float fade)
{
    // The release changes only with the settings, so its exp is evaluated only then
    const auto tau = std::max (params.release / 3.0f, autoReleased ? 0.1f : 0.005f);
    // With tau a third of the release, releaseCoef compounds to exp (-3), about 5%, over
    // params.release seconds, unless the minimum tau applies.
    const auto newReleaseSamples = tau * sampleRate;

    if (newReleaseSamples != releaseSamples)
    {
        releaseSamples = newReleaseSamples;
        releaseCoef = maths::exp (-1.0f / releaseSamples);
    }

    fadeGain = 0.7f + 0.3f * fade;
}

float Voice::velocityScale() const noexcept
{
    return 0.5f * velocity + 0.5f;
}

void Voice::updateSettledValues (float brightness)
{
    // start leaves these three keys alone, so a new note with the same values reuses the
    // coefficients. The initial NaN rate forces the first computation.
    if (sampleRate == settledSampleRate && brightness == settledBrightness && params.cheeks == settledCheeks)
        return;

    settledSampleRate = sampleRate;
    settledBrightness = brightness;
    settledCheeks = params.cheeks;

    // Cheeks count in octaves: a value of 1 gives a factor of 2, which halves the cheeks resonance
    // to 75 Hz and lowers the splash to about 1061 Hz.
    cheeksFactor = maths::exp2 (params.cheeks);
    noiseTone.setCoefficients (prewarp (clampFrequency (2500.0f * brightness, sampleRate), sampleRate),
                               1.0f / 0.7f);
    cheeksResonance.setCoefficients (prewarp (clampFrequency (150.0f / cheeksFactor, sampleRate), sampleRate),
                                     1.0f / 1.2f);
    splash.setCoefficients (
        prewarp (clampFrequency (1500.0f / std::sqrt (cheeksFactor), sampleRate), sampleRate), 1.0f / 0.8f);
    // The burst alone has no lower frequency limit
    burst.setCoefficients (prewarp (std::min (3000.0f, 0.45f * sampleRate), sampleRate), 1.0f / 0.7f);
    meanSquareCoef = 1.0f - maths::exp (-1.0f / (0.05f * sampleRate));
}

// Takes the slot with the smallest amplitude, so when all four sound, the quietest bubble is cut
// off.
void Voice::startBubble()
{
    // Ties go to the lower slot
    auto* slot = &bubbles[0];

    for (auto& bubble : bubbles)
        if (bubble.amplitude < slot->amplitude)
            slot = &bubble;

    // Separate statements fix the order of the three draws, which the evaluation order within one
    // expression would not.
    const auto u1 = drawUnit (rng);
    const auto u2 = drawUnit (rng);
    const auto u3 = drawUnit (rng);

    const auto frequency = (260.0f + 900.0f * u1) * maths::exp2 (-params.cheeks / 2.0f);
    const auto duration = 0.006f + 0.018f * u2;

    slot->phase = 0.0f;
    slot->increment = frequency / sampleRate;
    slot->amplitude = (0.35f + 0.65f * u3) * bubbleLevel;
    slot->decay = maths::exp (-1.0f / (duration * sampleRate));
    // The frequency rises by a factor of 1.8 over three durations
    slot->chirp = maths::pow (1.8f, 1.0f / (3.0f * duration * sampleRate));
    bubblesSounding = true;
}

inline float Voice::nextPuff()
{
    advancePuff (*this);
    return puffOf (pulsePhase, openFraction, pulseAmp);
}

inline float Voice::nextFlutterWave()
{
    advanceFlutter (*this);
    return flutterWaveOf (flutterPhase);
}

inline float Voice::resonate (float puff, float noise)
{
    // The noise sections run first because the excitation needs this sample's noiseTone.low.
    for (auto* section : { &noiseTone, &whistle, &splash, &burst })
        section->process (noise);

    const auto excitation = excitationOf (*this, puff, noiseTone.low);

    for (auto* section : { &body, &fundamental, &cheeksResonance })
        section->process (excitation);

    return resonanceOf (*this, body.low, fundamental.normalisedBand(), cheeksResonance.normalisedBand(),
                        whistle.normalisedBand());
}

inline float Voice::controlGain (float resonance)
{
    // The follower takes in the current sample before the gain is worked out from it.
    meanSquare = followMeanSquare (meanSquare, resonance, meanSquareCoef);
    return gainControlled (resonance, meanSquare);
}

inline float Voice::saturate (float level, float flutterWave) const
{
    return saturationOf (saturatorInput (level, flutterWave, releaseProgress, params.flutter, flutterDepth, drive), driveTanh);
}

inline float Voice::addWetLayer (float out, float puff)
{
    out = withWetLayer (out, burstTermOf (burst.low, burstLevel), splashTermOf (puff, splash.normalisedBand(), splashLevel));

    // The draw is made for every sample, whether or not bubbles sound; a start consumes three
    // more. A new bubble is heard in this same sample, since addBubbles follows.
    if (bubbleChance > drawUnit (rng))
        startBubble();

    return addBubbles (out);
}

inline float Voice::finish (float out)
{
    // The sample on which the envelope ends is still returned; the zeros begin with the next call.
    if (advanceEnvelope (*this))
        active = false;

    return blockDc (*this, outputLevelOf (out, envelope, velocityGain, fadeGain));
}

float Voice::nextSample()
{
    if (! active)
        return 0.0f;

    const auto countdown = controlCountdown;
    controlCountdown = countdown - 1;

    // After a reset to 16 the following calls read 16 down to 1, so the next update falls exactly
    // 16 samples later.
    if (countdown <= 1)
    {
        updateControl (false);
        controlCountdown = kControlPeriod;
    }

    // The order of the random draws is part of the sound: puff, noise, flutter, bubbles
    const auto puff = nextPuff();
    const auto noise = drawBipolar (rng);
    const auto flutterWave = nextFlutterWave();
    const auto level = controlGain (resonate (puff, noise));
    const auto saturated = saturate (level, flutterWave);
    return finish (addWetLayer (saturated, puff));
}

float Voice::addBubbles (float out)
{
    // Adds the bubbles one by one to the running sum; float addition rounds at each step, so
    // grouped rendering needs the same order for the same bits.
    advanceBubbles ([&out] (int, const Bubble& bubble) { out = out + bubbleSoundOf (bubble.phase, bubble.amplitude); });
    return out;
}

} // namespace tuut
