#pragma once

#include <processor/TuutomatProcessor.h>

// The instrument as the plug-in formats and the app run it: the processor with its editor. The
// processor alone, as the renderer runs it, has none and links no editor code.
class TuutomatPlugin : public TuutomatProcessor
{
public:
    TuutomatPlugin();

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuutomatPlugin)
};
