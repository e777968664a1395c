#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

#include "engine/params/ParamTable.h"

/** One factory sound: its voice group, name, phrase and the parameters it sets (plain values). */
struct FactoryPreset
{
    juce::String group;
    juce::String name;
    juce::String phrase;
    std::vector<std::pair<int32_t, float>> values;
};

using FactoryBank = std::vector<FactoryPreset>;

/** The twelve voice-group names in their fixed order. */
const juce::StringArray& getVoiceGroups();

/** The bank in program order, built on the first call from any thread. */
const FactoryBank& getFactoryBank();

/** Appends the factory sounds, in bank order, to an empty bank. */
void buildFactoryBank (FactoryBank& bank);

/** Level trim in dB of every sound, by bank index. */
const std::vector<float>& getPresetLevelTrims();

/** The 52 plain values that loading a sound sets; the defaults for an index outside the bank. */
std::array<float, numParams> getPresetValues (int index);

/** The 52 plain values of one sound: the defaults, then its pairs, then `vol` raised by the
    level trim and held inside the volume range. */
std::array<float, numParams> makePresetValues (const FactoryPreset& preset, float levelTrim);

/** True when the index names a sound of the bank (negative indices never do). */
inline bool isBankIndex (int index)
{
    return (unsigned int) index < (unsigned int) getFactoryBank().size();
}
