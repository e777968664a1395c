/*
 * Checks the VoiceEngine step clock through ClockDriver: host-synced and key-started free-running
 * steps, resynchronising after host jumps, pre-roll, events sharing a sample, score changes,
 * prepare and reset, and broken tempo or position values. ClockFixture gives each test a
 * four-syllable score stepped in sixteenths. Tests with several cases build a fresh ClockDriver
 * per case and pass it through configure, so each case starts from rest. Expected trigger samples
 * are step positions at 16384 samples per beat, rounded down, and several tests repeat over block
 * sizes to show the split into blocks does not move a step.
 */
#include <gtest/gtest.h>

#include "tests/clock/ClockDriver.h"
#include "tests/ProcessorHarness.h"

#include <cmath>
#include <limits>

namespace
{
    // At this rate and 120 BPM a beat is 16384 samples and every grid position is exact in binary.
    constexpr double testRate = 32768.0;
    // 32768 Hz × 60 / 120 BPM gives 16384 samples a beat, so a sixteenth step is 4096 samples and
    // an eighth 8192.
    constexpr int64_t samplesPerBeat = 16384;
    constexpr int64_t sixteenthSamples = samplesPerBeat / 4;

    // These go into params.div as plain integers, so each value must match the division the engine
    // reads from it.
    enum Div : int32_t { eighth = 0, sixteenth = 1, eighthTriplet = 2, sixteenthTriplet = 3, thirtySecond = 4 };

    using Samples = std::vector<int64_t>;

    class ClockFixture : public ::testing::Test
    {
    protected:
        // Every TEST_F starts from this configured driver d. Cases that build their own
        // ClockDriver call configure themselves to get the same setup.
        ClockFixture() { configure (d); }

        static void configure (ClockDriver& driver)
        {
            // Four one-word syllables in text order, so step k plays syllable k mod 4 and a cycle
            // lasts four sixteenths.
            driver.score = makeSyllableScore (4);
            driver.params.bars = 0;   // "Fri": the cycle is the four syllables
            driver.params.rytm = RhythmMode::rak;
            driver.params.div = sixteenth;
        }

        /** The triggers recorded from sample `from` on. */
        Samples triggersFrom (int64_t from) const
        {
            // Filters by recorded start sample, so triggers from before a change of host state are
            // left out.
            Samples out;
            for (auto s : d.triggerSamples())
                if (s >= from)
                    out.push_back (s);
            return out;
        }

        ClockDriver d { testRate, 512 };
    };
}

TEST_F (ClockFixture, TheFirstHostBlockResynchronisesOntoTheGrid)
{
    // Beat 10.3 lies inside step 41 (beats 10.25 to 10.5 at four steps a beat), so that step
    // begins at sample 0 rather than waiting for step 42.
    d.setHostPosition (10.3);
    d.run (1);
    EXPECT_EQ (d.engine.stepIndex, 41) << "step 41 (beat 10.25) is already past and starts at once";

    d.run (16000);
    // Step 42 at beat 10.5 is 0.2 × 16384 = 3276.8 samples away, rounded down to 3276, and each
    // later step adds 4096.
    EXPECT_EQ (d.triggerSamples(), (Samples { 0, 3276, 7372, 11468, 15564 }));

    std::vector<int32_t> syllables;
    for (const auto& t : d.triggers)
        syllables.push_back (t.syllable);
    EXPECT_EQ (syllables, (std::vector<int32_t> { 1, 2, 3, 0, 1 })) << "step k plays slot k mod 4";
}

TEST_F (ClockFixture, StepsFallOnTheHostGridAtEveryTempoDivisionAndBlockSize)
{
    struct Case
    {
        double bpm;
        int32_t div;
        float swing;
        Samples firstSteps;
    };

    // Expected values are multiples of the step length, rounded down. At 90 BPM a beat is 21845.33
    // samples and an eighth 10922.67. At 300 BPM a thirty-second is 819.2. Swing 0.6 moves odd
    // steps by 0.075 × 16384 = 1228.8 samples.
    const Case cases[] = {
        { 120.0, sixteenth, 0.0f, { 0, 4096, 8192, 12288 } },
        { 120.0, sixteenth, 0.6f, { 0, 5324, 8192, 13516 } },     // odd steps 0.075 beat late
        { 90.0, eighth, 0.0f, { 0, 10922, 21845, 32768 } },
        { 150.0, eighthTriplet, 0.0f, { 0, 4369, 8738, 13107 } },
        { 300.0, thirtySecond, 0.0f, { 0, 819, 1638, 2457 } },
        { 30.0, sixteenthTriplet, 0.0f, { 0, 10922, 21845, 32768 } },
    };

    // The shortest step here is 819.2 samples, longer than the largest block of 512. So every
    // block holds at most one trigger, and the driver can place it on its exact sample.
    for (const auto& c : cases)
        for (int blockSize : { 1, 37, 512 })
        {
            SCOPED_TRACE (testing::Message() << c.bpm << " BPM, div " << c.div << ", swing " << c.swing << ", blocks of " << blockSize);
            ClockDriver driver (testRate, 512);
            configure (driver);
            driver.params.div = c.div;
            driver.params.swing = c.swing;
            driver.transport.bpm = c.bpm;
            driver.setHostPosition (0.0);
            // Runs one sample past the last expected step, so that step is recorded and the next
            // is not reached.
            driver.run (c.firstSteps.back() + 1, blockSize);

            EXPECT_EQ (driver.triggerSamples(), c.firstSteps);
            EXPECT_EQ (driver.allocations, 0u);
        }
}

TEST_F (ClockFixture, HostJumpsBeyondAToleranceOfAFiftiethOfABeatResynchronise)
{
    struct Case
    {
        double jump;          // beats, added to the position the host should have
        bool resyncs;
        int32_t stepIndexAfter;
    };

    // A step is a quarter beat, so step 16 covers beats 4.0 to 4.25. Of the large jumps, 2.125
    // lies in step 8 and 12.125 in step 48.
    const Case cases[] = {
        { 0.04, false, 16 },
        { -0.04, false, 16 },
        { 0.06, true, 16 },       // 4.185: the step of beat 4.0 starts again at once
        { -2.0, true, 8 },        // a loop back to 2.125
        { 8.0, true, 48 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.jump);
        ClockDriver driver (testRate, 512);
        configure (driver);
        driver.setHostPosition (4.0);
        driver.run (samplesPerBeat / 8);      // to beat 4.125, inside step 16
        ASSERT_EQ (driver.triggers.size(), 1u);

        // The host was expected at 4.125 after 2048 samples. Re-anchoring here makes the engine
        // see the jumped position on the very next block.
        driver.setHostPosition (4.125 + c.jump);
        driver.run (1);
        // A second trigger shows the engine resynchronised, and stepIndex shows where it landed.
        EXPECT_EQ (driver.triggers.size(), c.resyncs ? 2u : 1u);
        EXPECT_EQ (driver.engine.stepIndex, c.stepIndexAfter);
    }
}

TEST_F (ClockFixture, PreRollStepsAdvanceTheClockButTriggerNothing)
{
    // Beat -1.0 is step -4. The half-beat run walks on from there through negative steps without
    // sounding any of them.
    d.setHostPosition (-1.0);
    d.run (samplesPerBeat / 2);
    EXPECT_TRUE (d.triggers.empty());
    EXPECT_LT (d.engine.stepIndex, 0);
    EXPECT_GT (d.engine.stepIndex, -4) << "the negative steps were walked";

    // The 8193 further samples reach sample 16384, beat 0, where step 0 is the first step to
    // sound.
    d.run (samplesPerBeat / 2 + 1);
    EXPECT_EQ (d.triggerSamples(), (Samples { samplesPerBeat })) << "step 0 starts at beat 0";
}

TEST_F (ClockFixture, AKeyStartsTheFreeClockOnItsOwnSample)
{
    struct Case
    {
        int32_t play;
        Samples triggers;
    };

    // Key 60 at sample 100, key 64 at sample 10000 while 60 is still held.
    const Case cases[] = {
        { PlayMode::fras, { 100, 4196, 8292, 10000, 14096 } },    // every key restarts the phrase
        { PlayMode::takt, { 100, 4196, 8292, 12388 } },           // a second key only changes the pitch
    };

    // Free-clock steps fall a sixteenth (4096 samples) apart from the key's sample: 100, 4196,
    // 8292. In the Takt case the run ends at 15000, before 16484.
    for (const auto& c : cases)
        for (int blockSize : { 1, 512 })
        {
            SCOPED_TRACE (testing::Message() << "play " << c.play << ", blocks of " << blockSize);
            ClockDriver driver (testRate, 512);
            configure (driver);
            driver.params.play = c.play;
            driver.run (15000, blockSize, { { 100, noteOn (60) }, { 10000, noteOn (64) } });
            EXPECT_EQ (driver.triggerSamples(), c.triggers);
            // targetPitch carries the MIDI note number, and the phrase started by the first key
            // begins at syllable 0.
            EXPECT_EQ (driver.triggers.back().targetPitch, 64.0f) << "the newest key sings";
            EXPECT_EQ (driver.triggers.front().syllable, 0);
            EXPECT_EQ (driver.triggers.front().targetPitch, 60.0f);
        }
}

TEST_F (ClockFixture, AStepBoundaryOnAnEventsSampleStartsAfterTheEvent)
{
    // Step 1 of the phrase started at 100 falls on 4196, where a "Fras" key restarts the phrase:
    // only the restart's step 0 sounds there.
    d.params.play = PlayMode::fras;
    // The restarting key and step 1's boundary fall on the same sample. A single trigger there, at
    // syllable 0 and pitch 64, shows the key is handled before the boundary.
    d.run (5000, 1, { { 100, noteOn (60) }, { 4196, noteOn (64) } });
    EXPECT_EQ (d.triggerSamples(), (Samples { 100, 4196 }));
    EXPECT_EQ (d.triggers.back().syllable, 0);
    EXPECT_EQ (d.triggers.back().targetPitch, 64.0f);
}

TEST_F (ClockFixture, TwoEventsOnOneSampleAreHandledInOrder)
{
    struct Case
    {
        std::vector<TimedMidi> midi;
        size_t triggers;
        bool running;
    };

    // Both events land at offset 36 of the block starting at sample 64. They are added in vector
    // order, and JUCE keeps events of one sample in the order added, so that order decides the
    // outcome.
    const Case cases[] = {
        { { { 100, noteOn (60) }, { 100, noteOff (60) } }, 0, false },   // started and stopped before any step
        { { { 100, noteOff (60) }, { 100, noteOn (60) } }, 1, true },
    };

    for (const auto& c : cases)
    {
        ClockDriver driver (testRate, 512);
        configure (driver);
        driver.params.play = PlayMode::fras;
        driver.run (200, 64, c.midi);
        EXPECT_EQ (driver.triggers.size(), c.triggers);
        EXPECT_EQ (driver.engine.running, c.running);
    }
}

TEST_F (ClockFixture, TangentNeverStartsAStepFromTheClock)
{
    d.params.play = PlayMode::tangent;
    d.setHostPosition (0.0);   // even with the host playing
    std::vector<TimedMidi> midi;
    for (int i = 0; i < 3; ++i)
    {
        // Each key is held 4000 samples, and the next key comes 8000 samples after the one before.
        midi.push_back ({ 1000 + 8000 * i, noteOn (60 + i) });
        midi.push_back ({ 5000 + 8000 * i, noteOff (60 + i) });
    }

    // run gets the whole list on each of the 300 calls but keeps only events inside its 100-sample
    // window, so each key is delivered once. freeRunBeat is checked after every block.
    for (int block = 0; block < 30000 / 100; ++block)
    {
        d.run (100, 100, midi);
        ASSERT_EQ (d.engine.freeRunBeat, 0.0);
    }
    // Triggers come only at the key presses, although the playing host would put a step every 4096
    // samples.
    EXPECT_EQ (d.triggerSamples(), (Samples { 1000, 9000, 17000 }));
}

TEST_F (ClockFixture, OddCyclesOfFragaSvarSoundAFourthHigher)
{
    d.params.rytm = RhythmMode::fragaSvar;
    d.setHostPosition (0.0);
    // Twelve sixteenths are three four-step cycles, and only the middle one is raised 5 semitones,
    // from 48 to 53.
    d.run (12 * sixteenthSamples);

    std::vector<float> pitches;
    for (const auto& t : d.triggers)
        pitches.push_back (t.targetPitch);
    EXPECT_EQ (pitches, (std::vector<float> { 48, 48, 48, 48, 53, 53, 53, 53, 48, 48, 48, 48 }));
}

TEST_F (ClockFixture, AnEmptyScoreAdvancesTheClockAndTriggersNothing)
{
    d.score = Score {};
    d.setHostPosition (0.0);
    // Three sixteenths reach steps 0, 1 and 2. The step index advances, though the zero-length
    // pattern has nothing to play.
    d.run (3 * sixteenthSamples);
    EXPECT_TRUE (d.triggers.empty());
    EXPECT_EQ (d.engine.stepIndex, 2);
    EXPECT_EQ (d.engine.patternLength, 0);
}

TEST_F (ClockFixture, ANewScoreTakesEffectByItsEventCount)
{
    struct Case
    {
        const char* name;
        Score next;
        std::vector<int32_t> syllables;   // of steps 2..5
        int32_t patternLength;
    };

    // The old score {0, 1, 2} has played slots 0 and 1 at steps 0 and 1. With three new events,
    // steps 3 to 5 are cycle 1 and read 2, 0, 1. With five, step 2 onward reads slots 2, 3, 4, 0,
    // giving syllables 0, 1, 2, 3.
    const Case cases[] = {
        // Same count: step 2 still plays the old table's slot 2; the rebuild at cycle 1 reads the new events.
        { "same event count", makeScore ({ { 2 }, { 0 }, { 1 } }, { 0, 1, 2 }), { 2, 2, 0, 1 }, 3 },
        // Another count: the very next step rebuilds the pattern from the new events.
        { "other event count", makeScore ({ { 3 }, { 4 }, { 0 }, { 1 }, { 2 } }, { 0, 1, 2, 3, 4 }), { 0, 1, 2, 3 }, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockDriver driver (testRate, 512);
        configure (driver);
        driver.score = makeScore ({ { 0 }, { 1 }, { 2 } }, { 0, 1, 2 });
        driver.setHostPosition (0.0);
        driver.run (2 * sixteenthSamples);
        ASSERT_EQ (driver.triggers.size(), 2u);

        driver.score = c.next;
        // Continues from sample 8192 through steps 2 to 5. Step 6, at 24576, is just past the end
        // of the run.
        driver.run (4 * sixteenthSamples);
        std::vector<int32_t> syllables;
        for (size_t i = 2; i < driver.triggers.size(); ++i)
            syllables.push_back (driver.triggers[i].syllable);
        EXPECT_EQ (syllables, c.syllables);
        EXPECT_EQ (driver.engine.patternLength, c.patternLength);
    }
}

TEST_F (ClockFixture, CyclesOfChangingLengthAreNumberedByTheLengthInForce)
{
    // "Stamning" with free length on A B - C D - E gives cycles of 13, 9 and 12 steps. The cycle of
    // each step is its index divided by the length of the table in force, so around the change from
    // cycle 1 to 2 the two cycles are built by turns.
    d.score = makeScore ({ { 0 }, { 1 }, { -1 }, { 2 }, { 3 }, { -1 }, { 4 } }, { 0, 2, 4 });
    d.params.rytm = RhythmMode::stamning;
    d.params.div = thirtySecond;
    d.setHostPosition (0.0);

    // Step 18 is 18 / 9 = cycle 2, which builds the 12-step table. Step 19 then reads 19 / 12 =
    // cycle 1, which rebuilds the 9-step one. The turns go on until step 24, which is cycle 2
    // under either length.
    const std::vector<int32_t> expected { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 1, 2, 2, 2 };
    std::vector<int32_t> cycles;
    // A 64-sample block is far shorter than a 2048-sample thirty-second step. So each new
    // stepIndex is seen in the block where it starts, and its patternCycle is read right after.
    while ((int) cycles.size() < (int) expected.size())
    {
        const int32_t before = d.engine.stepIndex;
        d.run (64, 64);
        ASSERT_LE (d.engine.stepIndex - before, 1) << "one step per block at most";
        if (d.engine.stepIndex != before)
            cycles.push_back (d.engine.patternCycle);
    }
    EXPECT_EQ (cycles, expected);
}

TEST_F (ClockFixture, AnEmptyBlockHandsItsEventsOnAndStartsNoStep)
{
    d.params.play = PlayMode::takt;
    // A zero-sample run changes nothing. engine.process is then called directly with a buffer of
    // no samples, so both keys, even the one at offset 5, arrive in an empty block.
    d.run (0, 1);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (60), 0);
    midi.addEvent (noteOn (62), 5);
    juce::AudioBuffer<float> empty (2, 0);
    d.engine.process (empty, nullptr, nullptr, midi, d.transport, d.params, d.score, {});
    EXPECT_EQ (d.engine.heldCount, 2);
    EXPECT_TRUE (d.engine.running);
    EXPECT_EQ (d.engine.melodyCounter, 0);
    EXPECT_EQ (d.engine.currentSyllable.load(), -1);
}

TEST_F (ClockFixture, PrepareBringsClockAndKeysToRestAndKeepsThePattern)
{
    d.params.play = PlayMode::fras;
    // Two keys held from samples 10 and 20 move the keys, the step and the counters away from rest
    // before prepare.
    d.run (10000, 64, { { 10, noteOn (60) }, { 20, noteOn (64) } });
    ASSERT_GT (d.engine.stepIndex, 0);
    const int32_t length = d.engine.patternLength;

    d.engine.prepare (testRate, 512);
    EXPECT_EQ (d.engine.heldCount, 0);
    for (int32_t key : d.engine.heldKeys)
        EXPECT_EQ (key, -1);
    EXPECT_EQ (d.engine.stepIndex, -1);
    EXPECT_EQ (d.engine.patternCycle, -1);
    EXPECT_EQ (d.engine.expectedHostPpq, -1.0);
    EXPECT_EQ (d.engine.freeRunBeat, 0.0);
    EXPECT_FALSE (d.engine.running);
    EXPECT_EQ (d.engine.currentPitch, -1.0f);
    EXPECT_EQ (d.engine.melodyCounter, 0);
    EXPECT_EQ (d.engine.tangentCursor, 0);
    EXPECT_EQ (d.engine.currentSyllable.load(), -1);
    EXPECT_EQ (d.engine.patternLength, length) << "the step table outlives prepare";
    EXPECT_EQ (d.engine.scratch.size(), 512u + 64u);
}

TEST_F (ClockFixture, ResetEmptiesTheKeysAndStopsTheClockButKeepsItsPosition)
{
    d.params.play = PlayMode::fras;
    d.run (10000, 64, { { 10, noteOn (60) } });
    const int32_t step = d.engine.stepIndex;
    const int32_t cycle = d.engine.patternCycle;

    // reset keeps stepIndex and patternCycle but empties the keys. The later run brings no new key
    // to start the clock again.
    d.engine.reset();
    EXPECT_EQ (d.engine.heldCount, 0);
    EXPECT_FALSE (d.engine.running);
    EXPECT_EQ (d.engine.stepIndex, step);
    EXPECT_EQ (d.engine.patternCycle, cycle);
    for (const auto& voice : d.engine.voices)
    {
        EXPECT_TRUE (voice.released);
        EXPECT_EQ (voice.gate, 0.0f);
        EXPECT_EQ (voice.numSegments, 0);
    }

    const size_t before = d.triggers.size();
    d.run (10000, 64);
    EXPECT_EQ (d.triggers.size(), before) << "a stopped clock starts no step";
}

// The step index must be re-based when the step length or the clock source changes; before, a
// change at beat 64 left the next step at beat 128 (or a hundred steps at one sample the other way).
TEST_F (ClockFixture, AStepLengthChangeIsFollowedAtOnceOnTheNewGrid)
{
    struct Case
    {
        int32_t from, to;
        bool host;
        Samples triggers;
    };

    // The trigger at 1000 is a step started at once when the new length is seen. Later steps sit
    // on multiples of the new length counted from beat 64, or from the key at sample 0: 8192 for
    // eighths, 2048 for thirty-seconds.
    const Case cases[] = {
        { sixteenth, eighth, true, { 0, 1000, 8192, 16384 } },
        { eighth, thirtySecond, true, { 0, 1000, 2048, 4096, 6144, 8192, 10240, 12288, 14336, 16384 } },
        { sixteenth, eighth, false, { 0, 1000, 8192, 16384 } },
        { eighth, thirtySecond, false, { 0, 1000, 2048, 4096, 6144, 8192, 10240, 12288, 14336, 16384 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to << (c.host ? " with the host at beat 64" : " on the free clock"));
        ClockDriver driver (testRate, 512);
        configure (driver);
        driver.params.div = c.from;
        std::vector<TimedMidi> midi;
        if (c.host)
            driver.setHostPosition (64.0);
        else
            midi.push_back ({ 0, noteOn (60) });

        // One-sample blocks up to sample 1000, so the div change takes effect exactly at sample
        // 1000.
        driver.run (1000, 1, midi);
        driver.params.div = c.to;
        // Ends one sample past beat 65 (sample 16384), so the step there is recorded.
        driver.run (samplesPerBeat + 1 - 1000);
        EXPECT_EQ (driver.triggerSamples(), c.triggers);
    }
}

TEST_F (ClockFixture, TheClockGoesOnWhenTheHostStopsWhileATaktKeyIsHeld)
{
    d.setHostPosition (64.0);
    d.run (10000, 1, { { 100, noteOn (60) } });
    ASSERT_TRUE (d.engine.running);

    // The host stops where it has reached. The key held since sample 100 keeps the engine running,
    // so free-clock steps follow every 4096 samples from sample 10000.
    d.setHostPosition (d.transport.ppqPosition, false);
    d.run (20000);
    EXPECT_EQ (triggersFrom (10000), (Samples { 10000, 14096, 18192, 22288, 26384 }))
        << "the free clock takes over at once from the held key";
}

TEST_F (ClockFixture, ResumingWhereTheHostStoppedAfterTheFreeClockFiresNoBurst)
{
    d.setHostPosition (64.0);
    d.run (10000, 1, { { 100, noteOn (60) } });
    // 10000 samples after beat 64 is 64 + 10000 / 16384 = 64.6103515625.
    const double stoppedAt = 64.0 + 10000.0 / samplesPerBeat;

    d.setHostPosition (stoppedAt, false);
    d.run (20000);               // the held key runs the free clock
    const int64_t resume = d.now;
    // From 64.6103515625, the next grid step at beat 64.75 is 0.1396484375 × 16384 = 2288 samples
    // away. Steps the free clock ran in the meantime are not replayed.
    d.setHostPosition (stoppedAt);
    d.run (5000);

    EXPECT_EQ (triggersFrom (resume), (Samples { resume, resume + 2288 }))
        << "the step in progress starts again, then beat 64.75 on the host's grid";
}

TEST_F (ClockFixture, BrokenHostValuesNeitherStopTheClockNorAllocate)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double bpm;
        double ppq;
        bool playing;         // host-synced, else the free clock from a key at sample 0
        double stepSamples;   // expected spacing of the steps
    };

    // 30 BPM gives 65536 samples a beat and 16384 a sixteenth, and 300 BPM gives 1638.4. The cases
    // expect zero, negative and -inf tempos to act as 30 BPM, huge and +inf as 300, and NaN as
    // 120.
    const Case cases[] = {
        { 0.0, 0.0, false, 16384.0 },         // read as 30 BPM
        { -50.0, 0.0, false, 16384.0 },
        { 1.0e9, 0.0, false, 1638.4 },        // read as 300 BPM
        { inf, 0.0, false, 1638.4 },
        { -inf, 0.0, false, 16384.0 },
        { nan, 0.0, false, 4096.0 },          // read as the default 120 BPM
        { nan, nan, true, 4096.0 },
        { 120.0, nan, true, 4096.0 },         // a missing position: the clock runs on from where it was expected
        { 120.0, inf, true, 4096.0 },
        { 120.0, -inf, true, 4096.0 },
        { 120.0, 1.0e300, true, 4096.0 },
        { 120.0, -1.0e300, true, 4096.0 },
    };

    constexpr int blockSize = 16;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bpm " << c.bpm << ", position " << c.ppq << (c.playing ? ", playing" : ", stopped"));
        ClockDriver driver (testRate, 512);
        configure (driver);
        // With hostFollowsTime off, run leaves transport.ppqPosition exactly as set, so the engine
        // keeps seeing the broken value in every block.
        driver.hostFollowsTime = false;
        driver.transport = { c.playing, c.ppq, c.bpm };
        std::vector<TimedMidi> midi;
        if (! c.playing)
            midi.push_back ({ 0, noteOn (60) });
        // Four spacings plus one sample give five triggers, each checked to within one 16-sample
        // block of its ideal sample.
        driver.run ((int64_t) (4 * c.stepSamples) + 1, blockSize, midi);

        EXPECT_EQ (driver.allocations, 0u);
        EXPECT_TRUE (driver.allFinite);
        const auto samples = driver.triggerSamples();
        ASSERT_EQ (samples.size(), 5u);
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR ((double) samples[i], i * c.stepSamples, blockSize) << "step " << i;
    }
}

TEST_F (ClockFixture, HostPositionsJumpingAroundEveryBlockAreHarmless)
{
    // One position per 97-sample block, on both sides of zero and far apart. With the driver not
    // advancing them, each block sees a position unrelated to the one before.
    const double positions[] = { -3.0, 1000.0, -0.01, 7.77, 0.0, -1.0e6, 65536.5 };
    d.transport = { true, 0.0, 120.0 };
    d.hostFollowsTime = false;
    d.params.play = PlayMode::takt;

    for (int round = 0; round < 50; ++round)
        for (double ppq : positions)
        {
            d.transport.ppqPosition = ppq;
            // Each block also carries a key pressed at offset 5 and released at offset 50, on a
            // note that changes every round.
            d.run (97, 97, { { d.now + 5, noteOn (60 + round % 12) }, { d.now + 50, noteOff (60 + round % 12) } });
        }

    EXPECT_EQ (d.allocations, 0u);
    EXPECT_TRUE (d.allFinite);
    EXPECT_FALSE (d.triggers.empty());
}

TEST (ClockThroughTheProcessor, ABrokenPlayHeadNeverAllocatesOrProducesNaN)
{
    // Runs the whole processor with a NaN tempo, an infinite position from the play head and a key
    // at sample 10.
    ProcessorHarness harness (48000.0, 256);
    harness.playHead.info.setIsPlaying (true);
    harness.playHead.info.setBpm (std::numeric_limits<double>::quiet_NaN());
    harness.playHead.info.setPpqPosition (std::numeric_limits<double>::infinity());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    const auto check = harness.run (1.0, midi);
    EXPECT_EQ (check.allocations, 0u);
    EXPECT_TRUE (check.allFinite);
}
