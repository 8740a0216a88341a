#include <processor/TuutomatProcessor.h>

#include <processor/CycleMidi.h>
#include <processor/FactoryBank.h>
#include <processor/FartSynthVoice.h>
#include <processor/FixedText.h>
#include <processor/StateBlock.h>
#include <processor/TextEntryParameters.h>

#include <engine/Maths.h>
#include <engine/SoftClip.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace
{

// Enough for thousands of short events in one block; the buffer never shrinks once grown.
constexpr size_t reservedMidiBytes = 64 * 1024;

juce::String roundedText (float value)
{
    return juce::String (juce::roundToInt (value));
}

juce::String lengthText (float value)
{
    if (value >= tuut::kEndlessFrom)
        return "endlos";

    if (value < 1.0f)
        return roundedText (value * 1000.0f) + " ms";

    return tuut::fixedText (value, 1) + " s";
}

juce::String cheeksText (float value)
{
    if (value < -0.33f)
        return "Knackig";

    if (value > 0.33f)
        return juce::String::fromUTF8 ("Üppig");

    return "Normal";
}

juce::String releaseText (float value)
{
    if (value < 1.0f)
        return roundedText (value * 1000.0f) + " ms";

    return tuut::fixedText (value, 2) + " s";
}

// The value-to-text function of a float parameter; they all ignore the maximum length
std::function<juce::String (float, int)> textFunction (tuut::ValueText kind)
{
    switch (kind)
    {
        case tuut::ValueText::percent: return [] (float value, int) { return roundedText (value * 100.0f) + " %"; };
        case tuut::ValueText::length: return [] (float value, int) { return lengthText (value); };
        case tuut::ValueText::cheeks: return [] (float value, int) { return cheeksText (value); };
        case tuut::ValueText::release: return [] (float value, int) { return releaseText (value); };
        case tuut::ValueText::gain: return [] (float value, int) { return tuut::fixedText (value, 1) + " dB"; };
        case tuut::ValueText::choice: break;
    }

    return nullptr;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const tuut::ParameterInfo& info)
{
    const juce::ParameterID id { info.id, 1 };
    const auto name = juce::String::fromUTF8 (info.name);

    if (info.isChoice())
    {
        juce::StringArray choices;

        for (int i = 0; i < info.numChoices(); ++i)
            choices.add (juce::String::fromUTF8 (info.choices[(size_t) i]));

        return std::make_unique<tuut::ChoiceParameter> (id, name, choices, (int) info.defaultValue);
    }

    return std::make_unique<tuut::FloatParameter> (id, name,
                                                   juce::NormalisableRange<float> (info.start, info.end, info.step, info.skew),
                                                   info.defaultValue,
                                                   juce::AudioParameterFloatAttributes().withStringFromValueFunction (textFunction (info.text)));
}

// Newer JUCE's rule: equal within the smallest normal float or one epsilon of the larger
// magnitude; non-finite values compare exactly. 7.0.5's version uses a different tolerance.
bool approximatelyEqual (float a, float b)
{
    // The difference of two equal infinities is not a number and would count as a change, so such
    // values never reach the subtraction.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    // The first limit serves values at or near zero, where the relative one shrinks to almost
    // nothing.
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

constexpr auto typeIndex = tuut::parameterIndex ("type");
constexpr auto modeIndex = tuut::parameterIndex ("mode");
constexpr auto cabinIndex = tuut::parameterIndex ("cabin");
constexpr auto gainIndex = tuut::parameterIndex ("gain");

// The parameters the voices take as they are, each with the setting it gives
struct VoiceSetting
{
    std::size_t parameter;
    float tuut::Params::*setting;
};

constexpr VoiceSetting voiceSettings[] {
    { tuut::parameterIndex ("pressure"), &tuut::Params::pressure },
    { tuut::parameterIndex ("length"), &tuut::Params::length },
    { tuut::parameterIndex ("flutter"), &tuut::Params::flutter },
    { tuut::parameterIndex ("wetness"), &tuut::Params::wetness },
    { tuut::parameterIndex ("tension"), &tuut::Params::tension },
    { tuut::parameterIndex ("cheeks"), &tuut::Params::cheeks },
    { tuut::parameterIndex ("sag"), &tuut::Params::sag },
    { tuut::parameterIndex ("release"), &tuut::Params::release },
};

constexpr bool namesParameters()
{
    for (const auto& voiceSetting : voiceSettings)
        if (voiceSetting.parameter >= tuut::kParameters.size())
            return false;

    return std::max ({ typeIndex, modeIndex, cabinIndex, gainIndex }) < tuut::kParameters.size();
}

static_assert (namesParameters(), "every parameter the audio path reads is in the table");

// juce::Decibels::decibelsToGain for the gain's range (above -100 dB), with the project's own pow
float gainOfDecibels (float decibels)
{
    return tuut::maths::pow (10.0f, decibels * 0.05f);
}

// A block of exact zeros that no one wrote into leaves the gain and the clipper as it went in
// while the gain holds still at a finite value not below zero: +0 times it is +0, which tanh and
// the limits keep, and the ramp gives that value without moving.
bool keepsSilence (const juce::AudioBuffer<float>& buffer, const juce::SmoothedValue<float>& gain)
{
    return buffer.hasBeenCleared() && ! gain.isSmoothing() && gain.getTargetValue() >= 0.0f
        && gain.getTargetValue() <= std::numeric_limits<float>::max();
}

} // namespace

TuutomatProcessor::TuutomatProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, tuut::stateFormat::rootTag, createLayout())
{
    for (size_t i = 0; i < tuut::kParameters.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (tuut::kParameters[i].id);

    for (int i = 0; i < StealingSynthesiser::maxVoices; ++i)
        synth.addVoice (new FartSynthVoice (voiceInputs));

    synth.addSound (new FartSound());
    synth.setNoteStealingEnabled (true);

    // The tree starts from each parameter's own value, snapped to its range's steps. JUCE 8's tree
    // keeps the unsnapped default where the skew does not give it back exactly ("length" would
    // read 3.00000024 s), and takes no value within a float's step of the one it has; 7.0.5's
    // snaps it, and this changes nothing there.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ranged->sendValueChangedMessageToListeners (ranged->getValue());
            apvts.state.getChildWithProperty (tuut::stateFormat::idAttribute, ranged->paramID)
                .setProperty (tuut::stateFormat::valueAttribute, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        }

    markPreset (bank::programNames()[0]);
}

std::vector<float> TuutomatProcessor::normalisedValues() const
{
    std::vector<float> values;

    for (auto* parameter : getParameters())
        values.push_back (parameter->getValue());

    return values;
}

void TuutomatProcessor::markPreset (const juce::String& name)
{
    chosenPreset = { name, normalisedValues() };
}

juce::AudioProcessorValueTreeState::ParameterLayout TuutomatProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& info : tuut::kParameters)
        layout.add (makeParameter (info));

    return layout;
}

const juce::String TuutomatProcessor::getName() const
{
    return "Tuutomat";
}

void TuutomatProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that is no number, or none, leaves the processor unprepared: it plays silence
    hasPlayableRate = std::isfinite (sampleRate) && sampleRate > 0.0;

    if (! hasPlayableRate)
        return;

    // Changing the rate stops every sounding voice (the synthesiser's own rule); the same rate keeps them
    synth.setCurrentPlaybackSampleRate (sampleRate);

    currentSampleRate = sampleRate;
    reverbSmoothingSamples = static_cast<int> (std::ceil (0.01 * sampleRate)) + 1; // the reverb's 10 ms ramps
    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverbAtRest = true;
    reverbSilentInputSamples = 0;
    reverbSettlingSamples = reverbSmoothingSamples;

    outputGain.reset (sampleRate, 0.02);
    lastCabin = -1.0f;
    outputGain.setCurrentAndTargetValue (gainOfDecibels (rawValues[gainIndex]->load()));

    keyboardState.reset();
    keyboardMidi.ensureSize (reservedMidiBytes);
    blockMidi.ensureSize (reservedMidiBytes);

    updateParameters();
    announceParametersToLv2Host();
}

void TuutomatProcessor::releaseResources()
{
}

void TuutomatProcessor::updateParameters()
{
    auto& params = voiceInputs.params;
    params.type = static_cast<tuut::Type> (juce::jlimit (0, tuut::kNumTypes - 1, static_cast<int> (rawValues[typeIndex]->load())));
    params.oneShot = rawValues[modeIndex]->load() > 0.5f;

    for (const auto& [parameter, setting] : voiceSettings)
        params.*setting = rawValues[parameter]->load();

    // Reconfiguring the reverb is not free: only a real change of "cabin" does it
    const auto cabin = rawValues[cabinIndex]->load();

    if (! approximatelyEqual (cabin, lastCabin))
    {
        lastCabin = cabin;

        juce::Reverb::Parameters reverbParameters;
        reverbParameters.roomSize = 0.3f;
        reverbParameters.damping = 0.25f;
        reverbParameters.wetLevel = 0.7f * cabin;
        reverbParameters.dryLevel = 1.0f - 0.35f * cabin;
        reverbParameters.width = 0.7f;
        reverbParameters.freezeMode = 0.0f;
        reverb.setParameters (reverbParameters);
        reverbSettlingSamples = reverbSmoothingSamples;
    }

    outputGain.setTargetValue (gainOfDecibels (rawValues[gainIndex]->load()));
}

// The host's events are copied whole, in time linear in their number (the buffer's addEvent looks
// for each event's place from the start, which makes a block of many events at one instant cost
// their number squared); the keyboard's few events are added to them. A host block too large to
// copy is played as it is, and the keyboard's events wait for the next block.
const juce::MidiBuffer& TuutomatProcessor::withKeyboardEvents (const juce::MidiBuffer& hostMidi, int numSamples)
{
    if (keyboardMidi.isEmpty())
        return hostMidi;

    if ((size_t) (hostMidi.data.size() + keyboardMidi.data.size()) > reservedMidiBytes)
        return hostMidi;

    blockMidi.clear();
    blockMidi.data.addArray (hostMidi.data);

    for (const auto metadata : keyboardMidi)
        blockMidi.addEvent (metadata.data, metadata.numBytes, juce::jlimit (0, numSamples - 1, metadata.samplePosition));

    keyboardMidi.clear();
    return blockMidi;
}

void TuutomatProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    buffer.clear();

    // Before the first prepareToPlay the voices have no sample rate to play at
    if (! hasPlayableRate || synth.getSampleRate() <= 0.0)
    {
        midiMessages.clear();
        return;
    }

    updateParameters();

    // The device's own MIDI of this part of its cycle goes with the keyboard's: it updates the
    // keyboard's notes as the keyboard's new events are added
    if (auto* cycleMidi = tuut::CycleMidi::active.load (std::memory_order_acquire))
        cycleMidi->takeBlock (keyboardMidi, numSamples);

    // The keyboard's new events first: the host's events then update the keyboard's notes
    keyboardState.processNextMidiBuffer (keyboardMidi, 0, numSamples, true);
    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, false);
    const auto& events = withKeyboardEvents (midiMessages, numSamples);

    for (const auto metadata : events)
    {
        const auto message = metadata.getMessage();

        if (message.isControllerOfType (1))
            voiceInputs.modWheel = static_cast<float> (message.getControllerValue()) / 127.0f;
    }

    synth.renderNextBlock (buffer, events, 0, numSamples);
    synth.publishSoundingNotes (soundingNotes);

    applyReverb (buffer);

    midiMessages.clear();

    if (keepsSilence (buffer, outputGain))
        return;

    // tanh is the only limiter: no sample reaches ±1
    auto* const* channels = buffer.getArrayOfWritePointers();
    std::array<float, 256> gains;

    for (int start = 0; start < numSamples; start += (int) gains.size())
    {
        const auto count = std::min ((int) gains.size(), numSamples - start);

        for (int i = 0; i < count; ++i)
            gains[(size_t) i] = outputGain.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            tuut::softClip (channels[channel] + start, gains.data(), count);
    }
}

// juce::Reverb's denormal guard (add and subtract 0.1) leaves its tail circling at about -120 dB
// for ever. So once its input has been silent for the whole tail length, the reverb is cleared;
// while it is clear, its input silent and its smoothers settled, running it would only give
// zeros, so it is skipped.
void TuutomatProcessor::applyReverb (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    // Must be read before the write pointers below are taken, since getWritePointer() ends the
    // cleared state.
    const auto inputSilent = buffer.hasBeenCleared(); // no voice has written into this block

    if (numChannels == 0 || (inputSilent && reverbAtRest && reverbSettlingSamples <= 0))
        return;

    if (numChannels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else
        reverb.processMono (buffer.getWritePointer (0), numSamples);

    reverbSettlingSamples = std::max (0, reverbSettlingSamples - numSamples);
    // Any sounding block starts the count of silent samples again.
    reverbSilentInputSamples = inputSilent ? reverbSilentInputSamples + numSamples : 0;
    reverbAtRest = reverbAtRest && inputSilent;

    // At 48 kHz the limit is 144000 samples, reached in the 282nd silent block of 512.
    if (! reverbAtRest && reverbSilentInputSamples >= static_cast<int> (getTailLengthSeconds() * currentSampleRate))
    {
        reverb.reset();
        reverbAtRest = true;
    }
}

double TuutomatProcessor::getTailLengthSeconds() const
{
    // Also sets how long applyReverb() waits before clearing the reverb, so a shorter time would
    // cut its tail sooner.
    return 3.0;
}

bool TuutomatProcessor::acceptsMidi() const
{
    return true;
}

bool TuutomatProcessor::producesMidi() const
{
    return false;
}

bool TuutomatProcessor::isMidiEffect() const
{
    return false;
}

bool TuutomatProcessor::isPlugin() const noexcept
{
    return wrapperType == wrapperType_LV2 || wrapperType == wrapperType_VST3;
}

// The editor belongs to the plug-in (TuutomatPlugin)
juce::AudioProcessorEditor* TuutomatProcessor::createEditor()
{
    return nullptr;
}

bool TuutomatProcessor::hasEditor() const
{
    return false;
}

int TuutomatProcessor::getNumPrograms()
{
    return bank::programNames().size();
}

int TuutomatProcessor::getCurrentProgram()
{
    return currentProgram;
}

void TuutomatProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram = index;
    bank::applyProgram (index, *this);
    markPreset (getProgramName (index));
}

const juce::String TuutomatProcessor::getProgramName (int index)
{
    return bank::programNames()[index];
}

void TuutomatProcessor::changeProgramName (int, const juce::String&)
{
}

bool TuutomatProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // These are the two layouts the rendering handles: one channel goes through processMono(), two
    // go through processStereo().
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

namespace
{
    thread_local TuutomatProcessor* newestOnThisThread = nullptr;
}

TuutomatProcessor* TuutomatProcessor::takeNewestOnThisThread() noexcept
{
    return std::exchange (newestOnThisThread, nullptr);
}

TuutomatProcessor* TuutomatProcessor::recordNewestOnThisThread (TuutomatProcessor* processor) noexcept
{
    return newestOnThisThread = processor;
}
