#include "FactoryBank.h"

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

std::array<float, numParams> getPresetValues (int index)
{
    std::array<float, numParams> values {};
    const ParamDescriptor* rows = getParamDescriptors();
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = rows[i].defaultValue;

    if (! isBankIndex (index))
        return values;

    for (const auto& [param, value] : getFactoryBank()[(size_t) index].values)
        if ((unsigned int) param < (unsigned int) numParams)
            values[(size_t) param] = value;

    const auto& trims = getPresetLevelTrims();
    if ((size_t) index < trims.size())
    {
        const auto& volRow = rows[ParamIndex::vol];
        values[ParamIndex::vol] = std::clamp (values[ParamIndex::vol] + trims[(size_t) index], volRow.minValue, volRow.maxValue);
    }

    return values;
}
