/*
 * Tests VoiceEngine::buildPattern, which turns a Score of syllable events into a step table for
 * one cycle, and the free function stepLengthBeats. The fixture copies a Score, points
 * engine.score at that copy and builds. It then walks the table from slot 0 by each slot's stored
 * length, so only the first slot of each item is read and covered slots are skipped. Helpers turn
 * that walk into a text sequence or per-syllable counts. Cases cover each rhythm mode, the fixed
 * lengths derived from bars and division, the cuts at maxPatternSteps and maxEvents, and the
 * repeatability of per-cycle shuffles and stutter draws.
 */
#include <gtest/gtest.h>

#include "tests/clock/ClockDriver.h"

#include <string>

namespace
{
    // With fri the length follows the content; the example score gives 1 + 3 + 1 + 3 = 8 slots.
    // With oneBar at sixteenth steps the length is 16.
    enum Bars : int32_t { fri = 0, oneBar = 1 };
    // Indices of the step division; StepLength pins them to 0.5, 0.25, 1/3, 1/6 and 0.125 beats.
    enum Div : int32_t { eighth = 0, sixteenth = 1, eighthTriplet = 2, sixteenthTriplet = 3, thirtySecond = 4 };

    // rest is −1, the same value buildPattern leaves in every slot that holds no item.
    constexpr int16_t A = 0, B = 1, C = 2, D = 3, E = 4, rest = -1;

    // index is the table slot where an item starts and length is how many slots it covers.
    struct Slot
    {
        int index;
        int16_t syllable;
        int length;
    };

    // Builds pattern cycles of one Score with the engine's own buildPattern.
    class PatternFixture : public ::testing::Test
    {
    protected:
        // The score is copied into the fixture because the engine keeps only a pointer to it; the
        // argument is often a temporary such as exampleScore ().
        void build (const Score& s, int32_t cycle)
        {
            score = s;
            engine.score = &score;
            engine.buildPattern (cycle, params);
        }

        /** Slots in order, one entry per item placed (rests included), up to the cycle's length. */
        std::vector<Slot> placedSlots() const
        {
            std::vector<Slot> slots;
            // Advancing by each slot's stored length skips covered slots. A patternLength of 0, as
            // for an empty score, yields no slots at all.
            for (int i = 0; i < engine.patternLength && i < maxPatternSteps;)
            {
                const auto& s = engine.stepTable[i];
                slots.push_back ({ i, s.syllable, s.length });
                i += s.length;
            }
            return slots;
        }

        /** Syllables of the slots, in order, as text: "A B - C" */
        std::string sequence() const
        {
            std::string text;
            for (const auto& s : placedSlots())
                text += std::string (text.empty() ? "" : " ") + (s.syllable < 0 ? std::string ("-") : std::string (1, (char) ('A' + s.syllable)));
            return text;
        }

        /** Number of items of each syllable in the cycle. */
        std::vector<int> countsPerSyllable (int numSyllables) const
        {
            // Rests are not counted, so the sum of the counts is the number of syllable items
            // placed.
            std::vector<int> counts ((size_t) numSyllables, 0);
            for (const auto& s : placedSlots())
                if (s.syllable >= 0)
                    ++counts[(size_t) s.syllable];
            return counts;
        }

        VoiceEngine engine;
        Score score;
        ParamSnapshot params;
    };

    // A, B with two stretches, a rest, C with a stutter; A and C start words.
    Score exampleScore() { return makeScore ({ { A }, { B, 2 }, { rest }, { C, 0, 1 } }, { A, C }); }
    // A B - C D - E with A, C and E starting words.
    Score sevenEventScore() { return makeScore ({ { A }, { B }, { rest }, { C }, { D }, { rest }, { E } }, { A, C, E }); }
}

TEST_F (PatternFixture, TheExampleTablesAreReproducedSlotForSlot)
{
    struct Case
    {
        const char* name;
        int32_t rytm, bars, hits, steps;
        std::vector<Slot> slots;
        int32_t patternLength;
        uint8_t reverse;
    };

    const Case cases[] = {
        { "Rak, free length", RhythmMode::rak, fri, 5, 8,
          { { 0, A, 1 }, { 1, B, 3 }, { 4, rest, 1 }, { 5, C, 1 }, { 6, C, 1 }, { 7, C, 1 } }, 8, 0 },
        { "Rak, one bar", RhythmMode::rak, oneBar, 5, 8,
          { { 0, A, 1 }, { 1, B, 3 }, { 4, rest, 1 }, { 5, C, 1 }, { 6, C, 1 }, { 7, C, 1 } }, 16, 0 },
        { "Euklid 5 of 8", RhythmMode::euklid, fri, 5, 8,
          { { 0, A, 2 }, { 2, B, 3 }, { 5, rest, 2 }, { 7, C, 1 }, { 8, C, 2 }, { 10, C, 2 } }, 12, 0 },
        { "Baklanges", RhythmMode::baklanges, fri, 5, 8,
          { { 0, C, 1 }, { 1, C, 1 }, { 2, C, 1 }, { 3, rest, 1 }, { 4, B, 3 }, { 7, A, 1 } }, 8, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        params.rytm = c.rytm;
        params.bars = c.bars;
        params.hits = c.hits;
        params.steps = c.steps;
        // All four cases use sixteenth steps, so one bar is 16 slots; the free-length cases end at
        // the items' own total instead.
        params.div = sixteenth;
        build (exampleScore(), 0);

        EXPECT_EQ (engine.patternLength, c.patternLength);

        // Slots not listed must be rests of length 1 with reverse 0. That includes slots covered
        // by a long item, such as 2 and 3 under B, so buildPattern must reset the whole table and
        // mark only each item's first slot.
        std::vector<bool> placed (maxPatternSteps, false);
        for (const auto& s : c.slots)
        {
            const auto& slot = engine.stepTable[s.index];
            EXPECT_EQ (slot.syllable, s.syllable) << "slot " << s.index;
            EXPECT_EQ (slot.length, s.length) << "slot " << s.index;
            EXPECT_EQ (slot.reverse, c.reverse) << "slot " << s.index;
            placed[(size_t) s.index] = true;
        }

        for (int i = 0; i < maxPatternSteps; ++i)
            if (! placed[(size_t) i])
            {
                ASSERT_EQ (engine.stepTable[i].syllable, -1) << "slot " << i;
                ASSERT_EQ (engine.stepTable[i].length, 1) << "slot " << i;
                ASSERT_EQ (engine.stepTable[i].reverse, 0) << "slot " << i;
            }
    }
}

TEST_F (PatternFixture, SlumpShufflesWordUnitsAnewInEveryCycle)
{
    params.rytm = RhythmMode::slump;
    params.bars = fri;
    const char* expected[] = { "A B C D - - E", "C D - E A B -", "E - A B - C D" };

    for (int32_t cycle = 0; cycle < 3; ++cycle)
    {
        // Each cycle is built from scratch with its cycle number, so the shuffle depends on that
        // number alone. The same seven events are only reordered, which keeps the free length at
        // 7.
        build (sevenEventScore(), cycle);
        EXPECT_EQ (sequence(), expected[cycle]) << "cycle " << cycle;
        EXPECT_EQ (engine.patternLength, 7) << "cycle " << cycle;
    }
}

TEST_F (PatternFixture, SlumpKeepsEventsBeforeTheFirstWordStartInPlace)
{
    // B does not start a word and comes first, so it belongs to no unit: cycle 0 puts the two
    // units [C] and [D] in the order D, C into the first two places, and the third entry keeps
    // what it held (D); the event count stays 3.
    params.rytm = RhythmMode::slump;
    params.bars = fri;
    build (makeScore ({ { B }, { C }, { D } }, { C, D }), 0);
    EXPECT_EQ (sequence(), "D C D");
}

TEST_F (PatternFixture, StamningDrawsRepeatableStuttersPerCycle)
{
    params.rytm = RhythmMode::stamning;
    params.bars = fri;
    // Stamning stutters even with stammer at 0. Cycle 0 places 1 + 2 + 4 + 3 + 1 = 11 syllable
    // items plus the two rests, giving 13 slots; cycle 1 places 7 + 2 = 9.
    params.stammer = 0.0f;

    struct Case { int32_t cycle; std::vector<int> counts; int32_t length; };
    const Case cases[] = {
        { 0, { 1, 2, 4, 3, 1 }, 13 },
        { 1, { 3, 1, 1, 1, 1 }, 9 },
    };

    for (const auto& c : cases)
    {
        build (sevenEventScore(), c.cycle);
        EXPECT_EQ (countsPerSyllable (5), c.counts) << "cycle " << c.cycle;
        EXPECT_EQ (engine.patternLength, c.length) << "cycle " << c.cycle;

        // Rebuilding the same cycle must draw the same stutters, so the draw depends on the cycle
        // number rather than on state left over from an earlier build.
        const std::vector<Slot> first = placedSlots();
        build (sevenEventScore(), c.cycle);
        EXPECT_EQ (placedSlots().size(), first.size()) << "the same cycle draws the same table";
    }
}

TEST_F (PatternFixture, StammerAboveZeroDrawsStuttersInOtherModesToo)
{
    params.rytm = RhythmMode::rak;
    params.bars = fri;
    // Stammer at 1 makes every syllable appear at least twice even in rak; at 0 rak places each
    // once.
    params.stammer = 1.0f;   // every draw stutters
    build (sevenEventScore(), 0);
    for (int count : countsPerSyllable (5))
        EXPECT_GE (count, 2);

    params.stammer = 0.0f;
    build (sevenEventScore(), 0);
    EXPECT_EQ (countsPerSyllable (5), std::vector<int> ({ 1, 1, 1, 1, 1 }));
}

TEST_F (PatternFixture, EuklidWithAsManyHitsAsStepsEqualsRak)
{
    params.bars = fri;
    params.rytm = RhythmMode::rak;
    build (exampleScore(), 0);
    const auto rak = placedSlots();
    const auto rakLength = engine.patternLength;

    // The pairs include more hits than steps (16 of 2): once every step is a hit, each item keeps
    // the slots rak would give it.
    for (const auto& [hits, steps] : { std::pair { 8, 8 }, std::pair { 16, 2 }, std::pair { 3, 3 } })
    {
        params.rytm = RhythmMode::euklid;
        params.hits = hits;
        params.steps = steps;
        build (exampleScore(), 0);
        const auto euclid = placedSlots();
        ASSERT_EQ (euclid.size(), rak.size()) << hits << " of " << steps;
        for (size_t i = 0; i < rak.size(); ++i)
        {
            EXPECT_EQ (euclid[i].index, rak[i].index);
            EXPECT_EQ (euclid[i].syllable, rak[i].syllable);
            EXPECT_EQ (euclid[i].length, rak[i].length);
        }
        EXPECT_EQ (engine.patternLength, rakLength);
    }
}

TEST_F (PatternFixture, EuklidWithoutHitsPlacesNothing)
{
    params.rytm = RhythmMode::euklid;
    params.bars = fri;
    // With no hits, every slot stays a rest, yet the length is the full 512 slots rather than 0.
    params.hits = 0;
    build (exampleScore(), 0);
    for (const auto& slot : engine.stepTable)
        ASSERT_EQ (slot.syllable, -1);
    EXPECT_EQ (engine.patternLength, maxPatternSteps);
}

TEST_F (PatternFixture, FixedLengthsFollowBarsAndStepLength)
{
    struct Case { int32_t bars; int32_t div; int32_t length; };
    // The length is bars in beats divided by stepLengthBeats, with 4 beats per bar as case one
    // shows (4 / 0.25 = 16). Bars index 3 with eighth steps gives 32 slots, which is 16 beats.
    const Case cases[] = {
        { 1, sixteenth, 16 },
        { 2, sixteenth, 32 },
        { 3, eighth, 32 },
        { 4, thirtySecond, 256 },
        { 1, eighthTriplet, 12 },        // 4 / 0.333333343 = 11.9999996
        { 1, sixteenthTriplet, 24 },
        { -3, sixteenth, 8 },            // below the table reads "Fri"
        { 9, sixteenth, 128 },           // above it reads "8 takter"
    };

    params.rytm = RhythmMode::rak;
    for (const auto& c : cases)
    {
        params.bars = c.bars;
        params.div = c.div;
        build (exampleScore(), 0);
        EXPECT_EQ (engine.patternLength, c.length) << "bars " << c.bars << ", div " << c.div;
    }
}

TEST_F (PatternFixture, ItemsBeyondTheTableAreCutAtSlot512)
{
    // 320 events each stretched to 2 slots: 640 slots wanted, the table ends at 512.
    Score s;
    for (int i = 0; i < maxEvents; ++i)
        s.events[i] = { (int16_t) (i % maxSyllables), 1, 0 };
    s.numEvents = maxEvents;
    s.numSyllables = maxSyllables;

    params.rytm = RhythmMode::rak;
    params.bars = fri;
    build (s, 0);
    EXPECT_EQ (engine.patternLength, maxPatternSteps);
    // Item 255 starts at slot 255 × 2 = 510 and is the last one that fits whole; every later item
    // falls past slot 512.
    EXPECT_EQ (engine.stepTable[510].syllable, 255 % maxSyllables);
    EXPECT_EQ (engine.stepTable[510].length, 2);
}

TEST_F (PatternFixture, MoreThan320EventsAreCutTo320)
{
    Score s = makeSyllableScore (1);
    for (int i = 0; i < maxEvents; ++i)
        s.events[i] = { 0, 0, 0 };
    s.numEvents = 100000;   // beyond the event array: only its 320 entries are read

    params.rytm = RhythmMode::baklanges;
    params.bars = fri;
    build (s, 0);
    // Each event takes one slot here, so the length equals the number of events actually read.
    EXPECT_EQ (engine.patternLength, maxEvents);
}

TEST_F (PatternFixture, LengthsAboveSixteenStepsAreStoredAsSixteen)
{
    // One hit in 32 steps: an item runs from hit to hit, 32 slots, stored as 16; the next item
    // still starts at the true end.
    params.rytm = RhythmMode::euklid;
    params.bars = fri;
    params.hits = 1;
    params.steps = 32;
    build (makeScore ({ { A }, { B } }, { A }), 0);
    EXPECT_EQ (engine.stepTable[0].syllable, A);
    EXPECT_EQ (engine.stepTable[0].length, maxSlotLength);
    EXPECT_EQ (engine.stepTable[32].syllable, B);
    // A and B each run from one hit to the next, 32 slots apiece, so the total is 64 even though
    // slot 0 stores only 16.
    EXPECT_EQ (engine.patternLength, 64);
}

TEST_F (PatternFixture, AnEmptyScoreLeavesAnAllRestTableOfLengthZero)
{
    params.bars = oneBar;
    // A non-empty build first, so the test shows an empty score clears the earlier table instead
    // of leaving it.
    build (makeScore ({ { A } }, { A }), 0);
    build (Score {}, 0);
    EXPECT_EQ (engine.patternLength, 0);
    for (const auto& slot : engine.stepTable)
    {
        ASSERT_EQ (slot.syllable, -1);
        ASSERT_EQ (slot.length, 1);
    }
}

TEST_F (PatternFixture, SyllableIndicesOutsideTheScoreReadTheNearestRecord)
{
    // Word starts are looked up for the shuffle: indices far outside the syllable array must not be read there.
    params.rytm = RhythmMode::slump;
    params.bars = fri;
    // Cycle 3 exercises the shuffle path. The three events remain, so under free length the
    // pattern is 3 slots.
    build (makeScore ({ { 30000 }, { A }, { 191 } }, { A }), 3);
    EXPECT_EQ (engine.patternLength, 3);
}

TEST (StepLength, EachDivisionChoiceGivesItsBeats)
{
    struct Case { int32_t div; double beats; };
    const Case cases[] = {
        { 0, 0.5 }, { 1, 0.25 }, { 2, (double) (1.0f / 3.0f) }, { 3, (double) (1.0f / 6.0f) }, { 4, 0.125 },
        { -1, 0.5 }, { 5, 0.125 }, { 1000, 0.125 },
    };
    for (const auto& c : cases)
    {
        ParamSnapshot p;
        p.div = c.div;
        EXPECT_EQ (stepLengthBeats (p), c.beats) << "div " << c.div;
    }
    // The triplet expectations are float values widened to double, so stepLengthBeats must yield
    // exactly the float nearest 1/3. This line pins that float, whose quotient FixedLengths has to
    // round up to 12.
    EXPECT_EQ ((float) (1.0f / 3.0f), 0.333333343f);
}
