#include "RostverkProcessor.h"

#include "bank/FactoryBank.h"

namespace
{
    const juce::Identifier groupProperty ("group");
    const juce::Identifier presetProperty ("preset");
    const juce::Identifier textProperty ("text");
    const char* const defaultGroup = "ROBOT";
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
    if (! isBankIndex (index))
        return;

    pushUndoSnapshot();

    juce::Array<int> all;
    for (int i = 0; i < numParams; ++i)
        all.add (i);

    const auto values = getPresetValues (index);
    applyParameterValues (values.data(), all);

    const auto& preset = getFactoryBank()[(size_t) index];
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        currentPreset.exchange (index);
        apvts.state.setProperty (groupProperty, preset.group, nullptr);
        text = preset.phrase;
    }
    rebuildScore();
    resetPending.exchange (true);
}

void RostverkProcessor::applyParameterValues (const float* values, const juce::Array<int>& indices)
{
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
    const int preset = currentPreset.load();
    if (isBankIndex (preset))
        return getFactoryBank()[(size_t) preset].group;

    const std::lock_guard<std::mutex> guard (stateLock);
    return apvts.state.getProperty (groupProperty, defaultGroup).toString();
}

void RostverkProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        state = apvts.copyState();
        state.setProperty (presetProperty, currentPreset.load(), nullptr);
        state.setProperty (textProperty, text, nullptr);
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void RostverkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    const auto restored = juce::ValueTree::fromXml (*xml);
    const ParamDescriptor* rows = getParamDescriptors();

    float values[numParams];
    juce::Array<int> present;
    for (int i = 0; i < numParams; ++i)
    {
        values[i] = rows[i].defaultValue;
        const auto child = restored.getChildWithProperty ("id", rows[i].id);
        if (! child.isValid() || ! child.hasProperty ("value"))
            continue;

        const float v = (float) (double) child.getProperty ("value");
        if (std::isfinite (v))
        {
            values[i] = v;
            present.add (i);
        }
    }
    applyParameterValues (values, present);

    const int preset = (int) restored.getProperty (presetProperty, -1);
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        currentPreset.exchange (isBankIndex (preset) ? preset : -1);
        apvts.state.setProperty (groupProperty, restored.getProperty (groupProperty, defaultGroup), nullptr);
        text = restored.getProperty (textProperty).toString();
    }
    rebuildScore();
    resetPending.exchange (true);
}

void RostverkProcessor::pushUndoSnapshot()
{
    juce::MemoryBlock snapshot;
    getStateInformation (snapshot);
    undoHistory.push_back (std::move (snapshot));
    while (undoHistory.size() > (size_t) maxUndoSnapshots)
        undoHistory.pop_front();
}
