/*
 * Checks the factory bank against a written description of it. The description covers each group's
 * usual values, the other values its sounds use and how often, the pairs sounds add after the
 * block, and the range of trims. It also lists some sounds in full and rules on names, order,
 * phrases, key sounds and loading. The helpers at the top parse the description strings into
 * index-value pairs and compare values through describe, which prints choice names or four-decimal
 * numbers. The last tests cover getPresetValues and makePresetValues for indices outside the bank,
 * trims added to volume, and bad parameter indices.
 */
#include <gtest/gtest.h>

#include "bank/FactoryBank.h"

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace
{
    juce::String bytes (const char* utf8Bytes) { return juce::String (juce::CharPointer_UTF8 (utf8Bytes)); }

    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }

    const FactoryPreset& sound (int index) { return getFactoryBank()[(size_t) index]; }

    // Linear search by id; an unknown id records a failure but returns 0, so parsing carries on
    // with the first parameter.
    int paramIndex (const juce::String& id)
    {
        for (int i = 0; i < numParams; ++i)
            if (id == row (i).id)
                return i;
        ADD_FAILURE() << "unknown parameter " << id;
        return 0;
    }

    // A value as the sound descriptions write it: a choice name, or a number.
    float parseValue (int param, const juce::String& text)
    {
        const auto& r = row (param);
        // Choice names are tried first for any parameter that lists choices, and the value is the
        // choice's position: the third name gives 2.0.
        for (auto c = r.choicesBegin; c != r.choicesEnd; ++c)
            if (text == utf8 (*c))
                return (float) (c - r.choicesBegin);
        if (r.type == paramChoice)
            ADD_FAILURE() << "no choice " << text << " for " << r.id;
        // Anything else is read as a number; an unmatched name on a choice parameter has already
        // failed and also continues here.
        return text.getFloatValue();
    }

    // "id value" with the choice name or the number to four decimals, so that counts read like
    // the description of a group and equal values always give equal keys.
    std::string describe (int param, float value)
    {
        const auto& r = row (param);
        // The value is rounded to pick a choice; values outside the choice list, and all
        // non-choice parameters, print as numbers.
        const int choice = roundHalfAway (value);
        const auto valueText = r.type == paramChoice && choice >= 0 && choice < r.numChoices()
                                   ? utf8 (r.choicesBegin[choice])
                                   : juce::String (value, 4);
        return (juce::String (r.id) + " " + valueText).toStdString();
    }

    juce::StringArray split (const juce::String& text, const char* separator)
    {
        // Each character of separator breaks the text, with no quote characters; trimming and
        // dropping empty items means a trailing separator or an empty text gives no items.
        auto items = juce::StringArray::fromTokens (text, separator, "");
        items.trim();
        items.removeEmptyStrings();
        return items;
    }

    using Pairs = std::vector<std::pair<int32_t, float>>;

    // "route=Direkt; source=Surr; sharp=0.8" in order.
    Pairs parsePairs (const char* text)
    {
        Pairs pairs;
        for (const auto& item : split (bytes (text), ";"))
        {
            // Each item has the form "id=value": text before the first "=" names the parameter,
            // and the rest is its value.
            const int param = paramIndex (item.upToFirstOccurrenceOf ("=", false, false).trim());
            pairs.push_back ({ param, parseValue (param, item.fromFirstOccurrenceOf ("=", false, false).trim()) });
        }
        return pairs;
    }

    // "Puls:1, Fyrkant:2" adds its counts to the key "id value" of each.
    void addCounts (std::map<std::string, int>& counts, int param, const juce::String& list)
    {
        // Splitting at the last ":" makes the count always the final field, so "1/8 punkt:2" adds
        // 2 to the key for that division.
        for (const auto& item : split (list, ","))
            counts[describe (param, parseValue (param, item.upToLastOccurrenceOf (":", false, false).trim()))]
                += item.fromLastOccurrenceOf (":", false, false).getIntValue();
    }

    void expectSamePairs (const Pairs& actual, const Pairs& expected, int index)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_EQ (actual.size(), expected.size()) << "sound " << index;
        // Pairs are compared position by position through describe, so order matters, and values
        // that print the same count as equal.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (describe (actual[i].first, actual[i].second), describe (expected[i].first, expected[i].second))
                << "sound " << index << ", pair " << i;
    }

    // True when v times ten lies within 0.001 of a whole number: -9.3 passes and -9.35 fails.
    bool isOneDecimal (float v) { return std::abs (v * 10.0f - std::round (v * 10.0f)) < 1.0e-3f; }

    // One voice group as the sound descriptions give it. The block lists each parameter with its
    // usual value and, in brackets, the other values that sounds of the group give it with how
    // many sounds do; the extras list the pairs sounds add after the block with their counts.
    struct GroupFacts
    {
        const char* group;
        int first;
        int count;
        const char* block;
        const char* extras;
        int maxExtras;
        float lowestTrim;
        float highestTrim;
    };

    // Twelve groups in bank order. first and count give each group's run of sounds; maxExtras caps
    // how many pairs any sound adds after the block; the two trims bound the group's level trims.
    // Bracketed lists in a block and all extras are written as "value:count".
    const GroupFacts groupFacts[] = {
        { "ROBOT", 0, 18,
          "route=Direkt; source=Surr[Puls:1, Fyrkant:1]; autotune=1; sharp=0.8[1:1]; bright=0.6[0.3:1]; glide=0.002; "
          "rummix=0.12[0.3:1]; root=45",
          "rytm=Euklid:3, Stamning:2, Baklänges:1, Fråga/svar:1; div=1/8:2, 1/32:1, 1/16 T:1; lang=English:3; "
          "hits=3:2, 5:1; steps=8:2, 7:1; bars=1 takt:2; taltempo=1.6:1, 0.7:1; formant=-2:1, 2:1; tone=Megafon:1, Radio:1; "
          "tonemix=0.5:1, 0.6:1; ekomix=0.2:1, 0.25:1; drive=0.3:1, 0.25:1; gate=1:1; stammer=0.5:1; melody=Arp upp:1; "
          "scale=Moll:1; ring=0.2:1; ringhz=90:1; crush=0.15:1; ekodiv=1/8 punkt:1",
          4, -9.3f, 1.7f },
        { "VOCODER", 18, 17,
          "route=Vocoder; source=Supersåg[Puls:3, Surr:1, Brus:1, Fyrkant:1]; "
          "bands=20[12:1, 10:1, 32:1, 16:1, 24:1, 40:1, 6:1]; react=15[30:1, 8:1]; sibilans=0.4[0.2:1, 0.6:1]; "
          "autotune=0.7[0:1]; glide=0.01; rummix=0.2[0.35:2]; root=48; width=0.5",
          "melody=Prat:1, Studs:1, Slump:1; kor=Kvint:1, Moll:1, Tangenter:1; formant=6:1, -7:1; flfo=0.6:1, 0.4:1; "
          "flfodiv=1/4:1, 1/8:1; bandrytm=0.8:1, 0.5:1; lang=English:1; rytm=Euklid:1; div=1/8:1; hits=5:1; steps=8:1; "
          "swing=0.35:1; gate=1:1; scale=Frygisk:1; oct=-1:1; kormix=0.7:1; bandhits=5:1; shimmer=0.3:1; drive=0.3:1",
          4, -11.4f, 3.7f },
        { "TALKBOX", 35, 17,
          "route=Direkt; source=Supersåg[Fyrkant:1, Puls:1]; sharp=0.35[0.5:1]; bright=0.75[0.9:1, 0.4:1]; "
          "glide=0.06[0.15:1, 0.25:1, 0.002:1]; autotune=0.5[0:1, 1:1]; melody=Prat[Arp upp:2, Studs:1]; drive=0.15; "
          "root=50; width=0.4",
          "scale=Dur:2, Dorisk:1; swing=0.4:1, 0.5:1; vibrato=0.3:1, 0.5:1; kor=Dur:1, Oktav:1; kormix=0.6:1, 0.5:1; "
          "formant=4:1, -4:1; ekomix=0.2:1, 0.35:1; ekodiv=1/8 punkt:2; rummix=0.25:1, 0.3:1; lang=English:1; "
          "play=Tangent:1; rytm=Euklid:1; hits=5:1; steps=8:1; ekofb=0.5:1",
          4, -9.3f, -3.0f },
        { "AUTOTUNE", 52, 17,
          "route=Direkt; source=Surr; autotune=1[0.5:1]; glide=0.04[0.12:1]; vibrato=0.5[0.8:1, 0.4:1]; "
          "melody=Prat[Slump:3, Arp upp:2, Studs:1]; sharp=0.55; bright=0.6; rummix=0.25; root=52; ekomix=0.15; "
          "ekodiv=1/8 punkt",
          "scale=Moll:1, Dur:1, Frygisk:1, Pentaton:1, Harmonisk:1, Kromatisk:1; rytm=Slump:1, Fråga/svar:1; "
          "oct=1:1, -1:1; kor=Moll:1, Oktaver:1; kormix=0.5:1, 0.4:1; formant=3:1, -3:1; play=Tangent:1",
          2, -3.1f, 3.3f },
        { "K\xc3\x96R", 69, 17,
          "route=Direkt[Vocoder:1]; source=Supersåg[Brus:1, Surr:1]; "
          "kor=Moll[Moll 7:1, Dur:1, Sus4:1, Kvint:1, Oktaver:1, Kluster:1, Tangenter:1]; kormix=0.75[0.5:1]; spread=20; "
          "gate=1; div=1/8; taltempo=0.7[0.5:1]; autotune=0.8[0:1]; rummix=0.45[0.55:1]; rumsize=0.8; "
          "shimmer=0.3[0.7:1, 0.5:1]; width=0.6; root=48; sharp=0.4; melody=Prat",
          "oct=-1:1, 1:1; formant=-4:1, 4:1; play=Tangent:1; bars=4 takter:1; scale=Dur:1; breath=0.5:1; bands=28:1; "
          "plat=0.4:1",
          2, -3.5f, 3.1f },
        { "MEGAFON", 86, 17,
          "route=Direkt; source=Surr; tone=Megafon[Radio:4, Telefon:3, Plåtrör:3]; tonemix=0.85; drive=0.25[0.5:2, 0.4:2]; "
          "autotune=0.6; sharp=0.6; melody=Prat[Rak:3]; rummix=0.2[0.4:1, 0.45:1, 0.1:1, 0.5:1, 0.35:1]; root=47; "
          "ekomix=0.2[0.45:1]; ekodiv=1/8 punkt",
          "plat=0.4:1, 0.2:1, 0.5:1, 0.35:1; rytm=Stamning:1, Euklid:1; breath=0.2:1, 0.4:1; crush=0.2:1, 0.3:1; "
          "hits=5:1; steps=8:1; ekofb=0.55:1; rumsize=0.9:1",
          3, -7.1f, 0.2f },
        { "SP\xc3\x96KE", 103, 17,
          "route=Direkt; source=Brus[Surr:2]; breath=0.9[0.6:1, 0.8:1]; bright=0.55; rummix=0.5[0.7:1]; "
          "rumsize=0.85[1:1]; shimmer=0.25[0.7:1]; ekomix=0.3[0.5:1]; ekodiv=1/4 T; gate=0.7[1:2]; root=48; width=0.7",
          "rytm=Baklänges:1, Slump:1, Stamning:1; taltempo=0.6:1, 0.7:1; formant=3:1, -5:1; tone=Radio:1, Plåtrör:1; "
          "tonemix=0.5:2; play=Tangent:1; kor=Moll:1; korn=0.6:1; ekofb=0.6:1; plat=0.4:1",
          2, -2.5f, 7.9f },
        { "MONSTER", 120, 17,
          "route=Direkt; source=Surr[Puls:1, Fyrkant:1]; formant=-8[-10:1, 8:1, 11:1, 9:1, 6:1, -11:1]; "
          "oct=-1[1:3, -2:2, 2:1]; drive=0.35[0:4, 0.5:1, 0.8:1]; sharp=0.6[0.9:1]; autotune=0.7[1:2]; "
          "root=40[55:1, 60:1, 48:1]; rummix=0.2[0.4:1, 0.5:1]; bright=0.45[0.8:1]",
          "rytm=Stamning:1, Baklänges:1; taltempo=0.7:1, 1.4:1; crush=0.2:1, 0.6:1; play=Tangent:1; kor=Oktaver:1; "
          "kormix=0.5:1; ring=0.5:1; ringhz=45:1; ekomix=0.4:1; ekofb=0.55:1; plat=0.4:1",
          2, -9.8f, -0.8f },
        { "CHIP", 137, 17,
          "route=Direkt; source=Fyrkant[Puls:2, Brus:1]; crush=0.55[0.7:1, 0.8:1, 0.5:1, 0.9:1, 0.6:1, 0.4:1]; "
          "sharp=0.9; bright=0.8; autotune=1; glide=0.002; melody=Arp upp[Studs:1, Arp ner:1, Slump:1]; root=55; "
          "div=1/16[1/32:1, 1/16 T:1, 1/8:1]; rummix=0.05; width=0.1",
          "lang=English:3; rytm=Stamning:1, Euklid:1, Baklänges:1; play=Tangent:1; hits=7:1; steps=12:1; gate=1:1; "
          "scale=Pentaton:1; kor=Dur:1; kormix=0.5:1; ring=0.3:1; ringhz=800:1; ekomix=0.35:1; ekodiv=1/8 T:1",
          3, -8.7f, 0.0f },
        { "RAVE", 154, 17,
          "route=Vocoder; source=Supersåg[Brus:1, Puls:1]; bands=18; kor=Moll[Oktav:1, Moll 7:1, Kvint:1]; kormix=0.6; "
          "autotune=1[0.3:1]; rytm=Stamning[Euklid:2, Slump:1, Fråga/svar:1, Rak:1]; stammer=0.35[0.6:1]; div=1/16; "
          "rummix=0.3[0.45:1, 0.55:1]; ekomix=0.25; ekodiv=1/8 punkt; width=0.6; root=50; drive=0.15",
          "hits=5:1, 7:1; steps=8:1, 16:1; plat=0.4:1, 0.5:1; play=Tangent:1; gate=0.4:1; melody=Arp upp:1; "
          "glide=0.2:1; bandrytm=0.6:1; bandhits=7:1; sibilans=0.6:1; shimmer=0.4:1",
          2, -14.0f, -0.7f },
        { "ACID", 171, 17,
          "route=Direkt[Vocoder:1]; source=Puls[Supersåg:1, Fyrkant:1]; flfo=0.55[0.8:1, 0.7:1]; "
          "flfodiv=1/8[1/16:2, 1/4:1, 1 takt:1]; sharp=0.95[1:1]; bright=0.7[0.9:1]; melody=Slump[Arp ner:1]; "
          "scale=Frygisk; autotune=1; glide=0.08; drive=0.3[0.6:1]; rytm=Euklid[Fråga/svar:1, Stamning:1, Rak:1]; "
          "hits=5; steps=8; root=45; ekomix=0.2[0.4:1]; ekodiv=1/8 punkt",
          "div=1/8:1, 1/16 T:1; crush=0.3:1, 0.4:1; lang=English:1; play=Tangent:1; oct=-1:1; kor=Kvint:1; "
          "kormix=0.5:1; formant=-6:1; bands=14:1; ekofb=0.55:1",
          2, -12.3f, -5.0f },
        { "FRYS", 188, 17,
          "route=Direkt[Vocoder:1]; source=Supersåg[Brus:2, Surr:1]; gate=1; div=1/8; bars=4 takter; taltempo=0.5; "
          "korn=0.35[0.75:1, 0.6:1, 0.5:1]; rummix=0.55; rumsize=0.9[1:1]; shimmer=0.45[0.7:1, 0.8:1, 0.2:1, 1:1]; "
          "kor=Sus4[Moll 7:1]; kormix=0.5; width=0.7; autotune=0.6[1:1]; glide=0.15; root=48; sharp=0.45",
          "formant=3:1, -4:1, 6:1, -7:1; oct=-1:2, 1:1; rytm=Slump:1, Baklänges:1; breath=0.7:1, 0.9:1; play=Tangent:1; "
          "bands=30:1; react=60:1; ekomix=0.4:1; ekodiv=1/4 punkt:1; ekofb=0.6:1; plat=0.4:1",
          3, -5.9f, 5.3f },
    };

    // usual holds the block's pairs in order; otherValues counts, by describe key, how many sounds
    // of the group use each other value.
    struct Block
    {
        Pairs usual;
        std::map<std::string, int> otherValues;
    };

    Block parseBlock (const GroupFacts& facts)
    {
        Block block;
        for (const auto& item : split (bytes (facts.block), ";"))
        {
            const int param = paramIndex (item.upToFirstOccurrenceOf ("=", false, false).trim());
            const auto values = item.fromFirstOccurrenceOf ("=", false, false);
            // Text before "[" is the usual value. The bracket's contents, if any, list the other
            // values; with no "[" the list is empty and adds no counts.
            block.usual.push_back ({ param, parseValue (param, values.upToFirstOccurrenceOf ("[", false, false).trim()) });
            addCounts (block.otherValues, param, values.fromFirstOccurrenceOf ("[", false, false).upToLastOccurrenceOf ("]", false, false));
        }
        return block;
    }

    std::map<std::string, int> parseExtras (const GroupFacts& facts)
    {
        std::map<std::string, int> counts;
        for (const auto& item : split (bytes (facts.extras), ";"))
            addCounts (counts, paramIndex (item.upToFirstOccurrenceOf ("=", false, false).trim()),
                       item.fromFirstOccurrenceOf ("=", false, false));
        return counts;
    }

    // Compares the full loaded arrays, defaults included, using exact float equality, so a sound
    // that sets nothing but whose default equals value is also found.
    std::set<int> soundsWhereLoaded (int param, float value)
    {
        std::set<int> found;
        for (int i = 0; i < (int) getFactoryBank().size(); ++i)
            if (getPresetValues (i)[(size_t) param] == value)
                found.insert (i);
        return found;
    }
}

//==================================================================================================
TEST (FactoryBank, TwoThreadsAskingAtOnceGetTheSameCompleteBank)
{
    // Pointers are stored and compared after both joins, so both threads must have been handed the
    // same objects, and these must match a later lookup.
    const FactoryBank* banks[2] = {};
    const std::vector<float>* trims[2] = {};
    std::thread first ([&] { banks[0] = &getFactoryBank(); trims[0] = &getPresetLevelTrims(); });
    std::thread second ([&] { banks[1] = &getFactoryBank(); trims[1] = &getPresetLevelTrims(); });
    first.join();
    second.join();

    EXPECT_EQ (banks[0], banks[1]);
    EXPECT_EQ (banks[0], &getFactoryBank());
    EXPECT_EQ (trims[0], trims[1]);
    EXPECT_EQ (banks[0]->size(), 205u);
    EXPECT_EQ (trims[0]->size(), 205u);
}

TEST (FactoryBank, HoldsTwoHundredAndFiveSoundsWithATrimEach)
{
    EXPECT_EQ (getFactoryBank().size(), 205u);
    EXPECT_EQ (getPresetLevelTrims().size(), 205u);
    EXPECT_EQ (sound (204).group, "FRYS");
    EXPECT_EQ (sound (204).name, "Kosmisk");
}

TEST (FactoryBank, GroupsFollowTheVoiceGroupOrderEachInOneRun)
{
    const auto& groups = getVoiceGroups();
    ASSERT_EQ (groups.size(), (int) std::size (groupFacts));

    // next tracks where the following group must begin, so a gap or overlap between groups fails,
    // and its final value must equal the bank size.
    int next = 0;
    for (int g = 0; g < groups.size(); ++g)
    {
        const auto& facts = groupFacts[g];
        EXPECT_EQ (groups[g], bytes (facts.group));
        EXPECT_EQ (facts.first, next) << facts.group;
        for (int i = facts.first; i < facts.first + facts.count; ++i)
            EXPECT_EQ (sound (i).group, groups[g]) << "sound " << i;
        next = facts.first + facts.count;
    }
    EXPECT_EQ (next, 205);
}

TEST (FactoryBank, FilteringByTheChoirGroupYieldsSixtyNineToEightyFive)
{
    std::vector<int> found;
    for (int i = 0; i < (int) getFactoryBank().size(); ++i)
        if (sound (i).group == bytes ("K\xc3\x96R"))
            found.push_back (i);

    ASSERT_EQ (found.size(), 17u);
    for (size_t k = 0; k < found.size(); ++k)
        EXPECT_EQ (found[k], 69 + (int) k);
}

TEST (FactoryBank, NamesAreUniqueAndTextsUseOnlyAsciiAndTheSwedishLetters)
{
    const juce::String swedish = bytes ("\xc3\xa5\xc3\xa4\xc3\xb6\xc3\x84\xc3\x96");   // å ä ö Ä Ö
    std::set<juce::String> names;
    for (const auto& s : getFactoryBank())
    {
        // insert reports false for a name seen before.
        EXPECT_TRUE (names.insert (s.name).second) << s.name;
        for (const auto* text : { &s.group, &s.name, &s.phrase })
        {
            EXPECT_FALSE (text->isEmpty()) << s.name;
            for (auto c : *text)
                EXPECT_TRUE ((c >= 0x20 && c < 0x7f) || swedish.containsChar (c)) << *text;
        }
    }
}

TEST (FactoryBank, SwedishLettersArriveAsUtf8)
{
    struct Case { int index; const char* group; const char* name; const char* phrase; };
    const Case cases[] = {
        { 0, "ROBOT", "Verkm\xc3\xa4staren", "ROSTVERK - ROSTVERK" },
        { 17, "ROBOT", "St\xc3\xa5l och Str\xc3\xb6m", "st\xc3\xa5l och str\xc3\xb6m" },
        { 69, "K\xc3\x96R", "Katedral av Betong", "betong och ljus" },
        { 111, "SP\xc3\x96KE", "Djup Viskning", "djupt nere" },
        { 132, "MONSTER", "J\xc3\xa4tterobot", "JAG \xc3\x84R STOR" },
        { 156, "RAVE", "K\xc3\xa4nn Basen", "K\xc3\x84NN BASEN" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sound (c.index).group, bytes (c.group)) << c.index;
        EXPECT_EQ (sound (c.index).name, bytes (c.name)) << c.index;
        EXPECT_EQ (sound (c.index).phrase, bytes (c.phrase)) << c.index;
    }
}

TEST (FactoryBank, ExactlyFourPhrasesBelongToTwoSoundsEach)
{
    std::map<juce::String, std::vector<int>> byPhrase;
    for (int i = 0; i < (int) getFactoryBank().size(); ++i)
        byPhrase[sound (i).phrase].push_back (i);

    std::map<juce::String, std::vector<int>> shared;
    // Only phrases used by more than one sound remain for comparison with the expected map.
    for (const auto& [phrase, indices] : byPhrase)
        if (indices.size() > 1)
            shared[phrase] = indices;

    const std::map<juce::String, std::vector<int>> expected = {
        { bytes ("K\xc3\x84NN BASEN"), { 21, 156 } },
        { "GJUTERIET", { 23, 164 } },
        { "spela ackord", { 34, 82 } },
        { bytes ("H\xc3\x84NDERNA UPP"), { 95, 154 } },
    };
    EXPECT_EQ (shared, expected);
}

TEST (FactoryBank, SoundsSharingAPhraseDifferInTheirValues)
{
    const std::pair<int, int> pairs[] = { { 21, 156 }, { 23, 164 }, { 34, 82 }, { 95, 154 } };
    // The whole loaded arrays are compared, so a difference in any single parameter is enough.
    for (const auto& [a, b] : pairs)
        EXPECT_NE (getPresetValues (a), getPresetValues (b)) << a << " and " << b;
}

//==================================================================================================
TEST (FactoryBank, EverySoundHoldsEightToTwentyDistinctPairsInRange)
{
    for (int i = 0; i < (int) getFactoryBank().size(); ++i)
    {
        const auto& values = sound (i).values;
        EXPECT_GE (values.size(), 8u) << "sound " << i;
        EXPECT_LE (values.size(), 20u) << "sound " << i;

        std::set<int> seen;
        for (const auto& [param, value] : values)
        {
            ASSERT_TRUE (param >= 0 && param < numParams) << "sound " << i;
            // insert returns false if a parameter appears a second time in one sound.
            EXPECT_TRUE (seen.insert (param).second) << "sound " << i << " sets " << row (param).id << " twice";

            const auto& r = row (param);
            EXPECT_TRUE (std::isfinite (value)) << "sound " << i << " " << r.id;
            EXPECT_GE (value, r.minValue) << "sound " << i << " " << r.id;
            EXPECT_LE (value, r.maxValue) << "sound " << i << " " << r.id;
            if (r.type != paramFloat)
            {
                EXPECT_EQ (value, std::round (value)) << "sound " << i << " " << r.id;
            }
        }
    }
}

TEST (FactoryBank, HoldsTwentyEightHundredAndOnePairsInAll)
{
    size_t total = 0;
    for (const auto& s : getFactoryBank())
        total += s.values.size();
    EXPECT_EQ (total, 2801u);
}

TEST (FactoryBank, SoundZeroHoldsTheFewestPairsAndEkandeYtaAloneTheMost)
{
    // Starts at SIZE_MAX so the first sound always sets the minimum.
    size_t fewest = SIZE_MAX;
    std::vector<int> most;
    size_t mostCount = 0;
    for (int i = 0; i < (int) getFactoryBank().size(); ++i)
    {
        const size_t n = sound (i).values.size();
        fewest = std::min (fewest, n);
        // A new maximum clears the list and a tie appends to it, so most ends up holding every
        // sound that has the highest count.
        if (n > mostCount)
            most.clear();
        if (n >= mostCount)
        {
            mostCount = n;
            most.push_back (i);
        }
    }
    EXPECT_EQ (sound (0).values.size(), 8u);
    EXPECT_EQ (fewest, 8u);
    EXPECT_EQ (mostCount, 20u);
    EXPECT_EQ (most, std::vector<int> { 201 });
}

TEST (FactoryBank, EverySoundNamesItsPathThenItsCarrierAndItsRoot)
{
    for (int i = 0; i < (int) getFactoryBank().size(); ++i)
    {
        const auto& values = sound (i).values;
        ASSERT_GE (values.size(), 2u);
        EXPECT_EQ (values[0].first, ParamIndex::route) << "sound " << i;
        EXPECT_EQ (values[1].first, ParamIndex::source) << "sound " << i;
        // root may appear anywhere after the first two pairs.
        EXPECT_TRUE (std::any_of (values.begin(), values.end(), [] (const auto& p) { return p.first == ParamIndex::root; }))
            << "sound " << i;
    }
}

TEST (FactoryBank, NoSoundSetsTheInputFreezeOrVolume)
{
    for (int i = 0; i < (int) getFactoryBank().size(); ++i)
        for (const auto& [param, value] : sound (i).values)
            EXPECT_TRUE (param != ParamIndex::input && param != ParamIndex::frys && param != ParamIndex::vol)
                << "sound " << i << " sets " << row (param).id;
}

TEST (FactoryBank, ExactlyTheNineEnglishSoundsLoadTheEnglishRules)
{
    // Because loaded values include defaults, sounds that never set lang count as well; the set
    // must contain exactly these nine sounds.
    EXPECT_EQ (soundsWhereLoaded (ParamIndex::lang, 1.0f), (std::set<int> { 7, 8, 14, 32, 36, 137, 141, 142, 179 }));
}

TEST (FactoryBank, ExactlyNineSoundsPlayFromTheKeysEachAtTheEndOfItsGroup)
{
    const std::set<int> keySounds { 50, 68, 85, 119, 136, 153, 170, 187, 203 };
    // Value 2 of play marks the sounds that play from the keys.
    EXPECT_EQ (soundsWhereLoaded (ParamIndex::play, 2.0f), keySounds);

    for (const auto& facts : groupFacts)
    {
        const int last = facts.first + facts.count - 1;
        int inGroup = 0;
        for (int i : keySounds)
            if (i >= facts.first && i <= last)
            {
                ++inGroup;
                // A key sound must be the last or second-to-last of its group, and a group may
                // hold at most one.
                EXPECT_GE (i, last - 1) << "sound " << i << " stands too early in " << facts.group;
            }
        EXPECT_LE (inGroup, 1) << facts.group;
    }
}

TEST (FactoryBank, KeySoundsOfTheRhythmGroupsSetTheRhythmBackToStraight)
{
    // (key sound, first sound of its group)
    for (const auto& [keySound, opener] : { std::pair { 170, 154 }, std::pair { 187, 171 } })
    {
        // The opener loads a non-zero rhythm, and the key sound must store rytm 0 as an explicit
        // pair rather than inherit it as a default.
        EXPECT_NE (getPresetValues (opener)[ParamIndex::rytm], 0.0f) << "sound " << opener;
        const auto& values = sound (keySound).values;
        EXPECT_TRUE (std::find (values.begin(), values.end(), std::pair<int32_t, float> { ParamIndex::rytm, 0.0f }) != values.end())
            << "sound " << keySound;
    }
}

TEST (FactoryBank, OnlyTheTwoKeyChordSoundsTakeTheirChordFromTheKeysWithoutAutotune)
{
    // Value 9 of kor marks a chord taken from the keys; only these two sounds load it, and both
    // must load autotune 0.
    EXPECT_EQ (soundsWhereLoaded (ParamIndex::kor, 9.0f), (std::set<int> { 34, 82 }));
    for (int i : { 34, 82 })
        EXPECT_EQ (getPresetValues (i)[ParamIndex::autotune], 0.0f) << "sound " << i;
}

//==================================================================================================
TEST (FactoryBank, EachGroupFollowsItsBlockAndItsTableOfValues)
{
    for (const auto& facts : groupFacts)
    {
        SCOPED_TRACE (facts.group);
        const Block block = parseBlock (facts);

        std::map<std::string, int> otherValues;
        std::map<std::string, int> extras;
        for (int i = facts.first; i < facts.first + facts.count; ++i)
        {
            const auto& values = sound (i).values;
            // The assert stops the whole test, since the index loop below would read past a
            // shorter list.
            ASSERT_GE (values.size(), block.usual.size()) << "sound " << i;

            for (size_t k = 0; k < block.usual.size(); ++k)
            {
                // The block's pairs must come first, in block order and with the same parameters;
                // only their values may differ.
                ASSERT_EQ (values[k].first, block.usual[k].first) << "sound " << i << ", pair " << k;
                // Only values that differ from the usual one are counted, keyed by the sound's own
                // value. For example, one ROBOT sound with source Puls adds 1 to "source Puls".
                if (describe (values[k].first, values[k].second) != describe (block.usual[k].first, block.usual[k].second))
                    ++otherValues[describe (values[k].first, values[k].second)];
            }

            // The assert above guarantees values.size() is at least the block size, so this
            // subtraction cannot wrap.
            EXPECT_LE (values.size() - block.usual.size(), (size_t) facts.maxExtras) << "sound " << i;
            for (size_t k = block.usual.size(); k < values.size(); ++k)
                ++extras[describe (values[k].first, values[k].second)];
        }

        // The maps are compared exactly, so a listed value that no sound uses, an unlisted value,
        // or a count off by one fails.
        EXPECT_EQ (otherValues, block.otherValues);
        EXPECT_EQ (extras, parseExtras (facts));
    }
}

TEST (FactoryBank, FirstSoundOfEachGroupIsItsBlockAtTheUsualValues)
{
    // The two openers that differ: the vocoder's changes two block values, the chip's adds a pair.
    struct Case { int index; const char* changes; const char* extra; float trim; };
    // One case per group in groupFacts order, giving the opener's changed block values, any
    // appended pair, and its trim.
    const Case cases[] = {
        { 0, "", "", -1.7f }, { 18, "source=Surr; bands=12", "", -3.8f }, { 35, "", "", -4.2f },
        { 52, "", "", 1.4f }, { 69, "", "", -1.5f }, { 86, "", "", -6.1f }, { 103, "", "", 7.0f },
        { 120, "", "", -0.9f }, { 137, "", "lang=English", -3.4f }, { 154, "", "", -6.7f },
        { 171, "", "", -11.6f }, { 188, "", "", 0.5f },
    };
    ASSERT_EQ (std::size (cases), std::size (groupFacts));

    for (size_t g = 0; g < std::size (cases); ++g)
    {
        const auto& c = cases[g];
        // Each case must name its group's first sound, keeping the cases aligned with groupFacts.
        ASSERT_EQ (c.index, groupFacts[g].first);

        Pairs expected = parseBlock (groupFacts[g]).usual;
        // Changes replace block values in place; extra pairs are appended after the block,
        // matching where sounds store them.
        for (const auto& [param, value] : parsePairs (c.changes))
            for (auto& pair : expected)
                if (pair.first == param)
                    pair.second = value;
        for (const auto& pair : parsePairs (c.extra))
            expected.push_back (pair);

        expectSamePairs (sound (c.index).values, expected, c.index);
        EXPECT_FLOAT_EQ (getPresetLevelTrims()[(size_t) c.index], c.trim) << "sound " << c.index;
    }
}

TEST (FactoryBank, SoundsGivenInFullHoldExactlyTheirPairsAndTrim)
{
    struct Case { int index; const char* name; const char* pairs; float trim; };
    const Case cases[] = {
        { 9, "Kall Logik",
          "route=Direkt; source=Surr; autotune=1; sharp=1; bright=0.3; glide=0.002; rummix=0.12; root=45; formant=-2",
          -1.6f },
        { 43, "B\xc3\xb6jd Ton",
          "route=Direkt; source=Supersåg; sharp=0.35; bright=0.75; glide=0.25; autotune=0; melody=Prat; drive=0.15; "
          "root=50; width=0.4; vibrato=0.5",
          -4.5f },
        { 111, "Djup Viskning",
          "route=Direkt; source=Brus; breath=0.9; bright=0.55; rummix=0.5; rumsize=0.85; shimmer=0.25; ekomix=0.3; "
          "ekodiv=1/4 T; gate=0.7; root=48; width=0.7; formant=-5",
          7.9f },
        { 128, "Chipmunk",
          "route=Direkt; source=Surr; formant=8; oct=1; drive=0; sharp=0.6; autotune=0.7; root=55; rummix=0.2; "
          "bright=0.8; taltempo=1.4",
          -1.1f },
        { 160, "Hoover Rop",
          "route=Vocoder; source=Supersåg; bands=18; kor=Moll; kormix=0.6; autotune=0.3; rytm=Stamning; stammer=0.35; "
          "div=1/16; rummix=0.3; ekomix=0.25; ekodiv=1/8 punkt; width=0.6; root=50; drive=0.15; glide=0.2",
          -14.0f },
        { 201, "Ekande Yta",
          "route=Direkt; source=Supersåg; gate=1; div=1/8; bars=4 takter; taltempo=0.5; korn=0.35; rummix=0.55; "
          "rumsize=0.9; shimmer=0.45; kor=Sus4; kormix=0.5; width=0.7; autotune=0.6; glide=0.15; root=48; sharp=0.45; "
          "ekomix=0.4; ekofb=0.6; ekodiv=1/4 punkt",
          0.3f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (sound (c.index).name, bytes (c.name));
        expectSamePairs (sound (c.index).values, parsePairs (c.pairs), c.index);
        EXPECT_FLOAT_EQ (getPresetLevelTrims()[(size_t) c.index], c.trim) << "sound " << c.index;
    }
}

//==================================================================================================
TEST (FactoryBank, TrimsHaveOneDecimalAndSpanMinusFourteenAtHooverToSevenNineAtDjupViskning)
{
    const auto& trims = getPresetLevelTrims();
    // Every trim must be a whole number of tenths.
    for (size_t i = 0; i < trims.size(); ++i)
        EXPECT_TRUE (isOneDecimal (trims[i])) << "sound " << i << ": " << trims[i];

    const auto [low, high] = std::minmax_element (trims.begin(), trims.end());
    EXPECT_FLOAT_EQ (*low, -14.0f);
    EXPECT_FLOAT_EQ (*high, 7.9f);
    // The lowest and highest trims must each belong to exactly one sound.
    EXPECT_EQ (std::count (trims.begin(), trims.end(), *low), 1);
    EXPECT_EQ (std::count (trims.begin(), trims.end(), *high), 1);
    // The iterator difference gives the sound's index in the bank.
    EXPECT_EQ (low - trims.begin(), 160);
    EXPECT_EQ (high - trims.begin(), 111);
}

TEST (FactoryBank, EachGroupsTrimsSpanExactlyItsRange)
{
    const auto& trims = getPresetLevelTrims();
    for (const auto& facts : groupFacts)
    {
        const auto begin = trims.begin() + facts.first;
        // Each group's lowest and highest trims must equal the bounds listed in groupFacts.
        const auto [low, high] = std::minmax_element (begin, begin + facts.count);
        EXPECT_FLOAT_EQ (*low, facts.lowestTrim) << facts.group;
        EXPECT_FLOAT_EQ (*high, facts.highestTrim) << facts.group;
    }
}

//==================================================================================================
TEST (FactoryBank, AnIndexOutsideTheBankGivesExactlyTheDefaults)
{
    // Indices just past each end and the extremes of int must all give the defaults, with vol
    // coming out 0.
    for (int index : { -1, 205, 206, INT_MIN, INT_MAX })
    {
        const auto values = getPresetValues (index);
        for (int i = 0; i < numParams; ++i)
            EXPECT_EQ (values[(size_t) i], row (i).defaultValue) << "index " << index << ", " << row (i).id;
        EXPECT_EQ (values[ParamIndex::vol], 0.0f);
    }
}

TEST (FactoryBank, LoadingASoundSetsItsPairsTheDefaultsElsewhereAndTheTrimAsVolume)
{
    for (int index = 0; index < (int) getFactoryBank().size(); ++index)
    {
        auto expected = getPresetValues (-1);
        for (const auto& [param, value] : sound (index).values)
            expected[(size_t) param] = value;
        // Bank sounds never set vol and the default vol is 0, so the loaded vol equals the trim
        // alone.
        expected[ParamIndex::vol] = getPresetLevelTrims()[(size_t) index];

        const auto values = getPresetValues (index);
        for (int i = 0; i < numParams; ++i)
            EXPECT_EQ (values[(size_t) i], expected[(size_t) i]) << "sound " << index << ", " << row (i).id;
        // input and frys must load as 0 for every sound.
        EXPECT_EQ (values[ParamIndex::input], 0.0f) << "sound " << index;
        EXPECT_EQ (values[ParamIndex::frys], 0.0f) << "sound " << index;
    }
}

TEST (FactoryBank, TheTrimRaisesTheSoundsOwnVolumeWithinItsRange)
{
    struct Case { const char* pairs; float trim; float expectedVol; };
    const Case cases[] = {
        { "vol=10", 5.0f, 12.0f },
        { "vol=-20", -9.3f, -24.0f },
        { "vol=-3", 2.5f, -0.5f },
        { "sharp=0.8", -1.7f, -1.7f },
        { "", 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        // A preset built by hand and loaded through makePresetValues with the given trim,
        // independent of the bank.
        const FactoryPreset preset { "ROBOT", "Test", "test", parsePairs (c.pairs) };
        EXPECT_FLOAT_EQ (makePresetValues (preset, c.trim)[ParamIndex::vol], c.expectedVol) << c.pairs << " + " << c.trim;
    }
}

TEST (FactoryBank, APairWithAnIndexOutsideTheTableIsIgnored)
{
    // Indices -1 and numParams lie just outside the table on either side; only sharp may change
    // from the defaults.
    const FactoryPreset preset { "ROBOT", "Test", "test", { { -1, 1.0f }, { numParams, 1.0f }, { ParamIndex::sharp, 0.8f } } };
    auto expected = getPresetValues (-1);
    expected[ParamIndex::sharp] = 0.8f;
    EXPECT_EQ (makePresetValues (preset, 0.0f), expected);
}
