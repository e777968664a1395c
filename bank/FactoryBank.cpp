/*
 * Serves shared, read-only bank data built on first use, and turns a bank index into the full
 * array of plain parameter values a sound loads with. getPresetValues rejects indices outside the
 * bank, picks the sound's level trim and hands both to makePresetValues, which starts from every
 * parameter's default, overlays the sound's pairs, then trims and clamps vol.
 */
#include "bank/FactoryBank.h"

#include <algorithm>

const juce::StringArray& getVoiceGroups()
{
    static const juce::StringArray groups = []
    {
        juce::StringArray names;
        for (auto* name : { "ROBOT", "VOCODER", "TALKBOX", "AUTOTUNE", "KÖR", "MEGAFON",
                            "SPÖKE", "MONSTER", "CHIP", "RAVE", "ACID", "FRYS" })
            names.add (utf8 (name));
        return names;
    }();
    return groups;
}

const FactoryBank& getFactoryBank()
{
    static const FactoryBank bank = []
    {
        FactoryBank b;
        buildFactoryBank (b);
        return b;
    }();
    return bank;
}

namespace
{
    std::array<float, numParams> defaultValues()
    {
        std::array<float, numParams> values {};
        const ParamDescriptor* rows = getParamDescriptors();
        for (int i = 0; i < numParams; ++i)
            values[(size_t) i] = rows[i].defaultValue;
        return values;
    }
}

std::array<float, numParams> makePresetValues (const FactoryPreset& preset, float levelTrim)
{
    std::array<float, numParams> values = defaultValues();

    for (const auto& [param, value] : preset.values)
        if ((unsigned int) param < (unsigned int) numParams)
            values[(size_t) param] = value;

    const auto& volRow = getParamDescriptors()[ParamIndex::vol];
    // Example: vol at 0 with trim -9.3 loads -9.3, unless that lies below the descriptor's
    // minValue, which is then used instead.
    values[ParamIndex::vol] = std::clamp (values[ParamIndex::vol] + levelTrim, volRow.minValue, volRow.maxValue);
    return values;
}

std::array<float, numParams> getPresetValues (int index)
{
    if (! isBankIndex (index))
        return defaultValues();

    const auto& trims = getPresetLevelTrims();
    // A trim list shorter than the bank leaves the later sounds untrimmed.
    const float trim = (size_t) index < trims.size() ? trims[(size_t) index] : 0.0f;
    return makePresetValues (getFactoryBank()[(size_t) index], trim);
}
