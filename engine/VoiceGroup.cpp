/*
 * Renders several voices in step, one per vector lane, and falls back to LoneVoice for groups of
 * three or fewer. render picks the width from the processor and the number of voices, and
 * renderLanes then loads the voices into a Lanes, steps it sample by sample and writes the state
 * back. During a block the per-sample state in the lanes is the current one and the voices' own
 * copy is stale, so control updates and bubble starts first hand the voice what they need and then
 * reload the results. The live mask keeps empty and ended lanes from touching a voice.
 */
#include <engine/VoiceGroup.h>

#include <engine/CpuFeatures.h>
#include <engine/Maths.h>
#include <engine/LoneVoice.h>
#include <engine/VectorLanes.h>
#include <engine/VoiceSteps.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace tuut
{

namespace
{

constexpr int kBubbles = static_cast<int> (std::extent_v<decltype (Voice::bubbles)>);

} // namespace

// One vector per value of the voice, one lane per voice: the values that change from sample to
// sample, and those that change only at a control update. Whatever passes vectors is always
// inlined, also in unoptimised builds: eight lanes pass differently between the AVX2 code and
// code built without AVX.
template <int width>
struct VoiceGroup::Lanes : VectorLanes<width>
{
    using Base = VectorLanes<width>;
    using typename Base::Floats, typename Base::Ints, typename Base::Words;
    using Base::select, Base::any;

    // One filter across all lanes. stepSvf works on the section itself, and later steps read its
    // outputs from low and band.
    struct Section
    {
        Floats ic1, ic2, a1, a2, a3, k, band, low;

        [[gnu::always_inline]] void process (Floats x) noexcept { stepSvf (*this, x); }
    };

    // One bubble slot across all lanes, so slot i of the voice in a lane is bubbles[i].phase[lane]
    // and so on.
    struct Bubbles
    {
        Floats phase, increment, amplitude, decay, chirp;
    };

    // Changing from sample to sample
    Words rng;
    // The shared steps in VoiceSteps.h reach these by name on any State, so the names must match
    // those in Voice.
    Floats pulsePhase, pulseIncrement, pulseAmp, periodJitter, flutterPhase, flutterRateJitter;
    Section sections[kNumSections];
    Bubbles bubbles[kBubbles];
    Floats meanSquare, envelope, releaseProgress, dcLastIn, dcLastOut;
    // Samples left until the next control update. The update comes in the sample that finds 1 or
    // less here.
    Ints controlCountdown;

    // Changing only at a control update or between blocks
    Floats targetIncrement, openFraction, ampJitterDepth, periodJitterDepth, flutterIncrement, flutterDepth,
        flutter, pulseLevel, noiseLevel, whistleLevel, lowBoost, cheeksLevel, splashLevel, bubbleChance, burstLevel, drive,
        driveTanh, attackStep, releaseCoef, velocityGain, fadeGain, meanSquareCoef;
    // A mask, -1 or 0 per lane, because advanceEnvelope combines it bitwise with a comparison and
    // selects by it.
    Ints released;

    // The lanes that still sound
    Ints live;

    // The voice's values as the lanes hold them, for loading a lane from its voice and back
    struct Field
    {
        float Voice::*inVoice;
        Floats Lanes::*inLanes;
    };

    static const Field controlFields[];
    static const Field sampleFields[];

    void loadControl (int lane, const Voice& voice) noexcept;

    void loadBubbles (int lane, const Voice& voice) noexcept
    {
        for (int i = 0; i < kBubbles; ++i)
        {
            bubbles[i].phase[lane] = voice.bubbles[i].phase;
            bubbles[i].increment[lane] = voice.bubbles[i].increment;
            bubbles[i].amplitude[lane] = voice.bubbles[i].amplitude;
            bubbles[i].decay[lane] = voice.bubbles[i].decay;
            bubbles[i].chirp[lane] = voice.bubbles[i].chirp;
        }
    }

    // Decay and chirp are not written back; the voice keeps its own. bubblesSounding has to be
    // worked out again, since Voice::advanceBubbles returns at once when it is false.
    void storeBubbles (int lane, Voice& voice) const noexcept
    {
        voice.bubblesSounding = false;

        for (int i = 0; i < kBubbles; ++i)
        {
            voice.bubbles[i].phase = bubbles[i].phase[lane];
            voice.bubbles[i].increment = bubbles[i].increment[lane];
            voice.bubbles[i].amplitude = bubbles[i].amplitude[lane];
            voice.bubblesSounding = voice.bubblesSounding || voice.bubbles[i].sounding();
        }
    }

    void load (int lane, const Voice& voice) noexcept;
    void store (int lane, Voice& voice) const noexcept;

    // Lanes without a voice stay silent and never tick.
    void clear (int lane) noexcept
    {
        Voice silent;
        // Far beyond maxSamples, so the count cannot run down within a block.
        silent.controlCountdown = 1 << 30;
        load (lane, silent);
        // Must follow load, which marks the lane as live.
        live[lane] = 0;
    }

    // The control update runs in the voice itself, from the generator and release of this lane.
    void updateControl (int lane, Voice& voice) noexcept
    {
        // The voice's generator and release progress date from the last store or update, so the
        // lane's values go in first. loadControl brings the generator back, with any draws the
        // update made.
        voice.rng = rng[lane];
        voice.releaseProgress = releaseProgress[lane];
        voice.updateControl (false);
        loadControl (lane, voice);
        controlCountdown[lane] = kControlPeriod;
    }

    void runControlTicks (Voice* const* voices) noexcept
    {
        // The test uses the count from before the decrement. A count of 3 at the start of a block
        // falls to 2 and then 1, and the update runs in the third sample; after that it runs every
        // kControlPeriod samples.
        const auto countdown = controlCountdown;
        controlCountdown = countdown - 1;
        // Without the live mask, an ended voice could still be updated, and an empty lane could
        // index past the end of voices.
        const Ints ticking = (countdown <= 1) & live;

        if (any (ticking))
            for (int lane = 0; lane < width; ++lane)
                if (ticking[lane] != 0)
                    updateControl (lane, *voices[lane]);
    }

    // The lane's bubbles and generator go into the voice, which starts the bubble, and both come
    // back. Skipping the store would bring back old phases and amplitudes for the bubbles already
    // sounding.
    void startBubble (int lane, Voice& voice) noexcept
    {
        voice.rng = rng[lane];
        storeBubbles (lane, voice);
        voice.startBubble();
        loadBubbles (lane, voice);
        rng[lane] = voice.rng;
    }

    // Only lanes whose phase wraps draw new jitter, amplitude first, so each generator advances
    // just as it would for a voice alone. With openFraction 0.5, phase 0.25 is the peak of the
    // puff and gives pulseAmp; from 0.5 on the puff is 0.
    [[gnu::always_inline]] Floats nextPuff() noexcept
    {
        advancePuff (*this);
        return puffOf (pulsePhase, openFraction, pulseAmp);
    }

    [[gnu::always_inline]] Floats nextFlutterWave() noexcept
    {
        advanceFlutter (*this);
        return flutterWaveOf (flutterPhase);
    }

    [[gnu::always_inline]] Floats resonate (Floats puff, Floats noise) noexcept
    {
        using Lane = SectionLane;

        // noiseTone has to run before the excitation, which reads its output. splash and burst are
        // filtered here too, but are not heard until addWetLayer.
        for (auto lane : { Lane::noiseTone, Lane::whistle, Lane::splash, Lane::burst })
            sections[lane].process (noise);

        const auto excitation = excitationOf (*this, puff, sections[Lane::noiseTone].low);

        for (auto lane : { Lane::body, Lane::fundamental, Lane::cheeksResonance })
            sections[lane].process (excitation);

        return resonanceOf (*this, sections[Lane::body].low, normalisedBand (sections[Lane::fundamental]),
                            normalisedBand (sections[Lane::cheeksResonance]), normalisedBand (sections[Lane::whistle]));
    }

    // The mean square takes in this sample before the gain is read from it. A mean square of 0.25
    // gives a gain of 1; 0.01 gives 5, the upper limit, which also holds for silence; 4 would give
    // 0.25 and is held at 0.3.
    [[gnu::always_inline]] Floats controlGain (Floats resonance) noexcept
    {
        meanSquare = followMeanSquare (meanSquare, resonance, meanSquareCoef);
        return gainControlled (resonance, meanSquare);
    }

    // Reads releaseProgress as the previous sample left it, so it has to come before
    // advanceEnvelopes. With releaseProgress 1, flutter 1 and flutterDepth 0.6 the depth would be
    // 1.1 and is held at 0.95, so the gate never closes fully.
    [[gnu::always_inline]] Floats saturate (Floats level, Floats flutterWave) const noexcept
    {
        return saturationOf (saturatorInput (level, flutterWave, releaseProgress, flutter, flutterDepth, drive), driveTanh);
    }

    [[gnu::always_inline]] Floats addWetLayer (Floats out, Floats puff, Voice* const* voices) noexcept
    {
        out = withWetLayer (out, burstTermOf (sections[SectionLane::burst].low, burstLevel),
                            splashTermOf (puff, normalisedBand (sections[SectionLane::splash]), splashLevel));

        // Every lane draws once per sample, whatever its chance, which keeps the sequence of draws
        // independent of the settings. The comparison is strict, so a chance of 0 never starts a
        // bubble.
        const Ints starting = (bubbleChance > drawUnit (rng)) & live;

        if (any (starting))
            for (int lane = 0; lane < width; ++lane)
                if (starting[lane] != 0)
                    startBubble (lane, *voices[lane]);

        // Comes after the starts, so a new bubble already sounds in this sample.
        return addBubbles (out);
    }

    [[gnu::always_inline]] Floats addBubbles (Floats out) noexcept
    {
        for (auto& bubble : bubbles)
        {
            const Ints sounding = soundingOf (bubble);

            if (! any (sounding))
                continue;

            // Lanes without this bubble keep their value bit for bit; adding even a zero could
            // turn -0 into +0. The sound is taken before the bubble advances, as in
            // Voice::advanceBubbles.
            out = select (sounding, out + bubbleSoundOf (bubble.phase, bubble.amplitude), out);
            advanceBubble (bubble, sounding);
        }

        return out;
    }

    // Returns the lanes whose voice ends with this sample.
    [[gnu::always_inline]] Ints advanceEnvelopes() noexcept { return advanceEnvelope (*this) & live; }

    // Uses the envelope that advanceEnvelopes has just moved on, so it has to be called after it.
    // The DC blocker comes last and sees the level with all gains applied.
    [[gnu::always_inline]] Floats finish (Floats out) noexcept
    {
        return blockDc (*this, outputLevelOf (out, envelope, velocityGain, fadeGain));
    }
};

// Copied from voice to lanes only, since the voice works these out itself. A value missing here
// would stay unset in the lanes.
template <int width>
const typename VoiceGroup::Lanes<width>::Field VoiceGroup::Lanes<width>::controlFields[] = {
    { &Voice::targetIncrement, &Lanes::targetIncrement }, { &Voice::openFraction, &Lanes::openFraction },
    { &Voice::ampJitterDepth, &Lanes::ampJitterDepth },   { &Voice::periodJitterDepth, &Lanes::periodJitterDepth },
    { &Voice::flutterIncrement, &Lanes::flutterIncrement }, { &Voice::flutterDepth, &Lanes::flutterDepth },
    { &Voice::pulseLevel, &Lanes::pulseLevel },           { &Voice::noiseLevel, &Lanes::noiseLevel },
    { &Voice::whistleLevel, &Lanes::whistleLevel },       { &Voice::lowBoost, &Lanes::lowBoost },
    { &Voice::cheeksLevel, &Lanes::cheeksLevel },         { &Voice::splashLevel, &Lanes::splashLevel },
    { &Voice::bubbleChance, &Lanes::bubbleChance },       { &Voice::burstLevel, &Lanes::burstLevel },
    { &Voice::drive, &Lanes::drive },                     { &Voice::driveTanh, &Lanes::driveTanh },
    { &Voice::attackStep, &Lanes::attackStep },           { &Voice::releaseCoef, &Lanes::releaseCoef },
    { &Voice::velocityGain, &Lanes::velocityGain },       { &Voice::fadeGain, &Lanes::fadeGain },
    { &Voice::meanSquareCoef, &Lanes::meanSquareCoef },
};

// Copied both ways, by load and store. A value missing here would lose its progress between
// blocks.
template <int width>
const typename VoiceGroup::Lanes<width>::Field VoiceGroup::Lanes<width>::sampleFields[] = {
    { &Voice::pulsePhase, &Lanes::pulsePhase },     { &Voice::pulseIncrement, &Lanes::pulseIncrement },
    { &Voice::pulseAmp, &Lanes::pulseAmp },         { &Voice::periodJitter, &Lanes::periodJitter },
    { &Voice::flutterPhase, &Lanes::flutterPhase }, { &Voice::flutterRateJitter, &Lanes::flutterRateJitter },
    { &Voice::meanSquare, &Lanes::meanSquare },     { &Voice::envelope, &Lanes::envelope },
    { &Voice::releaseProgress, &Lanes::releaseProgress }, { &Voice::dcLastIn, &Lanes::dcLastIn },
    { &Voice::dcLastOut, &Lanes::dcLastOut },
};

template <int width>
inline void VoiceGroup::Lanes<width>::loadControl (int lane, const Voice& voice) noexcept
{
    for (const auto& field : controlFields)
        (this->*field.inLanes)[lane] = voice.*field.inVoice;

    // Only the coefficients are taken; the filters' running state stays in the lanes, as the
    // voice's copy is old during a block.
    for (int i = 0; i < kNumSections; ++i)
        loadCoefficients (sections[i], lane, voice.*kSections[i]);

    flutter[lane] = voice.params.flutter;
    released[lane] = voice.released ? -1 : 0;
    rng[lane] = voice.rng;
}

template <int width>
inline void VoiceGroup::Lanes<width>::load (int lane, const Voice& voice) noexcept
{
    loadControl (lane, voice);
    loadBubbles (lane, voice);

    for (const auto& field : sampleFields)
        (this->*field.inLanes)[lane] = voice.*field.inVoice;

    for (int i = 0; i < kNumSections; ++i)
        loadState (sections[i], lane, voice.*kSections[i]);

    controlCountdown[lane] = voice.controlCountdown;
    live[lane] = -1;
}

// Control values are not written back, because the voice already holds them.
template <int width>
inline void VoiceGroup::Lanes<width>::store (int lane, Voice& voice) const noexcept
{
    storeBubbles (lane, voice);

    for (const auto& field : sampleFields)
        voice.*field.inVoice = (this->*field.inLanes)[lane];

    for (int i = 0; i < kNumSections; ++i)
        storeState (sections[i], lane, voice.*kSections[i]);

    voice.rng = rng[lane];
    voice.controlCountdown = controlCountdown[lane];
}

// firstLane shifts the results within output and producedSamples, so a second group of four lands
// in lanes 4 to 7.
template <int width>
inline void VoiceGroup::renderLanes (Voice* const* voices, int numVoices, int numSamples, int firstLane) noexcept
{
    Lanes<width> lanes;

    for (int lane = 0; lane < width; ++lane)
    {
        if (lane < numVoices)
            lanes.load (lane, *voices[lane]);
        else
            lanes.clear (lane);

        producedSamples[firstLane + lane] = numSamples;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Comes first, so that the whole sample is made with the new control values.
        lanes.runControlTicks (voices);

        // The order of the random draws is part of the sound: puff, noise, flutter, bubbles
        const auto puff = lanes.nextPuff();
        const auto noise = drawBipolar (lanes.rng);
        const auto flutterWave = lanes.nextFlutterWave();
        const auto level = lanes.controlGain (lanes.resonate (puff, noise));
        const auto saturated = lanes.saturate (level, flutterWave);
        const auto out = lanes.addWetLayer (saturated, puff, voices);
        const auto ending = lanes.advanceEnvelopes();
        const auto result = lanes.finish (out);
        // Lanes that have ended are still computed and written; producedSamples tells how many of
        // their samples count.
        for (int lane = 0; lane < width; ++lane)
            output[firstLane + lane][i] = result[lane];

        // A voice that ends keeps its state from this sample on
        if (Lanes<width>::any (ending))
        {
            for (int lane = 0; lane < numVoices; ++lane)
            {
                if (ending[lane] != 0)
                {
                    // Stored at once, because the lane goes on stepping. Clearing live then stops
                    // updates, bubble starts and the final store from overwriting that state. A
                    // voice ending at index 10 has produced 11 samples.
                    lanes.store (lane, *voices[lane]);
                    voices[lane]->active = false;
                    lanes.live[lane] = 0;
                    producedSamples[firstLane + lane] = i + 1;
                }
            }
        }
    }

    for (int lane = 0; lane < numVoices; ++lane)
        if (lanes.live[lane] != 0)
            lanes.store (lane, *voices[lane]);
}

void VoiceGroup::render (Voice* const* voices, int numVoices, int numSamples) noexcept
{

    // Empty lanes cost nearly as much as full ones: eight lanes pay from six voices on, four from
    // four; fewer voices render alone.
    if (cpu::avx2() && numVoices > 5)
    {
        renderEightWithAvx2 (voices, numVoices, numSamples);
        return;
    }

    // Seven voices without AVX2 render as one group of four and three alone; five render as four
    // and one with or without it. Empty lanes therefore occur only at width eight, with six or
    // seven voices.
    for (int first = 0; first < numVoices; first += 4)
    {
        const auto count = std::min (4, numVoices - first);

        if (count <= 3)
            for (int lane = first; lane < first + count; ++lane)
                renderAlone (*voices[lane], numSamples, lane);
        else if (! cpu::avx())
            renderFourWithSse2 (voices + first, count, numSamples, first);
        else
            renderFourWithAvx (voices + first, count, numSamples, first);
    }
}

void VoiceGroup::renderAlone (Voice& voice, int numSamples, int lane) noexcept
{
    // Writes to the same output row a vector lane would use, so callers read the results the same
    // way.
    producedSamples[lane] = LoneVoice::render (voice, output[lane], numSamples);
}

// The same operations in AVX's three-operand form, which saves most register copies, and with
// AVX2 on eight lanes at a time.
TUUT_MATHS_TARGET ("avx2") __attribute__ ((flatten)) void VoiceGroup::renderEightWithAvx2 (Voice* const* voices, int numVoices,
                                                                              int numSamples) noexcept
{
    renderLanes<8> (voices, numVoices, numSamples, 0);
}

// flatten inlines renderLanes into this function, so its body is built for AVX. It may be called
// only once cpu::avx() has said yes, as the instructions would fault on other processors.
TUUT_MATHS_TARGET ("avx") __attribute__ ((flatten)) void VoiceGroup::renderFourWithAvx (Voice* const* voices, int numVoices,
                                                                           int numSamples, int firstLane) noexcept
{
    renderLanes<4> (voices, numVoices, numSamples, firstLane);
}

__attribute__ ((flatten)) void VoiceGroup::renderFourWithSse2 (Voice* const* voices, int numVoices, int numSamples,
                                                             int firstLane) noexcept
{
    renderLanes<4> (voices, numVoices, numSamples, firstLane);
}

} // namespace tuut
