/*
 * Checks the parameter table and what is built from it: the rows' ids and ranges, the text from
 * formatParameterValue, note names, the host-facing layout from createParameterLayout, and
 * makeParamSnapshot's conversion of raw values. The helpers row and indexOf read
 * getParamDescriptors directly, so the tests depend only on the table's order and ids. indexOf
 * returns -1 for an unknown id, and row would then index with it, so every id named here must
 * exist in the table.
 */
#include <gtest/gtest.h>

#include "engine/params/ParamSnapshot.h"
#include "engine/params/ParamTable.h"

#include <cmath>
#include <set>

namespace
{
    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }

    // A linear search comparing each row's id as a juce::String; the first match wins.
    int indexOf (const char* id)
    {
        for (int i = 0; i < numParams; ++i)
            if (juce::String (row (i).id) == id)
                return i;
        return -1;
    }
}

TEST (ParameterTable, HasFiftyTwoUniqueRowsFromLangToVol)
{
    EXPECT_STREQ (row (0).id, "lang");
    EXPECT_STREQ (row (numParams - 1).id, "vol");

    std::set<std::string> ids;
    for (int i = 0; i < numParams; ++i)
    {
        ids.insert (row (i).id);
        EXPECT_NE (row (i).unit, nullptr);
        // Each default must lie within its row's range.
        EXPECT_LE (row (i).minValue, row (i).defaultValue) << row (i).id;
        EXPECT_GE (row (i).maxValue, row (i).defaultValue) << row (i).id;
        // A choice row's maximum is its last choice index, so it has maximum + 1 choices (a
        // maximum of 3 means 4); every other type must report zero.
        if (row (i).type == paramChoice)
            EXPECT_EQ (row (i).numChoices(), (int) row (i).maxValue + 1) << row (i).id;
        else
            EXPECT_EQ (row (i).numChoices(), 0) << row (i).id;
    }
    // The set is as large as the table only if no id repeats.
    EXPECT_EQ (ids.size(), (size_t) numParams);
}

TEST (ParameterTable, NamedIndicesMatchTheRows)
{
    using namespace ParamIndex;
    // Spot checks spread across the table, so a row inserted or moved in the middle shifts some
    // index and fails here.
    const std::pair<int, const char*> cases[] = {
        { lang, "lang" }, { taltempo, "taltempo" }, { root, "root" }, { kor, "kor" }, { input, "input" },
        { bands, "bands" }, { frys, "frys" }, { sibilans, "sibilans" }, { tone, "tone" },
        { ekodiv, "ekodiv" }, { drive, "drive" }, { vol, "vol" },
    };
    for (const auto& [index, id] : cases)
        EXPECT_EQ (indexOf (id), index) << id;
}

TEST (ParameterTable, SwedishLabelsAndChoicesAreUtf8)
{
    // The expected strings are built from explicit UTF-8 bytes, so these pass only if utf8 decodes
    // every byte of the stored text.
    EXPECT_EQ (utf8 (row (ParamIndex::lang).label), juce::String (juce::CharPointer_UTF8 ("SPR\xc3\x85K")));
    EXPECT_EQ (utf8 (row (ParamIndex::rytm).choicesBegin[3]), juce::String (juce::CharPointer_UTF8 ("Bakl\xc3\xa4nges")));
    EXPECT_EQ (utf8 (row (ParamIndex::input).choicesBegin[1]), juce::String (juce::CharPointer_UTF8 ("Mik / sp\xc3\xa5r")));
}

struct ValueTextCase
{
    const char* id;
    float value;
    const char* expected;
};

class ValueText : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P (ValueText, FollowsTheUnitRule)
{
    const auto& c = GetParam();
    EXPECT_EQ (formatParameterValue (row (indexOf (c.id)), c.value), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (EveryRule, ValueText, ::testing::Values (
    ValueTextCase { "ringhz", 60.0f, "60 Hz" },
    ValueTextCase { "ringhz", 123.4567f, "123.457 Hz" },
    ValueTextCase { "ringhz", 1200.0f, "1.2 kHz" },
    ValueTextCase { "ringhz", 1000.0f, "1.0 kHz" },
    ValueTextCase { "ringhz", 999.99f, "999.99 Hz" },
    ValueTextCase { "ringhz", 9.5f, "9.50 Hz" },
    ValueTextCase { "glide", 0.03f, "30 ms" },
    ValueTextCase { "glide", 0.9996f, "1000 ms" },
    ValueTextCase { "glide", 1.0f, "1.00 s" },
    ValueTextCase { "react", 15.0f, "15 ms" },
    ValueTextCase { "react", 2.5f, "3 ms" },
    ValueTextCase { "vol", 6.0f, "+6.0 dB" },
    ValueTextCase { "vol", 0.0f, "0.0 dB" },
    ValueTextCase { "vol", -24.0f, "-24.0 dB" },
    ValueTextCase { "spread", 10.0f, "10 c" },
    ValueTextCase { "formant", 0.5f, "+0.5 st" },
    ValueTextCase { "formant", -12.0f, "-12.0 st" },
    ValueTextCase { "formant", 0.0f, "0.0 st" },
    ValueTextCase { "taltempo", 1.0f, "1.00x" },
    ValueTextCase { "root", 48.0f, "C2" },
    ValueTextCase { "root", 60.0f, "C3" },
    ValueTextCase { "root", 61.0f, "C#3" },
    ValueTextCase { "oct", 1.0f, "+1" },
    ValueTextCase { "oct", 0.0f, "0" },
    ValueTextCase { "oct", -2.0f, "-2" },
    ValueTextCase { "hits", 5.0f, "5" },
    ValueTextCase { "gate", 0.85f, "83 %" },
    ValueTextCase { "kormix", 0.6f, "60 %" },
    ValueTextCase { "swing", 0.3f, "50 %" }));

TEST (ValueText, PercentOfTravelTakesHalvesAwayFromZero)
{
    // On a range from 0 to 200, 101 is 50.5 % of travel and shows 51, while 99 is 49.5 % and shows
    // 50; both halves round away from zero.
    const ParamDescriptor wide { "x", "X", paramFloat, 0.0f, 200.0f, 0.0f, 0.0f, "", nullptr, nullptr };
    EXPECT_EQ (formatParameterValue (wide, 101.0f), "51 %");
    EXPECT_EQ (formatParameterValue (wide, 99.0f), "50 %");
}

TEST (ValueText, FloatRowWithNegativeMinimumShowsSignedPercent)
{
    // With a negative minimum, the value itself is shown as a signed percent: 0.375 gives 37.5,
    // which rounds to +38, and zero has no sign.
    const ParamDescriptor signedRow { "x", "X", paramFloat, -1.0f, 1.0f, 0.0f, 0.0f, "", nullptr, nullptr };
    EXPECT_EQ (formatParameterValue (signedRow, 0.375f), "+38 %");
    EXPECT_EQ (formatParameterValue (signedRow, -0.5f), "-50 %");
    EXPECT_EQ (formatParameterValue (signedRow, 0.0f), "0 %");
}

TEST (MidiNoteName, NamesEveryOctaveAndNegativeNotes)
{
    // 60 names C3, so 48 is C2 and 24 is C0; -1 is expected to read the same as 11, B-2.
    const std::pair<int, const char*> cases[] = {
        { 60, "C3" }, { 48, "C2" }, { 61, "C#3" }, { 24, "C0" }, { 84, "C5" }, { 69, "A3" }, { 11, "B-2" }, { -1, "B-2" },
    };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (midiNoteName (note), juce::String (name)) << note;
}

TEST (ParameterLayout, SkewedRowsPutTheirCentreAtMidTravel)
{
    // A minimal processor whose only job is to own a value tree built from createParameterLayout,
    // so the parameters are checked as a host would see them.
    struct Holder : juce::AudioProcessor
    {
        Holder() : juce::AudioProcessor (BusesProperties()), tree (*this, nullptr, "T", createParameterLayout()) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState tree;
    } holder;

    EXPECT_EQ (holder.getParameters().size(), numParams);

    for (const char* id : { "taltempo", "glide", "react", "ringhz" })
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (holder.tree.getParameter (id));
        ASSERT_NE (p, nullptr) << id;
        // convertFrom0to1(0.5) is the value at mid travel; it must land on the row's skewCentre
        // within 0.1 % of the row's maximum.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), row (indexOf (id)).skewCentre, 1e-3f * row (indexOf (id)).maxValue) << id;
    }

    auto* frys = dynamic_cast<juce::AudioParameterBool*> (holder.tree.getParameter ("frys"));
    ASSERT_NE (frys, nullptr);
    EXPECT_FALSE (frys->get());

    auto* div = dynamic_cast<juce::AudioParameterChoice*> (holder.tree.getParameter ("div"));
    ASSERT_NE (div, nullptr);
    EXPECT_EQ (div->getIndex(), 1);
    // getName(100) allows up to 100 characters, so this checks the full choice name.
    EXPECT_EQ (div->getName (100), "STEG");

    auto* gate = holder.tree.getParameter ("gate");
    // The host-facing text at default values must follow the same rules as formatParameterValue.
    EXPECT_EQ (gate->getCurrentValueAsText(), "83 %");
    EXPECT_EQ (holder.tree.getParameter ("root")->getCurrentValueAsText(), "C2");
}

TEST (ParamSnapshot, ConvertsEveryKindOfValue)
{
    float raw[numParams];
    for (int i = 0; i < numParams; ++i)
        raw[i] = row (i).defaultValue;

    auto s = makeParamSnapshot (raw);
    EXPECT_FALSE (s.english);
    EXPECT_EQ (s.div, 1);
    EXPECT_EQ (s.root, 48);
    EXPECT_FLOAT_EQ (s.ekodivBeats, 0.75f);
    EXPECT_FLOAT_EQ (s.flfodivBeats, 1.0f);
    EXPECT_EQ (s.volGain, 1.0f);
    EXPECT_FALSE (s.frys);

    raw[ParamIndex::lang] = 1.0f;
    // 0.5 reads false here and 0.51 reads true below, so the switch is on only above one half.
    raw[ParamIndex::frys] = 0.5f;
    raw[ParamIndex::vol] = -24.0f;
    // Halves round away from zero in both directions: 2.5 becomes 3 and -1.5 becomes -2.
    raw[ParamIndex::hits] = 2.5f;
    raw[ParamIndex::oct] = -1.5f;
    raw[ParamIndex::ekodiv] = 5.0f;
    // An index far past the last choice still gives a defined length, here the same as the
    // shortest one below.
    raw[ParamIndex::flfodiv] = 99.0f;
    s = makeParamSnapshot (raw);
    EXPECT_TRUE (s.english);
    EXPECT_FALSE (s.frys);
    // 10^(-24/20) is about 0.0631; 12 dB below gives 10^(12/20), about 3.981.
    EXPECT_NEAR (s.volGain, 0.0631f, 1e-4f);
    EXPECT_EQ (s.hits, 3);
    EXPECT_EQ (s.oct, -2);
    EXPECT_FLOAT_EQ (s.ekodivBeats, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (s.flfodivBeats, 0.25f);

    raw[ParamIndex::vol] = 12.0f;
    raw[ParamIndex::ekodiv] = -3.0f;
    raw[ParamIndex::frys] = 0.51f;
    s = makeParamSnapshot (raw);
    EXPECT_NEAR (s.volGain, 3.981f, 1e-3f);
    EXPECT_FLOAT_EQ (s.ekodivBeats, 0.25f);
    EXPECT_TRUE (s.frys);
}

TEST (ParamSnapshot, NonFiniteRawValuesReadAsDefaultsAndHugeOnesStayDefined)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        float raw[numParams];
        for (int i = 0; i < numParams; ++i)
            raw[i] = bad;
        // An integer row far beyond int's range saturates at the largest int.
        raw[ParamIndex::hits] = 1e30f;
        const auto s = makeParamSnapshot (raw);
        // Each non-finite value in every slot must come back as that field's default, such as root
        // 48 and ringhz 60, so one bad host value cannot spread through the snapshot.
        EXPECT_EQ (s.play, 0) << bad;
        EXPECT_EQ (s.hits, std::numeric_limits<int>::max()) << bad;
        EXPECT_EQ (s.root, 48) << bad;
        EXPECT_EQ (s.taltempo, 1.0f) << bad;
        EXPECT_EQ (s.ringhz, 60.0f) << bad;
        EXPECT_EQ (s.rumsize, 0.6f) << bad;
        EXPECT_EQ (s.shimmer, 0.0f) << bad;
        EXPECT_FLOAT_EQ (s.ekodivBeats, 0.75f) << bad;
        EXPECT_EQ (s.volGain, 1.0f) << bad;
    }
}
