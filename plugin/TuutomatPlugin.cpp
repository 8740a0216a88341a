/*
 * Pairs the processor with its editor and supplies the factory function, which passes each new
 * instance through recordNewestOnThisThread on its way to the caller.
 */
#include <plugin/TuutomatPlugin.h>

#include <editor/DisplayConnection.h>
#include <editor/TuutomatEditor.h>

TuutomatPlugin::TuutomatPlugin()
{
    if (isPlugin())
        tuut::display::closeWhileUnused();
}

juce::AudioProcessorEditor* TuutomatPlugin::createEditor()
{
    return new TuutomatEditor (*this);
}

bool TuutomatPlugin::hasEditor() const
{
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return TuutomatProcessor::recordNewestOnThisThread (new TuutomatPlugin());
}
