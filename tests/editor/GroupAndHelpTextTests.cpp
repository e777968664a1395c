/*
 * Checks the fixed texts the editor shows for voice groups and parameters. It covers the twelve
 * group names in the bank's order and a Swedish description for each group that translation leaves
 * alone even with the English interface on. Descriptions exist only for exact names, and each
 * parameter has a help text except oct and frys. Any index outside the table gives a non-null
 * empty string.
 */
#include "tests/editor/EditorTestSupport.h"

#include "bank/FactoryBank.h"
#include "editor/GroupTexts.h"
#include "editor/HelpTexts.h"
#include "editor/Translation.h"
#include "engine/params/ParamTable.h"

using namespace editortest;

TEST (GroupTexts, TheTwelveGroupsInBankOrder)
{
    const auto& names = groupNames();
    // The reference that was kept and a fresh call have the same address, so every call returns
    // one stored list, not a new copy.
    EXPECT_EQ (&names, &groupNames());
    ASSERT_EQ (names.size(), 12);
    EXPECT_EQ (names[0], "ROBOT");
    EXPECT_EQ (names[4], utf8 ("KÖR"));
    EXPECT_EQ (names[11], "FRYS");

    // Every factory sound's group is listed, and the groups come in the bank's order.
    int lastGroup = 0;
    for (const auto& preset : getFactoryBank())
    {
        // indexOf gives -1 for a group that is not listed, and that also fails the check below
        // because lastGroup starts at 0. Group numbers may repeat or rise from sound to sound but
        // never fall, and ending at 11 means the bank's last sound is in FRYS.
        const int group = names.indexOf (preset.group);
        ASSERT_GE (group, lastGroup) << preset.name;
        lastGroup = group;
    }
    EXPECT_EQ (lastGroup, 11);
}

TEST (GroupTexts, EveryGroupHasASwedishDescriptionThatStaysSwedish)
{
    // The English interface is switched on so that a description which translate changed would
    // show up here.
    ScopedInterfaceLanguage english (true);
    for (const auto& name : groupNames())
    {
        const auto description = groupDescription (name);
        EXPECT_TRUE (description.isNotEmpty()) << name;
        EXPECT_EQ (sprak::translate (description), description) << name;
    }
    EXPECT_EQ (groupDescription ("ROBOT"), utf8 ("Raka, kalla maskinröster"));
    EXPECT_EQ (groupDescription (utf8 ("KÖR")), utf8 ("Körer, ackord och katedraler"));
}

TEST (GroupTexts, OnlyExactGroupNamesHaveADescription)
{
    for (const char* text : { "kör", "CHOIR", "", "ROBOT ", "robot" })
        EXPECT_EQ (groupDescription (utf8 (text)), juce::String()) << text;
}

TEST (HelpTexts, OneTextPerParameterAndNoneOutsideTheTable)
{
    // Negative and too-large indexes share the answer of the two parameters that have no help
    // text: a valid pointer to an empty string.
    for (const int index : { -1, 52, 1000, -1000, (int) ParamIndex::oct, (int) ParamIndex::frys })
    {
        ASSERT_NE (parameterHelpText (index), nullptr) << index;
        EXPECT_STREQ (parameterHelpText (index), "") << index;
    }
    for (int i = 0; i < numParams; ++i)
    {
        if (i != ParamIndex::oct && i != ParamIndex::frys)
        {
            EXPECT_STRNE (parameterHelpText (i), "") << getParamDescriptors()[i].id;
        }
    }

    EXPECT_EQ (utf8 (parameterHelpText (ParamIndex::lang)), utf8 ("Vilket språk texten läses på"));
    EXPECT_EQ (utf8 (parameterHelpText (ParamIndex::vol)), "Volym");
    EXPECT_TRUE (utf8 (parameterHelpText (ParamIndex::input)).contains ("Bitwig"));
}
