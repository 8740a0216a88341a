/*
 * Records undo steps by comparing snapshots of the sound taken before and after a change. A change
 * arrives either through perform or as parameter gestures heard from the processor, and both ways
 * end in keep, which hands a Step to the undo manager. The busy flag is set while perform or
 * restore runs, so that the listener callbacks ignore the gestures these cause.
 */
#include <processor/SoundHistory.h>
#include <processor/TuutomatProcessor.h>

class SoundHistory::Step : public juce::UndoableAction
{
public:
    Step (SoundHistory& h, Snapshot b, Snapshot a) : history (h), before (std::move (b)), after (std::move (a)) {}

    // The first perform is the change already made; later ones are redos
    bool perform() override
    {
        if (! done)
            done = true;
        else
            history.restore (after);

        return true;
    }

    bool undo() override
    {
        history.restore (before);
        return true;
    }

private:
    SoundHistory& history;
    const Snapshot before, after;
    bool done = false;
};

bool SoundHistory::Snapshot::operator== (const Snapshot& other) const
{
    // The preset counts too, so choosing another preset with identical parameter values is still a
    // step.
    return values == other.values && preset == other.preset && presetValues == other.presetValues;
}

SoundHistory::SoundHistory (TuutomatProcessor& p) : processor (p)
{
    processor.addListener (this);
}

SoundHistory::~SoundHistory()
{
    processor.removeListener (this);
}

SoundHistory::Snapshot SoundHistory::snapshot() const
{
    return { processor.normalisedValues(), processor.chosenPreset.name, processor.chosenPreset.values };
}

// Each parameter that moves does so as a gesture of its own, so that hosts record it
void SoundHistory::restore (const Snapshot& s)
{
    // Without the flag, the gestures below would come back through the listener and be kept as new
    // steps in the middle of an undo or redo.
    const juce::ScopedValueSetter<bool> restoring (busy, true);
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size() && i < (int) s.values.size(); ++i)
    {
        auto* parameter = parameters[i];

        if (parameter->getValue() != s.values[(size_t) i])
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (s.values[(size_t) i]);
            parameter->endChangeGesture();
        }
    }

    processor.chosenPreset = { s.preset, s.presetValues };
}

void SoundHistory::keep (Snapshot before)
{
    auto after = snapshot();

    if (after == before)
        return;

    // Without a new transaction the undo manager would join this step to the previous one and undo
    // both together.
    undoManager.beginNewTransaction();
    // The undo manager owns the Step from here on and performs it at once; steps that could still
    // be redone are dropped.
    undoManager.perform (new Step (*this, std::move (before), std::move (after)));
}

void SoundHistory::perform (const std::function<void()>& change)
{
    auto before = snapshot();

    {
        const juce::ScopedValueSetter<bool> changing (busy, true);
        change();
    }

    keep (std::move (before));
}

bool SoundHistory::undo()
{
    return undoManager.undo();
}

bool SoundHistory::redo()
{
    return undoManager.redo();
}

bool SoundHistory::canUndo() const
{
    return undoManager.canUndo();
}

bool SoundHistory::canRedo() const
{
    return undoManager.canRedo();
}

void SoundHistory::addChangeListener (juce::ChangeListener* listener)
{
    undoManager.addChangeListener (listener);
}

void SoundHistory::removeChangeListener (juce::ChangeListener* listener)
{
    undoManager.removeChangeListener (listener);
}

void SoundHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    if (busy)
        return;

    // Overlapping gestures make one step: with two parameters held, the count runs 1, 2, 1, 0, the
    // snapshot is taken at the first begin and compared at the last end.
    if (openGestures++ == 0)
        beforeGesture = snapshot();
}

void SoundHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    // An end may arrive with no gesture counted, if its begin came while busy; the count must not
    // fall below zero.
    if (busy || openGestures == 0)
        return;

    if (--openGestures == 0)
        keep (beforeGesture);
}
