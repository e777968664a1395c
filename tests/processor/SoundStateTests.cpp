/*
 * Tests how a processor loads factory sounds, answers host program changes, writes and restores
 * its state, keeps an undo history and rolls its dice, all through its public members and atomics.
 * Helpers in anonymous namespaces convert processor state to and from JUCE MemoryBlock and
 * XmlElement. This lets tests compare whole blocks byte for byte and build damaged blocks by hand.
 * Most tests build a fresh processor and drive it with selectPreset, setText, rollSectionDice,
 * rollGroupDice, undoLastChange or setStateInformation. They then check parameter values,
 * currentPreset, scoreGeneration, the undo history size and the resetPending and scorePending
 * flags. A ProcessorHarness runs audio blocks to confirm that the next block consumes the pending
 * flags without allocating, and the last test reads state on a second thread while the test thread
 * changes text and sounds.
 */
#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"
#include "bank/FactoryBank.h"
#include "tests/processor/HostileStateBlocks.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Looks up a parameter's descriptor by its index in the descriptor table. Nothing checks the
    // index here, so callers pass only indices in 0..numParams-1.
    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }

    // Reads the processor's raw atomic, so the result is the plain value the processor holds,
    // compared elsewhere against the descriptor's minValue and maxValue.
    float valueOf (const RostverkProcessor& p, int index) { return p.rawParams[index]->load(); }

    // Asks for the state as a host would. Many tests compare these blocks byte for byte, so two
    // requests on an unchanged processor must give equal blocks.
    juce::MemoryBlock stateOf (RostverkProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Unwraps a state block with JUCE's binary XML reader. It returns null when the block is not
    // in that format, which is why callers assert non-null before use.
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Wraps an edited XML tree in the same binary format the processor writes, so altered states
    // can be fed back to setStateInformation.
    juce::MemoryBlock blockOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Hands over the block's data pointer and its size, cast to int, exactly as
    // setStateInformation receives them from a host.
    void restore (RostverkProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Plain values pass through the parameter's normalised range on their way in.
    constexpr float valueTolerance = 1.0e-4f;

    // The tolerance grows with the expected value's magnitude. For an expected 45.0 the allowed
    // error is 1e-4 × 45 = 0.0045, while any value of magnitude 1 or less gets the flat 1e-4.
    void expectEveryParameterAt (const RostverkProcessor& p, const std::array<float, numParams>& expected, const char* context)
    {
        for (int i = 0; i < numParams; ++i)
            EXPECT_NEAR (valueOf (p, i), expected[(size_t) i], valueTolerance * std::max (1.0f, std::abs (expected[(size_t) i])))
                << context << ": " << row (i).id;
    }

    // Checks each parameter against its descriptor's plain range. Used after hostile restores and
    // dice rolls, where a NaN or an out-of-range value would otherwise go unnoticed.
    void expectEveryParameterFiniteAndInRange (const RostverkProcessor& p, const std::string& context)
    {
        for (int i = 0; i < numParams; ++i)
        {
            const float v = valueOf (p, i);
            EXPECT_TRUE (std::isfinite (v)) << context << ": " << row (i).id;
            EXPECT_GE (v, row (i).minValue) << context << ": " << row (i).id;
            EXPECT_LE (v, row (i).maxValue) << context << ": " << row (i).id;
        }
    }

    // Builds the inclusive list first..last. For example, (2, 10) holds nine indices, and the list
    // stays empty when first is greater than last.
    juce::Array<int> rangeOfIndices (int first, int last)
    {
        juce::Array<int> indices;
        for (int i = first; i <= last; ++i)
            indices.add (i);
        return indices;
    }

    // Fixture that gives each test a freshly constructed processor with no harness and no audio
    // blocks, so only calls made outside audio processing are exercised.
    class SoundSelection : public ::testing::Test
    {
    protected:
        RostverkProcessor processor;
    };
}

//==============================================================================
TEST_F (SoundSelection, ConstructionLoadsSoundZeroWithAnEmptyHistory)
{
    // A new processor starts on bank sound 0 with both pending flags set, so the first audio block
    // resets and takes the parsed score. The generation of 1 shows that one parse has already
    // happened.
    EXPECT_EQ (processor.currentPreset.load(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // The bank holds 205 sounds, so valid program indices run from 0 to 204, the last one named
    // below.
    EXPECT_EQ (processor.getNumPrograms(), 205);
    EXPECT_EQ (processor.getProgramName (0), utf8 ("ROBOT - Verkmästaren"));
    EXPECT_EQ (processor.getProgramName (204), utf8 ("FRYS - Kosmisk"));
    EXPECT_EQ (processor.getCurrentGroup(), "ROBOT");
    EXPECT_EQ (processor.text, "ROSTVERK - ROSTVERK");
    EXPECT_EQ (processor.scoreGeneration.load(), 1);
    EXPECT_TRUE (processor.undoHistory.empty());
    EXPECT_TRUE (processor.resetPending.load());
    EXPECT_TRUE (processor.scorePending.load());
    expectEveryParameterAt (processor, getPresetValues (0), "sound 0");
}

TEST_F (SoundSelection, SoundZeroSetsItsEightPairsAndItsTrimOverTheDefaults)
{
    struct Expected { int index; float value; };
    // Twelve spot checks of sound 0's plain values. Each is compared within the flat 1e-4
    // tolerance because values pass through the normalised range on their way in.
    const Expected cases[] = {
        { ParamIndex::route, 0.0f }, { ParamIndex::source, 0.0f }, { ParamIndex::autotune, 1.0f },
        { ParamIndex::sharp, 0.8f }, { ParamIndex::bright, 0.6f }, { ParamIndex::glide, 0.002f },
        { ParamIndex::rummix, 0.12f }, { ParamIndex::root, 45.0f }, { ParamIndex::vol, -1.7f },
        { ParamIndex::input, 0.0f }, { ParamIndex::frys, 0.0f }, { ParamIndex::kormix, 0.6f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (processor, c.index), c.value, valueTolerance) << row (c.index).id;
}

TEST_F (SoundSelection, LoadingASoundSetsEveryParameterIncludingThoseItDoesNotName)
{
    // First pushes every parameter to 0.93 of its normalised travel through the host path. Any
    // parameter a sound failed to set would then keep a value unlike the bank's and fail below.
    for (int i = 0; i < numParams; ++i)
    {
        auto* parameter = processor.apvts.getParameter (row (i).id);
        parameter->setValueNotifyingHost (0.93f);
    }

    // Loads sounds on both sides of a group border (17 and 18) and the last sound, 204. Each load
    // must overwrite all numParams parameters, set the text to the bank phrase and report its
    // index.
    for (const int index : { 17, 18, 111, 160, 188, 204 })
    {
        processor.selectPreset (index);
        expectEveryParameterAt (processor, getPresetValues (index), ("sound " + std::to_string (index)).c_str());
        EXPECT_EQ (processor.text, getFactoryBank()[(size_t) index].phrase);
        EXPECT_EQ (processor.currentPreset.load(), index);
    }
}

TEST_F (SoundSelection, IndexOutsideTheBankChangesNothing)
{
    // Starts from sound 40 and clears resetPending, so any reset requested by a bad index would
    // show. The block, history size and generation taken next are the baseline.
    processor.selectPreset (40);
    processor.resetPending.store (false);
    const auto before = stateOf (processor);
    const auto history = processor.undoHistory.size();
    const int generation = processor.scoreGeneration.load();

    // Tries both entry points with indices just outside 0..204 and with the int extremes. Each
    // call must leave the state, history, generation, current sound and reset flag as they were.
    for (const int index : { -1, 205, 206, INT_MIN, INT_MAX })
    {
        processor.selectPreset (index);
        processor.setCurrentProgram (index);
        EXPECT_EQ (stateOf (processor), before) << index;
        EXPECT_EQ (processor.undoHistory.size(), history) << index;
        EXPECT_EQ (processor.scoreGeneration.load(), generation) << index;
        EXPECT_EQ (processor.currentPreset.load(), 40) << index;
        EXPECT_FALSE (processor.resetPending.load()) << index;
    }
}

TEST (SoundSelectionBlocks, TheSameSoundTwiceParsesTwiceAndTheNextBlockResetsOnce)
{
    ProcessorHarness h;
    // One block runs first so the construction-time pending flags are consumed and the counts
    // below start from a quiet processor.
    h.runBlock (64);
    auto& p = *h.processor;
    const int generation = p.scoreGeneration.load();
    const auto history = p.undoHistory.size();

    // Loading the same sound twice is not merged. Each call pushes its own snapshot and parses
    // again, so history and generation both rise by two.
    p.selectPreset (17);
    p.selectPreset (17);
    EXPECT_EQ (p.undoHistory.size(), history + 2);
    EXPECT_EQ (p.currentPreset.load(), 17);
    EXPECT_EQ (p.scoreGeneration.load(), generation + 2);
    EXPECT_TRUE (p.resetPending.load());
    EXPECT_TRUE (p.scorePending.load());

    // Both pending requests are served by the next block. The harness's allocation count for that
    // block must be zero, and afterwards both flags are clear.
    EXPECT_EQ (h.runBlock (64).allocations, 0u);
    EXPECT_FALSE (p.resetPending.load());
    EXPECT_FALSE (p.scorePending.load());
}

TEST_F (SoundSelection, HostProgramChangeLoadsTheSoundAndReportsIt)
{
    // A host program change goes through the same load as selectPreset. It sets the index and
    // group and pushes exactly one undo snapshot onto the empty history.
    processor.setCurrentProgram (188);
    EXPECT_EQ (processor.currentPreset.load(), 188);
    EXPECT_EQ (processor.getCurrentProgram(), 188);
    EXPECT_EQ (processor.getCurrentGroup(), "FRYS");
    EXPECT_EQ (processor.undoHistory.size(), 1u);
}

TEST_F (SoundSelection, VoiceGroupOfASoundFollowsTheBankOrder)
{
    struct Case { int index; const char* group; };
    const Case cases[] = {
        { 0, "ROBOT" }, { 17, "ROBOT" }, { 18, "VOCODER" }, { 34, "VOCODER" }, { 35, "TALKBOX" },
        { 52, "AUTOTUNE" }, { 69, "KÖR" }, { 85, "KÖR" }, { 86, "MEGAFON" }, { 103, "SPÖKE" },
        { 120, "MONSTER" }, { 137, "CHIP" }, { 154, "RAVE" }, { 171, "ACID" }, { 187, "ACID" },
        { 188, "FRYS" }, { 204, "FRYS" },
    };
    // Groups follow bank order, so each case sits at a group's border: 17 is ROBOT and 18 is
    // VOCODER, 187 is ACID and 188 is FRYS. Program names start with the group followed by " - ",
    // and utf8 is needed for KÖR and SPÖKE.
    for (const auto& c : cases)
    {
        processor.selectPreset (c.index);
        EXPECT_EQ (processor.getCurrentGroup(), utf8 (c.group)) << c.index;
        EXPECT_EQ (processor.getProgramName (c.index).upToFirstOccurrenceOf (" - ", false, false), utf8 (c.group)) << c.index;
    }
}

TEST_F (SoundSelection, ApplyParameterValuesClampsAndSnapsToTheParametersSteps)
{
    struct Case { int index; float given; float expected; };
    const Case cases[] = {
        { ParamIndex::vol, 20.0f, 12.0f },
        { ParamIndex::vol, -100.0f, -24.0f },
        { ParamIndex::hits, 3.4f, 3.0f },
        { ParamIndex::hits, 3.6f, 4.0f },
        { ParamIndex::hits, 0.0f, 1.0f },
        { ParamIndex::rytm, 9.0f, 5.0f },
        { ParamIndex::oct, -2.7f, -2.0f },
        { ParamIndex::frys, 1.0f, 1.0f },
        { ParamIndex::react, 1000.0f, 200.0f },
        { ParamIndex::glide, 0.0f, 0.002f },
    };
    // Each case writes one value and lists only that index. Out-of-range values clamp to the
    // descriptor's ends (vol 20 becomes 12, -100 becomes -24). Stepped parameters round to the
    // nearest step (hits 3.4 becomes 3, 3.6 becomes 4). Values below a minimum clamp up to it
    // (hits 0 becomes 1, glide 0 becomes 0.002).
    for (const auto& c : cases)
    {
        // All other slots stay zero. Only the listed index may be read from the array, so these
        // zeros must not reach any other parameter.
        std::array<float, numParams> values {};
        values[(size_t) c.index] = c.given;
        processor.applyParameterValues (values.data(), { c.index });
        EXPECT_NEAR (valueOf (processor, c.index), c.expected, valueTolerance) << row (c.index).id << " " << c.given;
    }
}

TEST_F (SoundSelection, ApplyParameterValuesTouchesOnlyTheListedIndicesAndSkipsInvalidOnes)
{
    // Sound 0's values are the baseline because the fixture's processor loaded sound 0 when it was
    // built.
    const auto before = getPresetValues (0);
    std::array<float, numParams> values {};
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = row (i).maxValue;

    // Indices -1, numParams and INT_MAX fall outside the table and must be skipped. hits and vol
    // take their maxima from the all-max array.
    processor.applyParameterValues (values.data(), { -1, ParamIndex::hits, numParams, ParamIndex::vol, INT_MAX });

    for (int i = 0; i < numParams; ++i)
    {
        const bool listed = i == ParamIndex::hits || i == ParamIndex::vol;
        EXPECT_NEAR (valueOf (processor, i), listed ? row (i).maxValue : before[(size_t) i], valueTolerance) << row (i).id;
    }
}

TEST_F (SoundSelection, HistoryKeepsTheNewestThirtySnapshotsEachFromBeforeItsChange)
{
    // Each of the 31 changes snapshots the state from before it, so the snapshots hold sound 0's
    // phrase, then text 0 up to text 29. Once the oldest is dropped at the cap of thirty, entry k
    // holds "text k".
    for (int i = 0; i < 31; ++i)
        processor.setText ("text " + juce::String (i), true);

    ASSERT_EQ (processor.undoHistory.size(), (size_t) maxUndoSnapshots);
    // The first snapshot held sound 0's phrase; it is the one that was dropped.
    for (size_t k = 0; k < processor.undoHistory.size(); ++k)
    {
        const auto xml = xmlOf (processor.undoHistory[k]);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("text"), "text " + juce::String ((int) k)) << k;
    }
}

TEST (DiceSections, EachSectionListsItsParametersInAscendingOrder)
{
    struct Case { int section; juce::Array<int> expected; };
    // The whole-sound list is the union of the five sections. Worked count: 2..20 gives 19, 22..33
    // gives 12 and 35..50 gives 16, which is 47 in all, with indices 0, 1, 21 and 34 left out.
    juce::Array<int> all = rangeOfIndices (2, 20);
    all.addArray (rangeOfIndices (22, 33));
    all.addArray (rangeOfIndices (35, 50));
    juce::Array<int> vocoder = rangeOfIndices (30, 33);
    vocoder.add (35);

    // Section 1 covers indices 2..10, section 2 covers 11..20, section 3 covers 22..29, section 4
    // covers 30..33 plus 35, and section 5 covers 36..50. Any other number, including 0, 6, -1 and
    // INT_MIN, gives the whole list.
    const Case cases[] = {
        { 1, rangeOfIndices (2, 10) }, { 2, rangeOfIndices (11, 20) }, { 3, rangeOfIndices (22, 29) },
        { 4, vocoder }, { 5, rangeOfIndices (36, 50) },
        { 0, all }, { 6, all }, { -1, all }, { INT_MIN, all },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (diceSectionParameters (c.section), c.expected) << c.section;
        // No section lists language, play, input, frys or vol, so no dice roll ever changes them.
        for (const int never : { ParamIndex::lang, ParamIndex::play, ParamIndex::input, ParamIndex::frys, ParamIndex::vol })
            EXPECT_FALSE (diceSectionParameters (c.section).contains (never)) << c.section;
    }
    EXPECT_EQ (all.size(), 47);
}

//==============================================================================
TEST_F (SoundSelection, StateBlockHoldsTheRostverkElementWithGroupPresetTextAndFiftyTwoParams)
{
    const auto xml = xmlOf (stateOf (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ROSTVERK"));
    // Exactly three root attributes, in the order group, preset and text. The order matters
    // because other tests compare written blocks byte for byte.
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "group");
    EXPECT_EQ (xml->getAttributeName (1), "preset");
    EXPECT_EQ (xml->getAttributeName (2), "text");
    EXPECT_EQ (xml->getStringAttribute ("group"), "ROBOT");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "0");
    EXPECT_EQ (xml->getStringAttribute ("text"), "ROSTVERK - ROSTVERK");

    // Ids are gathered into a set, so a duplicated PARAM would leave some id missing from the set
    // or raise the child count above numParams.
    std::set<juce::String> ids;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        ids.insert (param->getStringAttribute ("id"));
    EXPECT_EQ (xml->getNumChildElements(), numParams);
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (ids.count (row (i).id), 1u) << row (i).id;
}

TEST_F (SoundSelection, StateRequestChangesNothingLive)
{
    const auto first = stateOf (processor);
    // Writing the state must not put preset or text into the parameter tree's ValueTree, and a
    // second request must return the same bytes.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("preset"));
    EXPECT_FALSE (processor.apvts.state.hasProperty ("text"));
    EXPECT_EQ (stateOf (processor), first);
}

namespace
{
    // A named setup applied to a fresh processor before its state is written and restored into
    // another processor.
    struct Situation
    {
        const char* what;
        std::function<void (RostverkProcessor&)> make;
    };

    // The setups cover bank sounds in each language, a typed text full of XML-sensitive signs, an
    // empty text, both kinds of dice and host automation, including every parameter pinned at
    // alternating normalised ends of 0 and 1.
    const Situation situations[] = {
        { "right after construction", [] (RostverkProcessor&) {} },
        { "after loading a FRYS sound", [] (RostverkProcessor& p) { p.selectPreset (188); } },
        { "after loading an English sound", [] (RostverkProcessor& p) { p.selectPreset (7); } },
        { "after a typed text with Swedish letters and signs",
          [] (RostverkProcessor& p) { p.setText (utf8 ("Å ä Ö! \"hej\" <&> ~ * - ?\ttab\nrad"), true); } },
        { "after an empty text", [] (RostverkProcessor& p) { p.setText ({}, true); } },
        { "after every section dice", [] (RostverkProcessor& p) { p.diceRandom.setSeed (3); for (int s = 1; s <= 5; ++s) p.rollSectionDice (s); } },
        { "after the group dice", [] (RostverkProcessor& p) { p.selectPreset (69); p.diceRandom.setSeed (5); p.rollGroupDice(); } },
        { "after host automation of every parameter",
          [] (RostverkProcessor& p)
          {
              // The fixed seed gives the same automated values on every run.
              juce::Random r (11);
              for (int i = 0; i < numParams; ++i)
                  p.apvts.getParameter (row (i).id)->setValueNotifyingHost (r.nextFloat());
          } },
        { "with every parameter at its ends",
          [] (RostverkProcessor& p)
          {
              for (int i = 0; i < numParams; ++i)
                  p.apvts.getParameter (row (i).id)->setValueNotifyingHost (i % 2 == 0 ? 0.0f : 1.0f);
          } },
    };
}

TEST (ProcessorState, StatesWrittenByThisVersionRestoreExactly)
{
    for (const auto& s : situations)
    {
        RostverkProcessor source;
        s.make (source);
        const auto state = stateOf (source);

        RostverkProcessor target;
        // The target first loads sound 100, so anything a restore failed to overwrite would show.
        // After the restore it must write the identical block, match the source's parse results
        // and have parsed exactly once more.
        target.selectPreset (100);
        const int generation = target.scoreGeneration.load();
        restore (target, state);

        EXPECT_EQ (stateOf (target), state) << s.what;
        EXPECT_EQ (target.currentPreset.load(), source.currentPreset.load()) << s.what;
        EXPECT_EQ (target.getCurrentGroup(), source.getCurrentGroup()) << s.what;
        EXPECT_EQ (target.getCurrentProgram(), source.getCurrentProgram()) << s.what;
        EXPECT_EQ (target.text, source.text) << s.what;
        EXPECT_EQ (target.parsedEnglish, source.parsedEnglish) << s.what;
        EXPECT_EQ (target.syllableTexts, source.syllableTexts) << s.what;
        EXPECT_EQ (target.scoreGeneration.load(), generation + 1) << s.what;
        // Parameters are compared exactly here, not within the tolerance, because a restore must
        // return each stored value unchanged.
        for (int i = 0; i < numParams; ++i)
            EXPECT_EQ (valueOf (target, i), valueOf (source, i)) << s.what << ": " << row (i).id;
    }
}

TEST (ProcessorState, RestoreResetsTheEngineHandsTheTextOverAndStartsAFreshHistory)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    // The text change and the block that follows leave a non-empty history and cleared flags, so
    // everything the restore changes is visible.
    p.selectPreset (30);
    p.setText ("nytt", true);
    h.runBlock (64);
    ASSERT_FALSE (p.resetPending.load());
    ASSERT_FALSE (p.scorePending.load());

    RostverkProcessor other;
    other.selectPreset (150);
    ASSERT_FALSE (p.undoHistory.empty());
    // Restoring another processor's state must clear the history, so undo cannot step back into
    // the replaced session. It must also request a reset and a new score, which the next block
    // serves without allocating.
    restore (p, stateOf (other));

    EXPECT_TRUE (p.undoHistory.empty());
    EXPECT_TRUE (p.resetPending.load());
    EXPECT_TRUE (p.scorePending.load());
    EXPECT_EQ (h.runBlock (64).allocations, 0u);
    EXPECT_FALSE (p.resetPending.load());
    EXPECT_FALSE (p.scorePending.load());
}

namespace
{
    // A block as a host might hand it over: its bytes, the size it claims, and whether the pointer is null.
    struct RawBlock
    {
        // The bytes to pass. The size and null flag below may disagree with them to imitate a
        // faulty host.
        juce::MemoryBlock bytes;
        // The size handed to setStateInformation. It may be negative or smaller than the bytes.
        int size = 0;
        // When true, a null pointer is passed together with the claimed size.
        bool nullData = false;
    };

    // Pairs a block with its true size and a non-null pointer.
    RawBlock rawOf (const juce::MemoryBlock& block) { return { block, (int) block.getSize() }; }

    // Edits a copy, so the shared valid XML stays unchanged for the cases that follow.
    RawBlock fromXml (const juce::XmlElement& valid, const std::function<void (juce::XmlElement&)>& change)
    {
        juce::XmlElement copy (valid);
        change (copy);
        return rawOf (blockOf (copy));
    }

    // Finds the PARAM child whose id attribute matches. The editing lambdas dereference the
    // result, so they only name ids that the state holds.
    juce::XmlElement* paramEntry (juce::XmlElement& xml, const char* id)
    {
        return xml.getChildByAttribute ("id", id);
    }

    std::function<void (juce::XmlElement&)> setParamValue (const char* id, const char* value)
    {
        return [id, value] (juce::XmlElement& x) { paramEntry (x, id)->setAttribute ("value", value); };
    }

    std::function<void (juce::XmlElement&)> setAttribute (const char* name, const char* value)
    {
        return [name, value] (juce::XmlElement& x) { x.setAttribute (name, utf8 (value)); };
    }

    std::function<void (juce::XmlElement&)> removeAttribute (const char* name)
    {
        return [name] (juce::XmlElement& x) { x.removeAttribute (name); };
    }

    // Seeded so each garbage block is identical on every run.
    juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
    {
        juce::MemoryBlock block (size);
        juce::Random r (seed);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) r.nextInt (256);
        return block;
    }

    // Keeps at most size bytes. A size beyond the block copies all of it.
    juce::MemoryBlock truncated (const juce::MemoryBlock& block, size_t size)
    {
        return juce::MemoryBlock (block.getData(), std::min (size, block.getSize()));
    }

    // The currentPreset of a sound from outside the bank, the same -1 that the group dice sets.
    constexpr int notFromTheBank = -1;

    struct BadBlockCase
    {
        const char* what;
        std::function<RawBlock (const juce::MemoryBlock& valid, const juce::XmlElement& validXml)> make;
        // Refused cases must leave the state, generation, random-sound count, reset flag and
        // one-entry history untouched.
        bool taken;                // false: refused as a whole, the instrument keeps its state
        int preset = 188;          // when taken
        const char* group = "FRYS";
        // When not -1, this parameter must read paramValue after the restore, while every other
        // parameter matches the source.
        int paramIndex = -1;       // when taken, one parameter to check
        float paramValue = 0.0f;
    };
}

TEST (ProcessorState, BadBlocksAreRefusedWholeOrTakenWithTheirFaultsMended)
{
    RostverkProcessor source;
    // The source is FRYS sound 188 with a typed text. Any case that takes the block must therefore
    // end on preset 188, group FRYS and that text unless the case says otherwise.
    source.selectPreset (188);
    source.setText (utf8 ("frys~~~ nu"), true);
    const auto valid = stateOf (source);
    const auto validXml = xmlOf (valid);
    ASSERT_NE (validXml, nullptr);

    // Turns an XML edit into a case maker that ignores the raw block and edits a copy of the valid
    // XML.
    auto xmlCase = [] (std::function<void (juce::XmlElement&)> change)
    {
        return [change] (const juce::MemoryBlock&, const juce::XmlElement& x) { return fromXml (x, change); };
    };

    // Refused cases: bad framing, truncation, a wrong size or null pointer, a wrong root, a
    // missing text or parameter, and parameter values that are empty, non-numeric, non-finite or
    // overflow. Taken cases: extra elements or trailing bytes that can be ignored, values that can
    // be clamped or trimmed, and presets or groups that can be replaced. An unusable preset keeps
    // the stored values but marks the sound as outside the bank. A valid preset decides the group,
    // and an unknown or differently cased group with no preset falls back to ROBOT.
    std::vector<BadBlockCase> cases = {
        { "an empty block", [] (auto&, auto&) { return RawBlock {}; }, false },
        { "a null pointer with a size", [] (auto&, auto&) { return RawBlock { {}, 100, true }; }, false },
        { "a negative size", [] (auto& v, auto&) { return RawBlock { v, -5 }; }, false },
        { "random garbage", [] (auto&, auto&) { return rawOf (randomBytes (997, 1)); }, false },
        { "garbage behind the framework's magic number",
          [] (auto& v, auto&) { auto b = randomBytes (600, 2); b.copyFrom (v.getData(), 0, 8); return rawOf (b); }, false },
        { "the block cut in half", [] (auto& v, auto&) { return rawOf (truncated (v, v.getSize() / 2)); }, false },
        { "the block cut by its last tag", [] (auto& v, auto&) { return rawOf (truncated (v, v.getSize() - 12)); }, false },
        { "the block cut to its header", [] (auto& v, auto&) { return rawOf (truncated (v, 8)); }, false },
        { "the block cut to four bytes", [] (auto& v, auto&) { return rawOf (truncated (v, 4)); }, false },
        { "a size that claims less than the block", [] (auto& v, auto&) { return RawBlock { v, (int) v.getSize() / 3 }; }, false },
        { "a wrapped text that is not XML",
          [] (auto&, auto&)
          {
              // Builds a four-byte tag and a length field wrapped around plain text that is not
              // XML, so reading gets past the framing but the parse fails.
              juce::MemoryOutputStream out;
              const char text[] = "ROSTVERK group=FRYS";
              out.write ("VC2!", 4);
              out.writeInt ((int) sizeof (text));
              out.write (text, sizeof (text));
              return rawOf (out.getMemoryBlock());
          }, false },
        { "a wrong root element", xmlCase ([] (juce::XmlElement& x) { x.setTagName ("PLUGINSTATE"); }), false },
        { "no text attribute", xmlCase (removeAttribute ("text")), false },
        { "a parameter missing", xmlCase ([] (juce::XmlElement& x) { x.removeChildElement (paramEntry (x, "vol"), true); }), false },
        { "every parameter missing", xmlCase ([] (juce::XmlElement& x) { x.deleteAllChildElements(); }), false },
        { "a parameter without a value", xmlCase ([] (juce::XmlElement& x) { paramEntry (x, "gate")->removeAttribute ("value"); }), false },
        { "a parameter value nan", xmlCase (setParamValue ("vol", "nan")), false },
        { "a parameter value inf", xmlCase (setParamValue ("ekofb", "inf")), false },
        { "a parameter value -inf", xmlCase (setParamValue ("formant", "-inf")), false },
        { "a parameter value beyond a double", xmlCase (setParamValue ("root", "1e999")), false },
        { "a parameter value with an exponent beyond 32 bits", xmlCase (setParamValue ("ringhz", "6e4294967297")), false },
        { "an empty parameter value", xmlCase (setParamValue ("hits", "")), false },
        { "a parameter value that is a word", xmlCase (setParamValue ("hits", "fem")), false },
        { "a parameter value with trailing letters", xmlCase (setParamValue ("swing", "0.2x")), false },

        { "an unknown parameter beside the known ones",
          xmlCase ([] (juce::XmlElement& x) { auto* e = x.createNewChildElement ("PARAM"); e->setAttribute ("id", "future"); e->setAttribute ("value", "nan"); }),
          true },
        { "an unknown child element", xmlCase ([] (juce::XmlElement& x) { x.createNewChildElement ("EXTRA"); }), true },
        { "a valid state followed by the VST3 wrapper's private data",
          [] (auto& v, auto&)
          {
              // The valid state is kept whole, and the appended bytes follow it. Since the case is
              // taken, anything after the state must be ignored.
              auto b = v;
              const char trailer[] = "\0\0\0\0\0\0\0\0<private>\x09\0\0\0\0\0\0\0JUCEPrivateData";
              b.append (trailer, sizeof (trailer));
              return rawOf (b);
          }, true },
        { "a parameter value far above its range", xmlCase (setParamValue ("vol", "1e30")), true, 188, "FRYS", ParamIndex::vol, 12.0f },
        { "a parameter value below its range", xmlCase (setParamValue ("hits", "-7")), true, 188, "FRYS", ParamIndex::hits, 1.0f },
        { "a parameter value with spaces around it", xmlCase (setParamValue ("gate", " 0.5 ")), true, 188, "FRYS", ParamIndex::gate, 0.5f },
        { "a preset beyond the bank", xmlCase (setAttribute ("preset", "205")), true, notFromTheBank, "FRYS" },
        { "a negative preset", xmlCase (setAttribute ("preset", "-5")), true, notFromTheBank, "FRYS" },
        { "a huge preset", xmlCase (setAttribute ("preset", "1e300")), true, notFromTheBank, "FRYS" },
        { "a preset that is not whole", xmlCase (setAttribute ("preset", "17.5")), true, notFromTheBank, "FRYS" },
        { "a preset that is a word", xmlCase (setAttribute ("preset", "sjutton")), true, notFromTheBank, "FRYS" },
        { "a preset nan", xmlCase (setAttribute ("preset", "nan")), true, notFromTheBank, "FRYS" },
        { "no preset", xmlCase (removeAttribute ("preset")), true, notFromTheBank, "FRYS" },
        { "a preset of another group than the stored one", xmlCase (setAttribute ("preset", "17")), true, 17, "ROBOT" },
        { "an unknown group with a bank sound", xmlCase (setAttribute ("group", "DISKO")), true, 188, "FRYS" },
        { "an unknown group and no bank sound",
          xmlCase ([] (juce::XmlElement& x) { x.setAttribute ("group", "DISKO"); x.setAttribute ("preset", -1); }),
          true, notFromTheBank, "ROBOT" },
        { "no group and no bank sound",
          xmlCase ([] (juce::XmlElement& x) { x.removeAttribute ("group"); x.setAttribute ("preset", -1); }),
          true, notFromTheBank, "ROBOT" },
        { "a group in other letters and no bank sound",
          xmlCase ([] (juce::XmlElement& x) { x.setAttribute ("group", utf8 ("kör")); x.setAttribute ("preset", -1); }),
          true, notFromTheBank, "ROBOT" },
        { "a known group and no bank sound",
          xmlCase ([] (juce::XmlElement& x) { x.setAttribute ("group", utf8 ("KÖR")); x.setAttribute ("preset", -1); }),
          true, notFromTheBank, "KÖR" },
    };

    // Blocks that made the framework's XML reader hang, read past the block or overflow the stack.
    for (const auto& block : hostile::hexBlocks)
    {
        // Each hex block is decoded once. The lambda captures the bytes by copy for its use in the
        // loop below.
        const auto bytes = hostile::fromHex (block.hex);
        cases.push_back ({ block.what, [bytes] (auto&, auto&) { return rawOf (bytes); }, false });
    }
    // Deep nesting and a long text that is never closed must both be refused without exhausting
    // the stack or reading past the block.
    cases.push_back ({ "26 562 nested elements", [] (auto&, auto&) { return rawOf (hostile::deepBlock()); }, false });
    cases.push_back ({ "a 1 MB state whose text is never closed",
                       [] (auto&, auto&) { return rawOf (hostile::truncatedLongText()); }, false });
    cases.push_back ({ "a valid state with a processing instruction in it",
                       [] (auto& v, auto&)
                       {
                           // Skips the eight bytes before the XML text, then rewraps the text with
                           // a processing instruction before every PARAM. Such a block is refused
                           // as a whole, even though the rest is valid.
                           auto text = juce::String::fromUTF8 (static_cast<const char*> (v.getData()) + 8);
                           return rawOf (hostile::wrapped (text.replace ("<PARAM", "<?x?><PARAM")));
                       }, false });

    for (const auto& c : cases)
    {
        RostverkProcessor target;
        // Loading sound 52 leaves one undo snapshot, and clearing resetPending leaves a quiet
        // flag. A refused block must keep both, so the history size is expected to be 1 when
        // refused and 0 when taken.
        target.selectPreset (52);
        target.resetPending.store (false);
        const auto before = stateOf (target);
        const int generation = target.scoreGeneration.load();
        const int randomSounds = target.randomSoundCount.load();

        const auto block = c.make (valid, *validXml);
        // With nullData set, a null pointer goes in alongside the claimed size.
        target.setStateInformation (block.nullData ? nullptr : block.bytes.getData(), block.size);

        expectEveryParameterFiniteAndInRange (target, c.what);
        // A block that is taken starts a fresh history; one that is refused leaves it alone.
        EXPECT_EQ (target.undoHistory.size(), c.taken ? 0u : 1u) << c.what;

        if (! c.taken)
        {
            EXPECT_EQ (stateOf (target), before) << c.what;
            EXPECT_EQ (target.scoreGeneration.load(), generation) << c.what;
            EXPECT_EQ (target.randomSoundCount.load(), randomSounds) << c.what;
            EXPECT_FALSE (target.resetPending.load()) << c.what;
            continue;
        }

        EXPECT_EQ (target.currentPreset.load(), c.preset) << c.what;
        EXPECT_EQ (target.getCurrentGroup(), utf8 (c.group)) << c.what;
        // getCurrentProgram reports 0 for a sound outside the bank, hence max(0, preset). Taking
        // such a sound counts one more random sound, and every taken block parses once and
        // requests a reset.
        EXPECT_EQ (target.getCurrentProgram(), std::max (0, c.preset)) << c.what;
        EXPECT_EQ (target.randomSoundCount.load(), randomSounds + (c.preset < 0 ? 1 : 0)) << c.what;
        EXPECT_EQ (target.text, source.text) << c.what;
        EXPECT_EQ (target.scoreGeneration.load(), generation + 1) << c.what;
        EXPECT_TRUE (target.resetPending.load()) << c.what;
        // Every parameter except the case's named one must equal the source's value within the
        // tolerance.
        for (int i = 0; i < numParams; ++i)
            EXPECT_NEAR (valueOf (target, i), i == c.paramIndex ? c.paramValue : valueOf (source, i), valueTolerance)
                << c.what << ": " << row (i).id;

        // Whatever was mended, the state now written restores exactly.
        const auto mended = stateOf (target);
        // A fresh processor restores the mended state and must write it back unchanged.
        RostverkProcessor again;
        restore (again, mended);
        EXPECT_EQ (stateOf (again), mended) << c.what;
    }
}

// Some hosts restore on worker threads with small stacks: nothing in a restore may need a deep one.
TEST (ProcessorState, RestoresAndRefusesOnAThreadWithASmallStack)
{
    RostverkProcessor source;
    source.selectPreset (150);
    const auto valid = stateOf (source);

    RostverkProcessor target;
    const int generation = target.scoreGeneration.load();

    struct SmallStackThread : juce::Thread
    {
        // The second argument sets the thread's stack size to 512 KB. The work restores the
        // deep-nesting block, which must be refused, and then the valid state.
        explicit SmallStackThread (std::function<void()> f) : juce::Thread ("small stack", 512 * 1024), work (std::move (f)) {}
        void run() override { work(); }
        std::function<void()> work;
    } thread ([&]
    {
        restore (target, hostile::deepBlock());
        restore (target, valid);
    });

    ASSERT_TRUE (thread.startThread());
    // Waits up to 60 seconds for both restores to finish before checking their results.
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_EQ (target.scoreGeneration.load(), generation + 1) << "the deep block refused, the valid one taken";
    EXPECT_EQ (stateOf (target), valid);
}

// A state holds whatever text was typed: 100 000 characters that the framework writes as the
// longest character references must come back.
TEST (ProcessorState, AStateWithAHundredThousandCharacterTextRestores)
{
    std::vector<juce::juce_wchar> characters;
    // One character in three is a fixed value and the rest cycle through 64 values from 0x1f600,
    // so every character lies above U+FFFF. The trailing zero ends the UTF-32 pointer for the
    // String constructor.
    for (int i = 0; i < 100000; ++i)
        characters.push_back (i % 3 == 0 ? (juce::juce_wchar) 0x10fffd : (juce::juce_wchar) (0x1f600 + i % 64));
    characters.push_back (0);
    const juce::String text (juce::CharPointer_UTF32 (characters.data()));
    ASSERT_EQ (text.length(), 100000);

    RostverkProcessor source;
    source.setText (text, false);
    const auto state = stateOf (source);
    // More than 900 000 bytes for 100 000 characters confirms that each character is written as a
    // long reference of over nine bytes.
    ASSERT_GT (state.getSize(), (size_t) 900000);

    RostverkProcessor target;
    restore (target, state);
    EXPECT_EQ (target.text, text);
    EXPECT_EQ (stateOf (target), state);
}

namespace
{
    // Compares texts as their UTF-8 bytes, so every replacement character shows up in the
    // comparison.
    std::string bytesOf (const juce::String& text) { return text.toStdString(); }

    // Passes raw bytes through JUCE's UTF-8 decoder with an explicit length. Invalid sequences
    // therefore reach setText exactly as JUCE decodes them.
    juce::String fromBytes (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

    // The ASSERT inside the loop returns from this helper at the first differing parameter, which
    // keeps a failure to one line.
    void expectSameSound (const RostverkProcessor& restored, const RostverkProcessor& stored, const std::string& context)
    {
        EXPECT_EQ (restored.currentPreset.load(), stored.currentPreset.load()) << context;
        EXPECT_EQ (restored.getCurrentGroup(), stored.getCurrentGroup()) << context;
        for (int i = 0; i < numParams; ++i)
            ASSERT_EQ (valueOf (restored, i), valueOf (stored, i)) << context << ": " << row (i).id;
    }
}

// A text that holds bytes that are not UTF-8 (pasted from a clipboard, say) is kept mended, so
// that its state loads back. Earlier builds stored what the framework's writer makes of such
// bytes; their states load with U+FFFD in its place and the rest of the sound intact.
TEST (ProcessorState, ATextThatIsNotUtf8ComesBackFromItsStateWithTheWholeSound)
{
    const std::string fffd ("\xef\xbf\xbd");
    // kept is the text setText stores, as bytes. fromAnEarlierBuild is the text restored from a
    // state whose attribute holds the unmended decoded text.
    struct Case { const char* what; std::string bytes; std::string kept; std::string fromAnEarlierBuild; };
    const Case cases[] = {
        { "bytes the framework reads beyond U+10FFFF", "x\xfb\xb2\x90\xa9" "9", "x" + fffd + fffd + fffd + fffd + "9", "x" + fffd + "9" },
        { "bytes the framework reads as its largest value", "\xff\xbf\xbf\xbf", fffd + fffd + fffd + fffd, fffd },
        { "U+110000", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd, fffd },
        { "a surrogate", "ja\xed\xa0\x80", "ja" + fffd + fffd + fffd, "ja" + fffd },
        { "a stray continuation byte, where earlier builds cut the text", "a\x80" "b", "a" + fffd + "b", "a" },
        { "a sequence cut by the end", "ja\xe2\x82", "ja" + fffd, "ja\xc2\x82" },
        { "an overlong letter", "\xc1\x81", fffd + fffd, "A" },
    };

    RostverkProcessor source;
    // The source ends on a group-dice sound outside the bank (asserted below zero). A restore must
    // therefore carry the stored group and every parameter rather than reload a bank sound.
    source.selectPreset (188);
    source.diceRandom.setSeed (7);
    source.rollGroupDice();
    ASSERT_LT (source.currentPreset.load(), 0);

    for (const auto& c : cases)
    {
        source.setText (fromBytes (c.bytes), true);
        EXPECT_EQ (bytesOf (source.text), c.kept) << c.what;
        const auto state = stateOf (source);

        // The second stored form writes the decoded text straight into the attribute, bypassing
        // setText, so the restore must mend whatever the framework's writer made of it.
        auto earlierXml = xmlOf (state);
        ASSERT_NE (earlierXml, nullptr);
        earlierXml->setAttribute ("text", fromBytes (c.bytes));

        struct Stored { const char* by; juce::MemoryBlock block; std::string text; };
        for (const auto& stored : { Stored { "this build", state, c.kept },
                                    Stored { "an earlier build", blockOf (*earlierXml), c.fromAnEarlierBuild } })
        {
            const auto context = std::string (c.what) + ", stored by " + stored.by;
            RostverkProcessor target;
            const int generation = target.scoreGeneration.load();
            restore (target, stored.block);
            // A refused restore would leave the generation unchanged, so the generation tells
            // refusal apart from a wrong text.
            ASSERT_EQ (target.scoreGeneration.load(), generation + 1) << context << ": refused";
            EXPECT_EQ (bytesOf (target.text), stored.text) << context;
            expectSameSound (target, source, context);

            // Whichever form was restored, the newly written state must load back and write
            // identical bytes.
            const auto written = stateOf (target);
            RostverkProcessor again;
            restore (again, written);
            EXPECT_EQ (stateOf (again), written) << context;
        }
    }
}

namespace
{
    /** A text as anything may bring it: words, bytes that are not UTF-8, any value a juce_wchar
        holds, control characters and the signs of XML, in random runs. */
    juce::String randomText (juce::Random& random)
    {
        // Nine words, eleven signs and thirteen edge values are the pools that random pieces draw
        // from. Some pool entries are given as raw UTF-8 bytes.
        static const char* const words[] = { "hej", "\xc3\x85ska \xc3\xb6ver kajen", "the machine", "syra stiger~~",
                                             "frys* nu!", " - ", "\xf0\x9f\x98\x80", "\xe2\x82\xac", "\xef\xbf\xbd" };
        static const char* const signs[] = { "&", "<", ">", "\"", "'", "&amp;", "&#65;", "&#3089449;", "]]>", "<?x?>", "<!--" };
        static const juce::juce_wchar edges[] = { 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff, 0x10ffff, 0x110000,
                                                  0x2f2429, 0x3fffff, 0x400000, 0x7fffffff, -1 };

        juce::String text;
        // nextInt (9) gives 0..8 pieces, so an empty text is one of the outcomes.
        for (int pieces = random.nextInt (9); --pieces >= 0;)
        {
            switch (random.nextInt (5))
            {
                case 0:
                    text << utf8 (words[random.nextInt ((int) std::size (words))]);
                    break;
                case 1:
                {
                    char bytes[6];
                    // Gives 1 to 6 bytes, each between 1 and 255, so no zero byte enters the
                    // sequence passed to fromUTF8.
                    const int length = 1 + random.nextInt ((int) sizeof (bytes));
                    for (int i = 0; i < length; ++i)
                        bytes[i] = (char) (1 + random.nextInt (255));
                    text << juce::String::fromUTF8 (bytes, length);
                    break;
                }
                case 2:
                    // Half of the time this takes an edge value, otherwise any value from 1 to
                    // 0x7ffffffe.
                    text << juce::String::charToString (random.nextBool() ? edges[random.nextInt ((int) std::size (edges))]
                                                                          : (juce::juce_wchar) (1 + random.nextInt (0x7ffffffe)));
                    break;
                case 3:   // C0, DEL and C1
                    // Either 1..31, or 0x7f plus 0..0x20, which gives 0x7f..0x9f.
                    text << juce::String::charToString ((juce::juce_wchar) (random.nextBool() ? 1 + random.nextInt (31)
                                                                                              : 0x7f + random.nextInt (0x21)));
                    break;
                default:
                    text << signs[random.nextInt ((int) std::size (signs))];
                    break;
            }
        }
        return text;
    }
}

// Whatever text a state holds, every state this build writes restores the same sound and text
// and writes the same block again: each factory sound as it loads, with its phrase, and then
// with random texts after the section dice and after the group dice.
TEST (ProcessorState, EveryStateRestoresExactlyWhateverTextItHolds)
{
    // asLoaded keeps the bank phrase. The two dice variants also set a random text, and
    // numVariants counts the three variants.
    enum Variant { asLoaded, afterSectionDice, afterGroupDice, numVariants };
    juce::Random random (1103);
    RostverkProcessor source;
    for (int sound = 0; sound < (int) getFactoryBank().size(); ++sound)
    {
        for (int variant = 0; variant < numVariants; ++variant)
        {
            const auto context = "sound " + std::to_string (sound) + ", variant " + std::to_string (variant);
            source.selectPreset (sound);
            // The seed is sound × 3 + variant, so each combination repeats across runs. For
            // example, sound 5 after the group dice uses seed 17.
            source.diceRandom.setSeed (sound * numVariants + variant);
            if (variant == afterSectionDice)
                source.rollSectionDice (0);
            else if (variant == afterGroupDice)
                source.rollGroupDice();
            if (variant != asLoaded)
                source.setText (randomText (random), random.nextBool());
            const auto state = stateOf (source);

            RostverkProcessor target;
            const int generation = target.scoreGeneration.load();
            restore (target, state);
            // These ASSERTs stop at the first failure among the 205 × 3 = 615 combinations instead
            // of flooding the output.
            ASSERT_EQ (target.scoreGeneration.load(), generation + 1) << context << ": refused";
            ASSERT_EQ (bytesOf (target.text), bytesOf (source.text)) << context;
            expectSameSound (target, source, context);
            ASSERT_EQ (stateOf (target), state) << context;
        }
    }
}

// A text written as long character references can outgrow what a state may hold: the text is cut
// at its longest, typed or restored, so that every state written loads back.
TEST (ProcessorState, TheLongestTextIsCutSoThatItsStateLoadsBack)
{
    // maxTextLength + 5000 copies of one character above U+FFFF. setText must cut them to exactly
    // maxTextLength, and the result must restore and write the same block.
    const auto longest = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x10fff0),
                                                       maxTextLength + 5000);

    RostverkProcessor source;
    source.setText (longest, false);
    EXPECT_EQ (source.text.length(), maxTextLength);
    const auto state = stateOf (source);

    RostverkProcessor target;
    const int generation = target.scoreGeneration.load();
    restore (target, state);
    ASSERT_EQ (target.scoreGeneration.load(), generation + 1) << "refused";
    EXPECT_EQ (target.text, source.text);
    EXPECT_EQ (stateOf (target), state);
}

// Skewed ranges lose a float step when a plain value goes to its normalised value and back
// (for about one value in 200); a restore must give back what was stored to the bit.
TEST (ProcessorState, EveryParameterRestoresBitForBit)
{
    juce::Random random (2024);
    RostverkProcessor source, target;
    // 2000 rounds of random normalised values set through the host path. Each round restores into
    // the same target, so values left over from earlier rounds are overwritten every time.
    for (int round = 0; round < 2000; ++round)
    {
        for (int i = 0; i < numParams; ++i)
            source.apvts.getParameter (row (i).id)->setValueNotifyingHost (random.nextFloat());
        const auto state = stateOf (source);

        restore (target, state);
        for (int i = 0; i < numParams; ++i)
            ASSERT_EQ (valueOf (target, i), valueOf (source, i)) << "round " << round << ": " << row (i).id;
        ASSERT_EQ (stateOf (target), state) << "round " << round;
    }
}

TEST (ProcessorState, StoredValuesThatOnceCameBackOneStepOffRestoreExactly)
{
    struct Case { const char* id; const char* stored; };
    // Two stored decimal strings. Each must come back as the float that the string itself parses
    // to, and must be written back as the same string.
    const Case cases[] = { { "taltempo", "0.9941110610961914" }, { "ringhz", "87.22017669677734" } };

    RostverkProcessor source;
    const auto validXml = xmlOf (stateOf (source));
    ASSERT_NE (validXml, nullptr);
    for (const auto& c : cases)
    {
        juce::XmlElement changed (*validXml);
        changed.getChildByAttribute ("id", c.id)->setAttribute ("value", c.stored);

        RostverkProcessor target;
        restore (target, blockOf (changed));
        // Finds the descriptor index by id. find_if returns the end pointer when no id matches,
        // which would give numParams.
        const int index = (int) (std::find_if (getParamDescriptors(), getParamDescriptors() + numParams,
                                               [&] (const ParamDescriptor& r) { return juce::String (r.id) == c.id; })
                                 - getParamDescriptors());
        EXPECT_EQ (valueOf (target, index), juce::String (c.stored).getFloatValue()) << c.id;
        EXPECT_EQ (xmlOf (stateOf (target))->getChildByAttribute ("id", c.id)->getStringAttribute ("value"), c.stored) << c.id;
    }
}

//==============================================================================
namespace
{
    // One user action that must push exactly one snapshot and be undone to the exact earlier
    // block.
    struct Change
    {
        const char* what;
        std::function<void (RostverkProcessor&)> make;
    };

    const Change undoableChanges[] = {
        { "a sound load", [] (RostverkProcessor& p) { p.selectPreset (120); } },
        { "a typed text", [] (RostverkProcessor& p) { p.setText ("ny text", true); } },
        { "a word dice phrase", [] (RostverkProcessor& p) { p.random.setSeed (42); p.setText (p.makeTechnoPhrase(), true); } },
        { "the rhythm dice", [] (RostverkProcessor& p) { p.rollSectionDice (1); } },
        { "the pitch dice", [] (RostverkProcessor& p) { p.rollSectionDice (2); } },
        { "the voice dice", [] (RostverkProcessor& p) { p.rollSectionDice (3); } },
        { "the vocoder dice", [] (RostverkProcessor& p) { p.rollSectionDice (4); } },
        { "the effect dice", [] (RostverkProcessor& p) { p.rollSectionDice (5); } },
        { "the group dice", [] (RostverkProcessor& p) { p.rollGroupDice(); } },
    };
}

TEST (UndoAction, WithAnEmptyHistoryNothingChanges)
{
    RostverkProcessor p;
    // resetPending is cleared first, so a reset requested by an empty undo would show.
    p.resetPending.store (false);
    const auto before = stateOf (p);
    const int generation = p.scoreGeneration.load();

    EXPECT_FALSE (p.undoLastChange());
    EXPECT_EQ (stateOf (p), before);
    EXPECT_EQ (p.scoreGeneration.load(), generation);
    EXPECT_FALSE (p.resetPending.load());
}

TEST (UndoAction, EachKindOfChangeIsUndoneExactly)
{
    // Three starting sounds, each with a typed text, times nine changes gives 27 runs. Each change
    // adds one snapshot, and undo must return the exact block, sound and text.
    for (const int start : { 0, 90, 200 })
        for (const auto& change : undoableChanges)
        {
            RostverkProcessor p;
            p.selectPreset (start);
            p.setText (utf8 ("före ändringen"), true);
            const auto before = stateOf (p);
            const auto history = p.undoHistory.size();
            const int presetBefore = p.currentPreset.load();

            change.make (p);
            ASSERT_EQ (p.undoHistory.size(), history + 1) << change.what;

            EXPECT_TRUE (p.undoLastChange()) << change.what;
            EXPECT_EQ (stateOf (p), before) << change.what << " from sound " << start;
            EXPECT_EQ (p.undoHistory.size(), history) << change.what;
            EXPECT_EQ (p.currentPreset.load(), presetBefore) << change.what;
            EXPECT_EQ (p.text, utf8 ("före ändringen")) << change.what;
        }
}

TEST (UndoAction, StepsBackThroughSeveralChangesToTheFirstSound)
{
    RostverkProcessor p;
    const auto start = stateOf (p);

    // Four kinds of change stack four snapshots. Four undos return to the construction state, and
    // a fifth finds nothing.
    p.selectPreset (20);
    p.rollSectionDice (5);
    p.setText ("x", true);
    p.rollGroupDice();
    ASSERT_EQ (p.undoHistory.size(), 4u);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (p.undoLastChange()) << i;

    EXPECT_EQ (stateOf (p), start);
    EXPECT_EQ (p.currentPreset.load(), 0);
    EXPECT_FALSE (p.undoLastChange());
}

// A host reopening a session re-applies its last program and then restores the saved state:
// undo must not step back past the session to the sound from before it was loaded.
TEST (UndoAction, AfterAProgramChangeAndTheHostsRestoreThereIsNothingToUndo)
{
    RostverkProcessor saved;
    saved.selectPreset (2);
    saved.setText ("sparad text", true);
    const auto session = stateOf (saved);

    RostverkProcessor p;
    // The program change pushes a snapshot of the pre-session sound, which the restore must throw
    // away.
    p.setCurrentProgram (138);
    restore (p, session);

    EXPECT_TRUE (p.undoHistory.empty());
    EXPECT_FALSE (p.undoLastChange());
    EXPECT_EQ (stateOf (p), session);

    // The history grows again from the restored sound, and undo comes back to it.
    p.rollSectionDice (3);
    p.selectPreset (60);
    // The first undo reverses the sound 60 load and the second reverses the voice dice, leaving
    // the restored session.
    ASSERT_TRUE (p.undoLastChange());
    ASSERT_TRUE (p.undoLastChange());
    EXPECT_EQ (stateOf (p), session);
    EXPECT_FALSE (p.undoLastChange());
}

TEST (UndoAction, UndoingALanguageChangeParsesTheTextInTheRestoredLanguage)
{
    RostverkProcessor p;
    // The language follows the loaded sound. Undoing the load of sound 9 brings back sound 7's
    // phrase and one new parse, this time in English.
    p.selectPreset (7);   // English
    ASSERT_TRUE (p.parsedEnglish);
    p.selectPreset (9);   // Swedish
    ASSERT_FALSE (p.parsedEnglish);

    const int generation = p.scoreGeneration.load();
    ASSERT_TRUE (p.undoLastChange());
    EXPECT_TRUE (p.parsedEnglish);
    EXPECT_EQ (p.scoreGeneration.load(), generation + 1);
    EXPECT_EQ (p.text, getFactoryBank()[7].phrase);
}

//==============================================================================
class SectionDice : public ::testing::TestWithParam<int> {};

TEST_P (SectionDice, RollsOnlyItsSectionWithinRangeAfterASnapshot)
{
    const int section = GetParam();
    const auto listed = diceSectionParameters (section);

    RostverkProcessor p;
    p.selectPreset (60);
    // The seed depends on the section, so each instance draws differently but repeatably.
    p.diceRandom.setSeed (section + 100);
    // Sound 60's bank values are the reference for parameters outside the section, which must stay
    // within the tolerance after every roll.
    const auto before = getPresetValues (60);

    constexpr int rolls = 40;
    std::vector<std::set<float>> seen ((size_t) numParams);
    for (int roll = 0; roll < rolls; ++roll)
    {
        const auto history = p.undoHistory.size();
        const auto state = stateOf (p);
        p.rollSectionDice (section);
        // Each of the 40 rolls adds one snapshot until the cap of maxUndoSnapshots, after which
        // the count stays there. The newest entry is always the state from just before that roll.
        ASSERT_EQ (p.undoHistory.size(), std::min (history + 1, (size_t) maxUndoSnapshots));
        EXPECT_EQ (p.undoHistory.back(), state);

        for (int i = 0; i < numParams; ++i)
        {
            const float v = valueOf (p, i);
            if (! listed.contains (i))
            {
                EXPECT_NEAR (v, before[(size_t) i], valueTolerance) << "section " << section << " changed " << row (i).id;
                continue;
            }
            EXPECT_GE (v, row (i).minValue) << row (i).id;
            EXPECT_LE (v, row (i).maxValue) << row (i).id;
            // Stepped and choice parameters must land on whole numbers.
            if (row (i).type != paramFloat)
            {
                EXPECT_EQ (v, std::round (v)) << row (i).id;
            }
            seen[(size_t) i].insert (v);
        }
    }

    // Every listed parameter really is rolled, the two-way choices included.
    for (const int i : listed)
        EXPECT_GE (seen[(size_t) i].size(), 2u) << row (i).id;

    EXPECT_EQ (p.currentPreset.load(), 60);
    EXPECT_EQ (p.text, getFactoryBank()[60].phrase);
}

// 0 and 9 lie outside 1..5, so they roll the whole-sound list, as DiceSections shows.
INSTANTIATE_TEST_SUITE_P (EverySectionAndTheWholeSound, SectionDice, ::testing::Values (1, 2, 3, 4, 5, 0, 9));

TEST (SectionDiceDraws, ReachEveryStepAndSpreadOverTheKnobsTravel)
{
    RostverkProcessor p;
    p.diceRandom.setSeed (7);
    std::set<int> rhythms, roots;
    int reactBelowCentre = 0;
    // 400 whole-sound rolls with seed 7. Every rytm choice must appear, and root must reach both
    // 24 and 84.
    constexpr int rolls = 400;
    for (int roll = 0; roll < rolls; ++roll)
    {
        p.rollSectionDice (0);
        rhythms.insert ((int) valueOf (p, ParamIndex::rytm));
        roots.insert ((int) valueOf (p, ParamIndex::root));
        if (valueOf (p, ParamIndex::react) < row (ParamIndex::react).skewCentre)
            ++reactBelowCentre;
    }

    EXPECT_EQ (rhythms.size(), (size_t) row (ParamIndex::rytm).numChoices());
    EXPECT_EQ (*roots.begin(), 24);
    EXPECT_EQ (*roots.rbegin(), 84);
    // The skew centre sits at mid-travel: about half the rolls fall below it.
    EXPECT_GT (reactBelowCentre, rolls * 3 / 10);
    EXPECT_LT (reactBelowCentre, rolls * 7 / 10);
}

//==============================================================================
namespace
{
    // Range check that ignores the order of a and b, with a tolerance scaled by the largest
    // magnitude. For a = 2 and b = -50 the tolerance is 1e-4 × 50 = 0.005, so v may lie from
    // -50.005 to 2.005.
    bool liesBetween (float v, float a, float b)
    {
        const float tolerance = valueTolerance * std::max ({ 1.0f, std::abs (a), std::abs (b) });
        return v >= std::min (a, b) - tolerance && v <= std::max (a, b) + tolerance;
    }

    /** True when two different sounds of the group can have made the current values: floats between
        the two sounds' values, whole-step values equal to one of them. */
    bool isABlendOfTwoSoundsOf (const RostverkProcessor& p, const juce::String& group)
    {
        const auto& bank = getFactoryBank();
        std::vector<int> members;
        // The group's members, as bank indices in bank order.
        for (size_t i = 0; i < bank.size(); ++i)
            if (bank[i].group == group)
                members.push_back ((int) i);

        // Tries every unordered pair, so a group of n sounds gives n(n-1)/2 candidate pairs. The
        // first pair that fits every parameter answers true.
        for (size_t x = 0; x < members.size(); ++x)
            for (size_t y = x + 1; y < members.size(); ++y)
            {
                const auto a = getPresetValues (members[x]);
                const auto b = getPresetValues (members[y]);
                bool fits = true;
                for (int i = 0; i < numParams && fits; ++i)
                {
                    // Language is exempt because the group dice keeps the starting sound's
                    // language, which the test below checks.
                    if (i == ParamIndex::lang)
                        continue;
                    const float v = valueOf (p, i);
                    // Stepped values must equal one of the two sounds exactly, while floats may
                    // lie anywhere between the two.
                    fits = row (i).type == paramFloat ? liesBetween (v, a[(size_t) i], b[(size_t) i])
                                                      : (v == a[(size_t) i] || v == b[(size_t) i]);
                }
                if (fits)
                    return true;
            }
        return false;
    }
}

TEST (GroupDice, BlendsTwoSoundsOfTheGroupIntoASoundOutsideTheBank)
{
    for (const int start : { 0, 7, 35, 103, 137, 188, 204 })
    {
        RostverkProcessor p;
        p.selectPreset (start);
        p.diceRandom.setSeed (start + 1);
        const auto group = p.getCurrentGroup();
        const float lang = valueOf (p, ParamIndex::lang);
        const auto text = p.text;
        const auto history = p.undoHistory.size();
        const int generation = p.scoreGeneration.load();

        // One roll must leave the bank (preset -1, program 0) and count one random sound. It keeps
        // the group, text, language and generation, so no reparse happens, and pushes one
        // snapshot.
        p.rollGroupDice();

        EXPECT_EQ (p.currentPreset.load(), -1) << start;
        EXPECT_EQ (p.getCurrentProgram(), 0) << start;
        EXPECT_EQ (p.randomSoundCount.load(), 1) << start;
        EXPECT_EQ (p.getCurrentGroup(), group) << start;
        EXPECT_EQ (p.undoHistory.size(), history + 1) << start;
        EXPECT_EQ (p.text, text) << start;
        EXPECT_EQ (p.scoreGeneration.load(), generation) << start;
        EXPECT_EQ (valueOf (p, ParamIndex::lang), lang) << start;
        EXPECT_TRUE (isABlendOfTwoSoundsOf (p, group)) << start;
        expectEveryParameterFiniteAndInRange (p, "group dice from " + std::to_string (start));
    }
}

TEST (GroupDice, RollsAgainInTheSameGroupFromASoundOutsideTheBank)
{
    RostverkProcessor p;
    p.selectPreset (86);
    // No seed is set. Each of the six rolls must still stay in MEGAFON, blend two of its sounds
    // and snapshot the previous blend, so the counter climbs 1..6.
    for (int roll = 1; roll <= 6; ++roll)
    {
        const auto before = stateOf (p);
        p.rollGroupDice();
        EXPECT_EQ (p.randomSoundCount.load(), roll);
        EXPECT_EQ (p.getCurrentGroup(), "MEGAFON");
        EXPECT_EQ (p.undoHistory.back(), before);
        EXPECT_TRUE (isABlendOfTwoSoundsOf (p, "MEGAFON")) << roll;
    }

    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("group"), "MEGAFON");
    // The written state records the group together with preset -1, which is how a restore finds
    // the group of a sound outside the bank.
    EXPECT_EQ (xml->getStringAttribute ("preset"), "-1");
}

TEST (GroupDice, DifferentRollsGiveDifferentSounds)
{
    RostverkProcessor p;
    p.selectPreset (154);
    // Ten rolls with seed 123 are compared as whole parameter vectors. At least nine must be
    // distinct, which allows one repeat.
    p.diceRandom.setSeed (123);
    std::set<std::vector<float>> sounds;
    for (int roll = 0; roll < 10; ++roll)
    {
        p.rollGroupDice();
        std::vector<float> values;
        for (int i = 0; i < numParams; ++i)
            values.push_back (valueOf (p, i));
        sounds.insert (values);
    }
    EXPECT_GE (sounds.size(), 9u);
}

TEST (GroupDice, StartsFromTheRestoredGroupOfASoundOutsideTheBank)
{
    RostverkProcessor source;
    source.selectPreset (70);
    source.rollGroupDice();

    RostverkProcessor p;
    // The restored preset is -1, so the next roll must take its group from the restored group
    // attribute, KÖR, rather than from a bank index.
    restore (p, stateOf (source));
    ASSERT_EQ (p.getCurrentGroup(), utf8 ("KÖR"));
    p.rollGroupDice();
    EXPECT_EQ (p.getCurrentGroup(), utf8 ("KÖR"));
    EXPECT_TRUE (isABlendOfTwoSoundsOf (p, utf8 ("KÖR")));
}

//==============================================================================
// A host may ask for the state on its own thread while the message thread changes the text
// and loads sounds. Run under ThreadSanitizer this finds any unguarded access.
TEST (SoundStateConcurrency, HostStateRequestsDuringTextAndSoundChangesSeeWholeValues)
{
    RostverkProcessor p;
    const int sounds[] = { 3, 40, 77, 111, 160, 199 };
    const juce::String texts[] = { utf8 ("första texten"), utf8 ("ÅÄÖ andra"), "tredje - text!" };

    // Every text a request could legally see: the three typed texts, the construction-time text
    // and each loaded sound's phrase. A text outside this set means a half-written value.
    std::set<juce::String> possibleTexts (std::begin (texts), std::end (texts));
    possibleTexts.insert (p.text);
    for (const int s : sounds)
        possibleTexts.insert (getFactoryBank()[(size_t) s].phrase);

    std::atomic<bool> done { false };
    std::atomic<int> requests { 0 }, badStates { 0 };
    std::thread host ([&]
    {
        while (! done.load())
        {
            const auto xml = xmlOf (stateOf (p));
            // A state counts as whole only if it parses, its text is one of the possible texts and
            // its group is a known voice group.
            const bool whole = xml != nullptr
                               && possibleTexts.count (xml->getStringAttribute ("text")) == 1
                               && getVoiceGroups().contains (xml->getStringAttribute ("group"));
            if (! whole)
                ++badStates;
            ++requests;
        }
    });

    constexpr int changes = 120;
    for (int i = 0; i < changes; ++i)
    {
        // Even steps set one of three texts, and on every other one of those (i % 4 == 0) the
        // second argument is true. Odd steps load one of six sounds.
        if (i % 2 == 0)
            p.setText (texts[(size_t) (i / 2) % std::size (texts)], i % 4 == 0);
        else
            p.selectPreset (sounds[(size_t) (i / 2) % std::size (sounds)]);
        std::this_thread::yield();
    }

    // Let the host see the last change at least once before stopping it.
    const int seen = requests.load();
    // Waits for two more requests rather than one, because the first may already have been in
    // progress when the last change landed.
    while (requests.load() < seen + 2)
        std::this_thread::yield();
    done = true;
    host.join();

    EXPECT_EQ (badStates.load(), 0);
    // Confirms that the host loop ran at all, so a zero bad-state count means something.
    EXPECT_GT (requests.load(), 0);
}
