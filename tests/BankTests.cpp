/*
 * Checks the factory bank through its public lookups: the number of sounds and trims, the exact
 * contents of sound zero, the total number of index-value pairs, and whether each stored value
 * lies within its parameter descriptor's range. Values of non-float parameters must also be whole
 * numbers.
 */
#include <gtest/gtest.h>

#include "bank/FactoryBank.h"

#include <cmath>

namespace
{
    juce::String bytes (const char* utf8Bytes) { return juce::String (juce::CharPointer_UTF8 (utf8Bytes)); }

    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }
}

TEST (FactoryBank, HoldsTwoHundredAndFiveSoundsWithATrimEach)
{
    EXPECT_EQ (getFactoryBank().size(), 205u);
    EXPECT_EQ (getPresetLevelTrims().size(), 205u);
}

TEST (FactoryBank, SoundZeroIsTheForemanAtItsUsualValues)
{
    const auto& sound = getFactoryBank()[0];
    EXPECT_EQ (sound.group, "ROBOT");
    EXPECT_EQ (sound.name, bytes ("Verkm\xc3\xa4staren"));
    EXPECT_EQ (sound.phrase, "ROSTVERK - ROSTVERK");

    // Index -1 lies outside the bank and yields the defaults, which serve as the base that sound
    // zero's pairs overwrite.
    auto expected = getPresetValues (-1);
    using namespace ParamIndex;
    const std::pair<int, float> pairs[] = { { route, 0.0f }, { source, 0.0f }, { autotune, 1.0f }, { sharp, 0.8f },
                                            { bright, 0.6f }, { glide, 0.002f }, { rummix, 0.12f }, { root, 45.0f } };
    ASSERT_EQ (sound.values.size(), std::size (pairs));
    for (size_t i = 0; i < std::size (pairs); ++i)
    {
        EXPECT_EQ (sound.values[i].first, pairs[i].first) << i;
        EXPECT_FLOAT_EQ (sound.values[i].second, pairs[i].second) << i;
        // Sound zero's pairs must appear in exactly this order; each one also overwrites its slot
        // in the expected full array.
        expected[(size_t) pairs[i].first] = pairs[i].second;
    }
    // Loading a sound also writes its level trim into vol; for sound zero this test expects -1.7.
    expected[vol] = -1.7f;

    const auto values = getPresetValues (0);
    for (int i = 0; i < numParams; ++i)
        EXPECT_FLOAT_EQ (values[(size_t) i], expected[(size_t) i]) << row (i).id;
}

TEST (FactoryBank, HoldsTwentyEightHundredAndOnePairsInAll)
{
    size_t total = 0;
    for (const auto& sound : getFactoryBank())
        total += sound.values.size();
    EXPECT_EQ (total, 2801u);
}

TEST (FactoryBank, EveryValueIsAPlainValueInsideItsParametersRange)
{
    const auto& bank = getFactoryBank();
    for (size_t s = 0; s < bank.size(); ++s)
        for (const auto& [param, value] : bank[s].values)
        {
            ASSERT_TRUE (param >= 0 && param < numParams) << s;
            const auto& r = row (param);
            EXPECT_GE (value, r.minValue) << s << " " << r.id;
            EXPECT_LE (value, r.maxValue) << s << " " << r.id;
            // Choice and other non-float parameters must hold whole numbers, so a stored 2.0
            // passes and 2.5 fails.
            if (r.type != paramFloat)
                EXPECT_EQ (value, std::round (value)) << s << " " << r.id;
        }
}
