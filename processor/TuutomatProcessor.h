#pragma once

#include <engine/Params.h>
#include <processor/CabinReverb.h>
#include <processor/FartSynthesiser.h>
#include <processor/SoundHistory.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in's processor: the twelve parameters, the keyboard state shared with the editor,
// the synthesiser with its 32 voices, the "cabin" reverb and the output stage.
class TuutomatProcessor : public juce::AudioProcessor
{
public:
    TuutomatProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Whether setStateInformation takes the block: it is a usable state, and what it loads saves
    // again to a block that loads
    bool canLoadState (const void* data, std::size_t size) const;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Whether a plug-in host (LV2, VST3) runs this instance, not the standalone app or a tool
    bool isPlugin() const noexcept;

    // The processor the plug-in wrapper last made on this thread, taken once: the LV2 entry point
    // finds an instance's processor so, as the wrapper keeps it to itself
    static TuutomatProcessor* takeNewestOnThisThread() noexcept;

    // Records a processor the plug-in wrapper is given, for takeNewestOnThisThread, and returns it
    static TuutomatProcessor* recordNewestOnThisThread (TuutomatProcessor* processor) noexcept;

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;

    // Every parameter's normalised value, in parameter order
    std::vector<float> normalisedValues() const;

    // The preset last chosen and the values it gave, against which the editor marks the sound
    // as changed. Message thread only.
    struct ChosenPreset
    {
        juce::String name;
        std::vector<float> values;
    };

    ChosenPreset chosenPreset;

    // Marks the current sound as the preset of that name
    void markPreset (const juce::String& name);

    SoundHistory history { *this };

    // The notes that sound, for the cushion bench
    SoundingNotes soundingNotes;

private:
    friend struct TuutomatProcessorProbe; // lets the tests look at the audio path's members

    void updateParameters();
    void applyReverb (juce::AudioBuffer<float>& buffer);
    void announceParametersToLv2Host();
    const juce::MidiBuffer& withKeyboardEvents (const juce::MidiBuffer& hostMidi, int numSamples);
    void markLoadedSound();

    FartSynthesiser synth;
    CabinReverb reverb;
    tuut::VoiceInputs voiceInputs;
    float lastCabin = -1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;

    // Every parameter's plain value, in the table's order, for the audio thread
    std::array<std::atomic<float>*, tuut::kParameters.size()> rawValues {};

    // Whether the reverb holds nothing but silence, how long its input has been silent, and how
    // many samples its gain smoothers still need after a change of settings
    bool reverbAtRest = true;
    int reverbSilentInputSamples = 0;
    int reverbSettlingSamples = 0;
    int reverbSmoothingSamples = 442;
    double currentSampleRate = 44100.0;
    bool hasPlayableRate = false;

    // The editor keyboard's events, and the host's block with them merged in; both reserved, so
    // that merging allocates nothing on the audio thread
    juce::MidiBuffer keyboardMidi, blockMidi;

    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuutomatProcessor)
};
