#include "processor/RostverkProcessor.h"

#include "bank/FactoryBank.h"
#include "processor/StateBlock.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace
{
    const juce::Identifier groupProperty ("group");
    const juce::Identifier presetProperty ("preset");
    const juce::Identifier textProperty ("text");
    const char* const stateType = "ROSTVERK";   // the parameter tree's type: the state's root element
    const juce::Identifier paramTag ("PARAM");  // the framework's element for one parameter
    const juce::Identifier paramIdAttribute ("id");
    const juce::Identifier paramValueAttribute ("value");
    const char* const defaultGroup = "ROBOT";   // reported while no voice group is known

    juce::Array<int> everyParameter()
    {
        juce::Array<int> indices;
        for (int i = 0; i < numParams; ++i)
            indices.add (i);
        return indices;
    }

    bool isDiscrete (const ParamDescriptor& row) noexcept
    {
        return row.type != paramFloat;
    }

    /** Row index of a parameter ID, or -1. */
    int rowOf (const juce::String& id)
    {
        static const std::map<juce::String, int> rows = []
        {
            std::map<juce::String, int> byId;
            for (int i = 0; i < numParams; ++i)
                byId.emplace (getParamDescriptors()[i].id, i);
            return byId;
        }();

        const auto found = rows.find (id);
        return found != rows.end() ? found->second : -1;
    }

    /** Everything a state block restores, checked and mended before anything is changed. */
    struct StoredState
    {
        std::array<float, numParams> values {};
        int preset = -1;
        juce::String group;   // empty: no voice group is stored, "ROBOT" is reported
        juce::String text;
    };

    /** What a state document holds, or nothing when it cannot be taken as a whole.

        Refused (the instrument keeps its whole current state): an element other than "ROSTVERK",
        no "text" attribute, or any of the 52 parameters without a "PARAM" entry whose "value"
        reads as a finite number ("nan", "inf", "", "abc" included). Such a block has lost part
        of a sound or was never one of ours; loading what is left would mix it with the current
        sound or with defaults, and the user would hear something that was never stored.

        Taken, with these mended: a parameter value outside its range is clamped (as every other
        road into the parameters does); a "preset" that is missing or not a whole bank index makes
        the sound one that is not from the bank (-1), since the parameters still carry it in full;
        a "group" that is not one of the twelve voice groups is dropped, so "ROBOT" is reported;
        with a bank index the group is always that sound's, so the two never disagree.
        Unknown parameters and other extra entries are ignored; of two entries for one parameter
        the first counts. */
    std::optional<StoredState> readStoredState (const StateDocument& document)
    {
        const auto* text = document.root.attribute (textProperty);
        if (document.root.name != stateType || text == nullptr)
            return std::nullopt;

        StoredState stored;
        stored.text = text->substring (0, maxTextLength);

        const ParamDescriptor* rows = getParamDescriptors();
        std::array<bool, numParams> found {};
        for (const auto& entry : document.children)
        {
            const auto* id = entry.attribute (paramIdAttribute);
            if (entry.name != paramTag.toString() || id == nullptr)
                continue;

            const int i = rowOf (*id);
            if (i < 0 || found[(size_t) i])
                continue;

            const auto* valueText = entry.attribute (paramValueAttribute);
            const auto value = valueText != nullptr ? readStateNumber (*valueText) : std::nullopt;
            if (! value.has_value())
                return std::nullopt;

            // Clamped as a double: a huge finite value must not become an infinite float.
            stored.values[(size_t) i] = (float) juce::jlimit ((double) rows[i].minValue, (double) rows[i].maxValue, *value);
            found[(size_t) i] = true;
        }

        for (const bool present : found)
            if (! present)
                return std::nullopt;

        const auto& bank = getFactoryBank();
        const auto* presetText = document.root.attribute (presetProperty);
        const auto preset = presetText != nullptr ? readStateNumber (*presetText) : std::nullopt;
        if (preset.has_value() && *preset >= 0.0 && *preset < (double) bank.size() && *preset == std::floor (*preset))
            stored.preset = (int) *preset;

        const auto* group = document.root.attribute (groupProperty);
        if (isBankIndex (stored.preset))
            stored.group = bank[(size_t) stored.preset].group;
        else if (group != nullptr && getVoiceGroups().contains (*group))
            stored.group = *group;

        return stored;
    }

    /** The normalised value that makes the parameter read exactly v, when there is one; else the
        nearest. A normalised value n reaches what the processor reads through three float
        conversions (the parameter's value is convertFrom0to1 (n); the parameter tree takes its
        getValue back out through convertFrom0to1), and on a skewed range convertTo0to1 (v) can
        land a float step beside v. Every value a state stores was reached from some n, so a
        bisection over the floats from 0 to 1 (ordered like their bit patterns) finds it. */
    float normalisedReaching (const juce::RangedAudioParameter& parameter, float v)
    {
        auto reached = [&parameter] (float n)
        {
            return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (n)));
        };
        auto bitsOf = [] (float f) { juce::uint32 u; std::memcpy (&u, &f, sizeof u); return u; };
        auto floatOf = [] (juce::uint32 u) { float f; std::memcpy (&f, &u, sizeof f); return f; };

        const float guess = parameter.convertTo0to1 (v);
        if (reached (guess) == v)
            return guess;

        juce::uint32 low = bitsOf (0.0f), high = bitsOf (1.0f);
        while (low < high)
        {
            const juce::uint32 middle = low + (high - low) / 2;
            if (reached (floatOf (middle)) < v)
                low = middle + 1;
            else
                high = middle;
        }

        // Rounding can make the reached values wobble by a step around v: look beside the result.
        constexpr juce::uint32 wobble = 4;
        float best = guess;
        float bestError = std::abs (reached (guess) - v);
        for (juce::uint32 b = low > wobble ? low - wobble : 0; b <= std::min (low + wobble, bitsOf (1.0f)); ++b)
        {
            const float error = std::abs (reached (floatOf (b)) - v);
            if (error < bestError)
            {
                best = floatOf (b);
                bestError = error;
            }
        }
        return best;
    }

    /** A parameter that a host set to a non-finite value is read as its default (the audio
        thread does the same) and is stored so: a stored "nan" would make the whole state be
        refused when it is loaded again. */
    void storeNonFiniteValuesAsDefaults (juce::ValueTree& state)
    {
        for (auto entry : state)
        {
            if (! entry.hasType (paramTag))
                continue;
            const int row = rowOf (entry.getProperty (paramIdAttribute).toString());
            if (row >= 0 && ! std::isfinite ((double) entry.getProperty (paramValueAttribute)))
                entry.setProperty (paramValueAttribute, (double) getParamDescriptors()[row].defaultValue, nullptr);
        }
    }
}

juce::Array<int> diceSectionParameters (int section)
{
    juce::Array<int> indices;
    auto appendRange = [&indices] (int first, int last)
    {
        for (int i = first; i <= last; ++i)
            indices.add (i);
    };

    switch (section)
    {
        case 1: appendRange (2, 10); break;
        case 2: appendRange (11, 20); break;
        case 3: appendRange (22, 29); break;
        case 4: appendRange (30, 35); break;
        case 5: appendRange (36, 50); break;
        default: appendRange (2, 50); break;
    }

    indices.removeAllInstancesOf (ParamIndex::frys);
    indices.removeAllInstancesOf (ParamIndex::input);
    return indices;
}

void RostverkProcessor::selectPreset (int index)
{
    loadFactorySound (index, ChangeOrigin::musician);
}

void RostverkProcessor::loadFactorySound (int index, ChangeOrigin origin)
{
    if (! isBankIndex (index))
        return;

    const juce::ScopedLock lock (stateLock);
    pushUndoSnapshot();

    const auto values = getPresetValues (index);
    applyParameterValues (values.data(), everyParameter());

    const auto& preset = getFactoryBank()[(size_t) index];
    currentPreset.exchange (index);
    voiceGroup = preset.group;
    text = preset.phrase;
    rebuildScore();
    resetPending.exchange (true);
    noticeNewSound (origin);
}

void RostverkProcessor::applyParameterValues (const float* values, const juce::Array<int>& indices)
{
    const juce::ScopedLock lock (stateLock);
    const ParamDescriptor* rows = getParamDescriptors();
    for (const int p : indices)
    {
        if ((unsigned int) p >= (unsigned int) numParams)
            continue;

        auto* parameter = apvts.getParameter (rows[p].id);
        if (parameter == nullptr)
            continue;

        const float v = juce::jlimit (rows[p].minValue, rows[p].maxValue, values[p]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    }
}

juce::String RostverkProcessor::getCurrentGroup() const
{
    const juce::ScopedLock lock (stateLock);
    const int preset = currentPreset.load();
    if (isBankIndex (preset))
        return getFactoryBank()[(size_t) preset].group;
    return voiceGroup.isEmpty() ? juce::String (defaultGroup) : voiceGroup;
}

void RostverkProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock lock (stateLock);
        state = apvts.copyState();
        if (voiceGroup.isNotEmpty())
            state.setProperty (groupProperty, voiceGroup, nullptr);
        state.setProperty (presetProperty, currentPreset.load(), nullptr);
        state.setProperty (textProperty, text, nullptr);
    }
    storeNonFiniteValuesAsDefaults (state);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// A restore is all or nothing (see readStoredState for what is refused and what is mended).
// The block is read by the state reader, never by the framework's XML parser, and before the
// lock is taken. A restore gives every parameter back its stored value to the bit, resets the
// engine like a sound load and takes no undo snapshot. A restore by the host (a reopened session,
// a preset file) starts a fresh history, as a new instance does: what came before belongs to
// another session, and a host may re-apply a program just before it. The undo action restores
// through here too and keeps the rest of its history.
void RostverkProcessor::restoreState (const void* data, int sizeInBytes, ChangeOrigin origin)
{
    const auto document = readStateBlock (data, sizeInBytes);
    if (! document.has_value())
        return;

    const auto stored = readStoredState (*document);
    if (! stored.has_value())
        return;

    const juce::ScopedLock lock (stateLock);
    if (origin == ChangeOrigin::hostRestore)
        undoHistory.clear();
    restoreParameterValues (stored->values.data());
    currentPreset.exchange (stored->preset);
    voiceGroup = stored->group;
    text = stored->text;

    // The editor refreshes its sound display on a change of either member; a restore may bring
    // a sound from outside the bank while it already shows another such sound.
    if (stored->preset < 0)
        ++randomSoundCount;

    rebuildScore();
    resetPending.exchange (true);
    noticeNewSound (origin);
}

void RostverkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes, ChangeOrigin::hostRestore);
}

void RostverkProcessor::restoreParameterValues (const float* values)
{
    const ParamDescriptor* rows = getParamDescriptors();
    for (int p = 0; p < numParams; ++p)
        if (auto* parameter = apvts.getParameter (rows[p].id))
            parameter->setValueNotifyingHost (normalisedReaching (*parameter, values[p]));
}

void RostverkProcessor::pushUndoSnapshot()
{
    const juce::ScopedLock lock (stateLock);
    juce::MemoryBlock snapshot;
    getStateInformation (snapshot);
    undoHistory.push_back (std::move (snapshot));
    while (undoHistory.size() > (size_t) maxUndoSnapshots)
        undoHistory.pop_front();
}

bool RostverkProcessor::undoLastChange()
{
    const juce::ScopedLock lock (stateLock);
    if (undoHistory.empty())
        return false;

    const juce::MemoryBlock snapshot (std::move (undoHistory.back()));
    undoHistory.pop_back();
    restoreState (snapshot.getData(), (int) snapshot.getSize(), ChangeOrigin::musician);
    return true;
}

// Floats are drawn evenly over the knob's travel (skewed ranges included), so a roll lands
// where the knob would; whole-step parameters take each of their steps equally often.
void RostverkProcessor::rollSectionDice (int section)
{
    const juce::ScopedLock lock (stateLock);
    pushUndoSnapshot();

    const ParamDescriptor* rows = getParamDescriptors();
    const auto indices = diceSectionParameters (section);
    std::array<float, numParams> values {};
    for (const int p : indices)
    {
        const auto& row = rows[p];
        if (isDiscrete (row))
        {
            values[(size_t) p] = row.minValue + (float) diceRandom.nextInt (roundHalfAway (row.maxValue - row.minValue) + 1);
        }
        else if (auto* parameter = apvts.getParameter (row.id))
        {
            values[(size_t) p] = parameter->convertFrom0to1 (diceRandom.nextFloat());
        }
    }
    applyParameterValues (values.data(), indices);
    noticeNewSound (ChangeOrigin::musician);
}

// Two different sounds of the current voice group are mixed with one random share: floats lie
// that far between the two, and each whole-step parameter comes from the second sound with that
// chance. The text and its language stay, so the same words sound through the new voice.
void RostverkProcessor::rollGroupDice()
{
    const juce::ScopedLock lock (stateLock);
    const juce::String group = getCurrentGroup();
    const auto& bank = getFactoryBank();
    juce::Array<int> members;
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].group == group)
            members.add ((int) i);

    if (members.size() < 2)
        return;

    pushUndoSnapshot();

    const int firstPick = diceRandom.nextInt (members.size());
    int secondPick = diceRandom.nextInt (members.size() - 1);
    if (secondPick >= firstPick)
        ++secondPick;

    const auto first = getPresetValues (members[firstPick]);
    const auto second = getPresetValues (members[secondPick]);
    const float share = diceRandom.nextFloat();

    const ParamDescriptor* rows = getParamDescriptors();
    std::array<float, numParams> blend {};
    juce::Array<int> indices;
    for (int p = 0; p < numParams; ++p)
    {
        if (p == ParamIndex::lang)
            continue;

        const size_t i = (size_t) p;
        if (isDiscrete (rows[p]))
            blend[i] = diceRandom.nextFloat() < share ? second[i] : first[i];
        else
            blend[i] = first[i] + share * (second[i] - first[i]);
        indices.add (p);
    }
    applyParameterValues (blend.data(), indices);

    currentPreset.exchange (-1);
    voiceGroup = group;
    ++randomSoundCount;
    noticeNewSound (ChangeOrigin::musician);
}

void RostverkProcessor::noticeNewSound (ChangeOrigin origin)
{
    const bool restoredByHost = origin == ChangeOrigin::hostRestore;
    const juce::ScopedLock lock (stateLock);
    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size() && i < numParams; ++i)
        soundValues[(size_t) i] = parameters[i]->getValue();

    // The VST3 wrapper passes on no change made inside a host's restore, and keeps a change made
    // outside the message thread for the next block's outputs only.
    if (restoredByHost || ! platform::isHostUiThread())
    {
        valuesToAnnounce = true;
        if (wrapperType == wrapperType_VST3)
            announceAtNextBlock = true;
    }

    programToAnnounce = true;
    if (origin == ChangeOrigin::musician)
        sessionChangeToAnnounce = true;
    else if (restoredByHost)
        sessionChangeToAnnounce = false;   // the state is now the one the host holds
    triggerAsyncUpdate();
}

void RostverkProcessor::noticeSessionChange()
{
    sessionChangeToAnnounce = true;
    triggerAsyncUpdate();
}

void RostverkProcessor::handleAsyncUpdate()
{
    tellHostOnItsThread();
}

// Message thread. The values are announced under stateLock, so that a restore or program change
// that a host makes on another thread meanwhile cannot land between a value read and the host
// hearing it. The host's edit controller is then in line before the program display update, which
// can make a VST3 host read every value again: a program change (ChangeDetails) makes the wrapper
// bring its program parameter in line and, when that lagged, ask the host to read every parameter
// value again (kParamValuesChanged). That update is made with stateLock free, since a host may
// wait there for another thread that calls the instrument. Names and units never change.
void RostverkProcessor::tellHostOnItsThread()
{
    const juce::ScopedLock callingHost (hostCallLock);
    const bool onHostThread = platform::isHostUiThread();

    // On the wrapper's own thread, with no window attached, only the values go to the host,
    // parameter by parameter (the only way outside an audio block), never a request to restart.
    if ((onHostThread || hostIsActive) && valuesToAnnounce.exchange (false))
        announceSoundValues();

    if (! onHostThread)
        return;

    const bool program = programToAnnounce.exchange (false);
    const bool session = sessionChangeToAnnounce.exchange (false);
    if (program || session)
        updateHostDisplay (ChangeDetails().withProgramChanged (program).withNonParameterStateChanged (session));
}

// Outside the message thread the VST3 wrapper keeps each announced value for the block's
// outputs. Announced here, after the host's own changes for the block were applied, the outputs
// carry the current values rather than ones kept before a restore or before those changes. When
// the message thread is announcing, this waits for the next block rather than for it; the
// framework's listener call takes its parameter's listener lock, as the wrapper's automation does.
void RostverkProcessor::announceValuesForOutputs() noexcept
{
    if (! announceAtNextBlock.load() || announcing.exchange (true))
        return;

    if (announceAtNextBlock.exchange (false))
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());

    announcing = false;
}

// Each value as the sound set it, unless the host has set that parameter since: the host knows
// its own values, and a VST3 host may hand an announced value back later, after newer ones.
void RostverkProcessor::announceSoundValues()
{
    const juce::ScopedLock noChangeMeanwhile (stateLock);
    while (announcing.exchange (true))
        platform::yieldThread();

    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size() && i < numParams; ++i)
        if (const float value = parameters[i]->getValue(); value == soundValues[(size_t) i])
            parameters[i]->sendValueChangedMessageToListeners (value);

    announcing = false;
}
