/*
 * Connects one engine voice to JUCE's synthesiser: note events start or release the voice, and
 * rendering mixes its mono output into the buffer with the note's pan gains. renderNextBlock
 * drives a group holding this voice alone, with voiceToRender as the step before the group renders
 * and addRendered as the step after it.
 */
#include <processor/FartSynthVoice.h>

#include <engine/Maths.h>

#include <algorithm>

namespace
{

// Semitones of a 14-bit pitch-wheel position: ±2 around the centre 8192.
float bendOf (int wheelPosition) noexcept
{
    // Position 0 gives -2, 8192 gives 0 and 16383 just under 2.
    return static_cast<float> (wheelPosition - 8192) * (1.0f / 8192.0f) * 2.0f;
}

} // namespace

bool FartSynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<FartSound*> (sound) != nullptr;
}

void FartSynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    ++noteCounter;
    voice.start (*inputs, midiNoteNumber, velocity, bendOf (currentPitchWheelPosition),
                 static_cast<float> (getSampleRate()), noteCounter);

    // Constant-power pan by note: centred at 60, leaning out to notes 12 and 108
    const auto spread = static_cast<float> (midiNoteNumber - 60) / 48.0f;
    // 0.5105088 is 0.65 * pi / 4, the angle at note 12, so lower notes keep that note's pan. At 60
    // the angle is pi / 4, where cosine and sine times sqrt2 are both 1 and each side gets
    // centreGain.
    const auto angle = spread < -1.0f ? 0.5105088f
                                      : (1.0f + 0.35f * std::min (spread, 1.0f)) * juce::MathConstants<float>::pi / 4.0f;
    gainLeft = tuut::maths::cos (angle) * juce::MathConstants<float>::sqrt2 * centreGain;
    gainRight = tuut::maths::sin (angle) * juce::MathConstants<float>::sqrt2 * centreGain;
}

// A one-shot note ignores a release with tail-off and plays to its own end; a held one is only
// marked released, and addRendered frees it once the engine voice is inactive.
void FartSynthVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        voice.active = false;
        clearCurrentNote();
    }
    else if (! voice.oneShot)
    {
        voice.released = true;
    }
}

void FartSynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    voice.bend = bendOf (newPitchWheelValue);
}

void FartSynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    tuut::VoiceGroup group;

    for (int done = 0; done < numSamples; done += tuut::VoiceGroup::maxSamples)
    {
        // Asked again for each chunk, because the voice may have ended in the one before.
        auto* engine = voiceToRender();

        if (engine == nullptr)
            return;

        group.render (&engine, 1, std::min (tuut::VoiceGroup::maxSamples, numSamples - done));
        addRendered (buffer, startSample + done, group, 0);
    }
}

void FartSynthVoice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    // A rate of 0 leaves the engine's previous rate in place.
    if (newRate > 0.0)
        voice.sampleRate = static_cast<float> (newRate);
}

tuut::Voice* FartSynthVoice::voiceToRender() noexcept
{
    if (! voice.active)
        return nullptr;

    voice.params = inputs->params;
    voice.modWheel = inputs->modWheel;
    return &voice;
}

void FartSynthVoice::addRendered (juce::AudioBuffer<float>& buffer, int startSample, const tuut::VoiceGroup& group, int lane)
{
    const auto numSamples = group.produced (lane);
    const auto* samples = group.samples (lane);

    if (buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0, startSample);
        auto* right = buffer.getWritePointer (1, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += samples[i] * gainLeft;
            right[i] += samples[i] * gainRight;
        }
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* mono = buffer.getWritePointer (0, startSample);

        for (int i = 0; i < numSamples; ++i)
            mono[i] += samples[i] * centreGain;
    }

    // Checked after mixing, so the voice's last samples are heard before the synthesiser may reuse
    // it.
    if (! voice.active)
        clearCurrentNote();
}
