/*
 * Gives the panel its list of voice groups and a one-line description for each. The names come
 * from the factory bank; the descriptions come from a fixed table matched by exact name.
 */
#include "editor/GroupTexts.h"

#include "bank/FactoryBank.h"
#include "engine/params/ParamTable.h"

namespace
{
    struct GroupText
    {
        const char* group;
        const char* description;
    };

    // Matched by exact text; a group name missing from this table gets an empty description.
    const GroupText groupTexts[] = {
        { "ROBOT", "Raka, kalla maskinröster" },
        { "VOCODER", "Klassisk vocoder, 80-tal till nu" },
        { "TALKBOX", "Gummiaktig talkbox, funk och house" },
        { "AUTOTUNE", "Hård autotune och trappiga toner" },
        { "KÖR", "Körer, ackord och katedraler" },
        { "MEGAFON", "Megafon, telefon, radio och plåtrör" },
        { "SPÖKE", "Viskningar, andning och spöken" },
        { "MONSTER", "Monster, jättar och chipmunks" },
        { "CHIP", "Gamla datorröster och 8-bit" },
        { "RAVE", "Rave-rop, stamning och vocoder-stabs" },
        { "ACID", "Syra, wah-munnar och resonans" },
        { "FRYS", "Långa ord, korn och ytor" },
    };
}

const juce::StringArray& groupNames()
{
    return getVoiceGroups();
}

// A linear search with an exact, case-sensitive comparison against each entry after UTF-8
// conversion. The first match wins.
juce::String groupDescription (const juce::String& groupName)
{
    for (const auto& text : groupTexts)
        if (groupName == utf8 (text.group))
            return utf8 (text.description);
    // Reached for any name that matches no entry, including an empty string.
    return {};
}
