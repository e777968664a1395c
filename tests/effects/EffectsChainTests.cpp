/*
 * Runs the whole effect chain through fx::ChainRig, which holds a VoiceEngine and feeds it input
 * in blocks, and checks each stage against a number worked out by hand. The stages covered are the
 * 20 Hz high pass left when everything is off, the crush steps, the drive ceilings, the ring
 * sidebands, width, volume, echo timing, the sixteenth clock, the grain cloud, non-finite input,
 * and processing without allocation. Most tests start from fx::effectsOff() and raise one
 * parameter, so any change in the output belongs to that stage. The engine keeps its filters,
 * lines and clock between calls to run, so each case builds a fresh rig unless it means to test
 * that carried state.
 */
#include <gtest/gtest.h>

#include "tests/AllocationCounter.h"
#include "tests/effects/EffectsSignals.h"

// The effect chain as the engine runs it at the end of every block.

namespace
{
    // Sample rate used to build the test signals and to turn seconds and frequencies into sample
    // counts in the expectations.
    constexpr double rate = 48000.0;

    /** The snapshot that a set of raw parameter values gives, from the table's defaults. */
    ParamSnapshot snapshotWith (std::initializer_list<std::pair<int, float>> changes)
    {
        // One slot per parameter, filled with the table's defaults, so the snapshot differs from
        // the default one only in the listed changes.
        float raw[numParams];
        for (int i = 0; i < numParams; ++i)
            raw[i] = getParamDescriptors()[i].defaultValue;
        // Each change overwrites the default at its index; if an index appears twice, the later
        // value wins.
        for (const auto& [index, value] : changes)
            raw[index] = value;
        return makeParamSnapshot (raw);
    }

    /** Sample-to-sample jumps larger than threshold, as (position, size) pairs. */
    std::vector<std::pair<size_t, float>> jumps (const std::vector<float>& x, float threshold)
    {
        // Keeps the sign of each jump, so for x = {0, 0, 0.2} and threshold 0.1 the result is {(2,
        // 0.2)}.
        std::vector<std::pair<size_t, float>> found;
        for (size_t i = 1; i < x.size(); ++i)
            if (std::abs (x[i] - x[i - 1]) > threshold)
                found.emplace_back (i, x[i] - x[i - 1]);
        return found;
    }
}

TEST (EffectChain, WithEveryEffectOffIsA20HzHighPassDelayedByTheLookAhead)
{
    fx::ChainRig rig;
    auto input = fx::sine (440.0, 0.4f, rate, 24000);
    const auto wobble = fx::noise (0.3f, input.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += wobble[i];
    const auto out = rig.run (input, fx::effectsOff());

    // A fresh 20 Hz OnePole is the model: with every effect off, the chain's output must equal
    // this high pass to within 1e-6, on both channels.
    OnePole blocker;
    blocker.setCorner (20.0f, rate);
    // The limiter delays everything by its look-ahead, so output sample i + delay is compared with
    // model sample i; the loop stops when that index would pass the end.
    const size_t delay = (size_t) rig.engine->limiter.getLookahead();
    for (size_t i = 0; i + delay < input.size(); ++i)
    {
        const float expected = blocker.highPass (input[i]);
        ASSERT_NEAR (out.left[i + delay], expected, 1.0e-6f) << i;
        ASSERT_NEAR (out.right[i + delay], expected, 1.0e-6f) << i;
    }
    // With input peaks of about 0.7, the limiter must not reduce the gain at all.
    EXPECT_EQ (rig.engine->gainReduction, 0.0f);
}

TEST (EffectChain, TheDcBlockerRemovesAnOffsetAndKeepsTheTone)
{
    fx::ChainRig rig;
    auto input = fx::sine (1000.0, 0.2f, rate, 96000);
    for (auto& s : input)
        s += 0.3f;
    const auto out = rig.run (input, fx::effectsOff());

    double mean = 0.0;
    // Averages only the last 24000 samples (72000 to 96000), after the blocker has had 1.5 s to
    // pull the 0.3 offset down.
    for (size_t i = 72000; i < out.left.size(); ++i)
        mean += out.left[i];
    EXPECT_NEAR (mean / 24000.0, 0.0, 1.0e-4);
    // Measures the 1000 Hz level over the last second (start 48000, count 48000); the tone must
    // keep its 0.2 amplitude while the offset goes.
    EXPECT_NEAR (measure::amplitudeAt (out.left, 1000.0, rate, 48000, 48000), 0.2, 0.002);
}

TEST (EffectChain, FullCrushTurnsASineIntoStepsOfAnEighthHeldFor25Samples)
{
    fx::ChainRig rig;
    ParamSnapshot p = fx::effectsOff();
    p.crush = 1.0f;
    // At full crush the output moves in steps of volGain / 8, here 0.015625.
    p.volGain = 0.125f;   // keeps the steps under the limiter's ceiling
    const auto out = rig.run (fx::sine (97.0, 1.0f, rate, 24000), p);

    // The threshold, volGain / 16 = 0.0078125, is half of one step, so each step edge counts as a
    // jump and smaller wobble does not.
    const auto found = jumps (out.left, p.volGain / 16.0f);
    ASSERT_GT (found.size(), 100u);
    const size_t first = found.front().first;
    for (const auto& [at, size] : found)
    {
        // Every jump must fall a whole number of 25-sample holds after the first one, so no hold
        // may be cut short or stretched.
        ASSERT_EQ ((at - first) % 25, 0u) << "a hold ends at " << at;
        // Turns the jump back into eighths: a jump of 0.03125 at volGain 0.125 gives 0.03125 /
        // 0.125 * 8 = 2 steps, and it must be within 0.05 of a whole number.
        const float steps = size / p.volGain * 8.0f;
        ASSERT_NEAR (steps, std::round (steps), 0.05f) << "a jump of " << size << " at " << at;
    }
}

namespace
{
    struct DriveCase
    {
        float drive;
        float ceiling;   // softClip reaches 1, times 1.6 / (1 + 2.5 drive)
    };

    // Worked ceilings: drive 0.6 gives 1.6 / (1 + 1.5) = 0.64, and drive 1.0 gives 1.6 / 3.5,
    // about 0.457.
    const DriveCase driveCases[] = {
        { 0.6f, 1.6f / 2.5f },
        { 1.0f, 1.6f / 3.5f },
    };
}

TEST (EffectChain, DriveSaturatesALoudSineAtItsMakeUpLevelAndAddsOddHarmonics)
{
    for (const auto& c : driveCases)
    {
        fx::ChainRig rig;
        ParamSnapshot p = fx::effectsOff();
        p.drive = c.drive;
        // High enough that the DC blocker's droop over half a cycle stays small.
        const auto out = rig.run (fx::sine (2000.0, 1.0f, rate, 24000), p);
        // The peak is taken from 4800 to 24000, skipping the first 0.1 s, and must sit between 95%
        // and 103% of the ceiling.
        EXPECT_LE (measure::peak (out.left, 4800, 19200), 1.03f * c.ceiling) << "drive " << c.drive;
        EXPECT_GT (measure::peak (out.left, 4800, 19200), 0.95f * c.ceiling) << "drive " << c.drive;
        // 6000 Hz is the third harmonic of the 2000 Hz input; it must be no more than 30 dB below
        // the fundamental.
        const double third = measure::amplitudeAt (out.left, 6000.0, rate, 4800, 19200);
        EXPECT_GT (measure::toDb (third) - measure::toDb (measure::amplitudeAt (out.left, 2000.0, rate, 4800, 19200)), -30.0)
            << "drive " << c.drive;
    }
}

TEST (EffectChain, TheRingModulatorMovesAToneToItsSidebands)
{
    fx::ChainRig rig;
    ParamSnapshot p = fx::effectsOff();
    p.ring = 1.0f;
    p.ringhz = 200.0f;
    const auto out = rig.run (fx::sine (1000.0, 0.3f, rate, 48000), p);
    const double lower = measure::amplitudeAt (out.left, 800.0, rate, 9600, 38400);
    const double upper = measure::amplitudeAt (out.left, 1200.0, rate, 9600, 38400);
    // A product of two sines splits into sum and difference tones at half amplitude each, so every
    // sideband is expected at 0.3 * 1.3 / 2 = 0.195, and the 1000 Hz carrier must be gone (below
    // 1e-3).
    EXPECT_NEAR (lower, 0.3 * 1.3 / 2.0, 0.01);
    EXPECT_NEAR (upper, 0.3 * 1.3 / 2.0, 0.01);
    EXPECT_LT (measure::amplitudeAt (out.left, 1000.0, rate, 9600, 38400), 1.0e-3);
}

namespace
{
    struct ThresholdCase
    {
        const char* what;
        // A pointer to a member, so that one table can set any of the amount fields in a snapshot.
        float ParamSnapshot::*amount;
        float value;
        bool runs;
    };

    // At 0.001 every stage is expected to be skipped except crush, which runs even there; at
    // 0.0011 drive and room run.
    const ThresholdCase thresholdCases[] = {
        { "drive at the threshold", &ParamSnapshot::drive, 0.001f, false },
        { "ring at the threshold", &ParamSnapshot::ring, 0.001f, false },
        { "crush at the threshold", &ParamSnapshot::crush, 0.001f, true },
        { "width at the threshold", &ParamSnapshot::width, 0.001f, false },
        { "echo at the threshold", &ParamSnapshot::ekomix, 0.001f, false },
        { "room at the threshold", &ParamSnapshot::rummix, 0.001f, false },
        { "drive just above", &ParamSnapshot::drive, 0.0011f, true },
        { "room just above", &ParamSnapshot::rummix, 0.0011f, true },
    };
}

TEST (EffectChain, SkipsEveryStageAtOrBelowItsThresholdAndRunsItAbove)
{
    const auto input = fx::noise (0.3f, 4800);
    fx::ChainRig dryRig;
    // The reference run has every effect off; a stage counts as running when its output differs
    // from this run in at least one left sample.
    const auto dry = dryRig.run (input, fx::effectsOff());
    for (const auto& c : thresholdCases)
    {
        ParamSnapshot p = fx::effectsOff();
        // Writes the chosen field of the snapshot through the member pointer.
        p.*(c.amount) = c.value;
        fx::ChainRig rig;
        const auto out = rig.run (input, p);
        EXPECT_EQ (out.left != dry.left, c.runs) << c.what;
    }
}

TEST (EffectChain, ThePlateCombChangesNothingWhileTheRoomIsOff)
{
    const auto input = fx::noise (0.3f, 9600);
    ParamSnapshot withPlate = fx::effectsOff();
    withPlate.plat = 1.0f;
    fx::ChainRig plain, plated;
    const auto a = plain.run (input, fx::effectsOff());
    const auto b = plated.run (input, withPlate);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    // The first plate line's write position is still 0, which shows its comb was never run while
    // the room was off.
    EXPECT_EQ (plated.engine->plateDelays[0].writePos, 0);
}

TEST (EffectChain, ThePlateCombRingsAt147HzOnTheLeftAnd163HzOnTheRight)
{
    fx::ChainRig rig;
    ParamSnapshot p = fx::effectsOff();
    p.plat = 1.0f;
    p.rummix = 0.0011f;   // the room must run for the comb to run; this little adds almost nothing
    const auto out = rig.run (fx::impulse (0, 0.5f, 24000), p);
    // Searches for a pitch between 100 and 250 Hz over samples 400 to 12400, and each side must be
    // within 10 cents of its comb's frequency.
    EXPECT_NEAR (measure::centsBetween (measure::pitchHz (out.left, rate, 100.0, 250.0, 400, 12000), 147.0), 0.0, 10.0);
    EXPECT_NEAR (measure::centsBetween (measure::pitchHz (out.right, rate, 100.0, 250.0, 400, 12000), 163.0), 0.0, 10.0);
}

namespace
{
    struct WidthCase
    {
        float width;
        float sideGain;   // 1 + width
    };

    const WidthCase widthCases[] = { { 0.0f, 1.0f }, { 0.3f, 1.3f }, { 1.0f, 2.0f } };
}

TEST (EffectChain, WidthScalesTheSideAndLeavesTheMid)
{
    for (const auto& c : widthCases)
    {
        fx::ChainRig rig;
        ParamSnapshot p = fx::effectsOff();
        p.width = c.width;
        // Builds left = mid + side and right = mid - side, with a 500 Hz mid and a 1300 Hz side,
        // both at 0.1.
        auto left = fx::sine (500.0, 0.1f, rate, 24000);
        auto right = left;
        const auto side = fx::sine (1300.0, 0.1f, rate, 24000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] += side[i];
            right[i] -= side[i];
        }
        // The output is read back from left and right afterwards, so this test relies on the
        // two-channel run writing in place.
        rig.run (left, right, p);
        std::vector<float> mid (left.size()), sideOut (left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            mid[i] = (left[i] + right[i]) * 0.5f;
            sideOut[i] = (left[i] - right[i]) * 0.5f;
        }
        EXPECT_NEAR (measure::amplitudeAt (mid, 500.0, rate, 4800, 19200), 0.1, 1.0e-3) << "width " << c.width;
        EXPECT_LT (measure::amplitudeAt (mid, 1300.0, rate, 4800, 19200), 1.0e-4) << "width " << c.width;
        // The side must grow by 1 + width, so width 0.3 expects 0.13, while the mid stays at 0.1
        // with no 1300 Hz leaking into it.
        EXPECT_NEAR (measure::amplitudeAt (sideOut, 1300.0, rate, 4800, 19200), 0.1 * c.sideGain, 1.0e-3) << "width " << c.width;
    }
}

TEST (EffectChain, VolumeScalesTheOutputBeforeTheLimiter)
{
    for (float gain : { 0.0f, 0.063f, 0.5f, 2.0f })
    {
        fx::ChainRig rig;
        ParamSnapshot p = fx::effectsOff();
        p.volGain = gain;
        const auto out = rig.run (fx::sine (1000.0, 0.1f, rate, 24000), p);
        // Level must scale linearly: gain 2 gives 0.2, which stays under the limiter, and gain 0
        // gives silence.
        EXPECT_NEAR (measure::amplitudeAt (out.left, 1000.0, rate, 4800, 19200), 0.1 * gain, 1.0e-3) << "gain " << gain;
    }
}

namespace
{
    struct DivisionCase
    {
        const char* division;
        int choice;
        double bpm;
        double seconds;
    };

    // Seconds per division at the given tempo; for example "1/8 punkt" at 120 BPM is a 0.5 s beat,
    // so an eighth is 0.25 s and dotted gives 0.375 s.
    const DivisionCase divisionCases[] = {
        { "1/16", 0, 120.0, 0.125 },
        { "1/8", 1, 100.0, 0.3 },
        { "1/8 punkt", 2, 120.0, 0.375 },
        { "1/4", 3, 60.0, 1.0 },
        { "1/4 punkt", 4, 30.0, 3.0 },
        { "1/8 T", 5, 90.0, 60.0 / 90.0 / 3.0 },
        { "1/4 T", 6, 140.0, 60.0 / 140.0 * 2.0 / 3.0 },
        { "3/16", 7, 300.0, 0.075 },
    };
}

TEST (EffectChain, TheEchoTimeMatchesTheDivisionAtTheHostTempo)
{
    constexpr double settleSeconds = 0.5;   // the first echo glides up from no delay
    // Tolerance in samples: 0.15 * 0.0055 * 48000 + 1 = 40.6.
    constexpr double wowSamples = 0.15 * 0.0055 * rate + 1.0;
    for (const auto& c : divisionCases)
    {
        namespace P = ParamIndex;
        // Feedback 0 leaves a single echo, and with room and width at 0 the echo is the only
        // effect running.
        const ParamSnapshot p = snapshotWith ({ { P::ekodiv, (float) c.choice }, { P::ekomix, 1.0f }, { P::ekofb, 0.0f },
                                                { P::rummix, 0.0f }, { P::width, 0.0f } });
        fx::ChainRig rig;
        rig.bpm = c.bpm;
        // Half a second of silence lets the delay finish gliding to its target before the impulse
        // arrives.
        rig.silence (settleSeconds, p);
        const auto out = rig.run (fx::impulse (0, 0.5f, (size_t) ((c.seconds + 0.1) * rate)), p);

        // The search for the loudest sample starts two tolerances before the expected echo, which
        // skips the dry impulse at the start.
        const size_t from = (size_t) (c.seconds * rate - 2.0 * wowSamples);
        const auto loudest = std::max_element (out.left.begin() + (ptrdiff_t) from, out.left.end());
        // The look-ahead is subtracted so that the index measures the echo's own delay, not the
        // limiter's.
        const double heard = (double) (loudest - out.left.begin() - rig.engine->limiter.getLookahead());
        EXPECT_NEAR (heard, c.seconds * rate, wowSamples) << c.division << " at " << c.bpm << " BPM";
        // From that point on the right channel must stay near silent, so the single echo has to be
        // on the left.
        EXPECT_LT (measure::peak (out.right, from, out.right.size() - from), 1.0e-4) << c.division << ": the first echo is on the left";
    }
}

namespace
{
    struct ClockCase
    {
        int blockSize;
        size_t samples;
        double bpm;
        double sixteenths;
        int step;
    };

    // Sixteenths are seconds * bpm / 60 * 4: 48000 samples at 120 BPM is 1 s, 2 beats, 8
    // sixteenths; 14400 samples is 0.3 s, giving 2.4 sixteenths and step 2.
    const ClockCase clockCases[] = {
        { 512, 48000, 120.0, 8.0, -1 },   // a whole count may land a hair either side
        { 1, 48000, 120.0, 8.0, -1 },
        { 4096, 48000, 120.0, 8.0, -1 },
        { 7, 14400, 120.0, 2.4, 2 },
        { 480, 48000, 90.0, 6.0, -1 },
        { 8192, 96000, 300.0, 40.0, -1 },
        { 100, 12100, 60.0, 1.0083333333, 1 },
    };
}

TEST (EffectChain, TheClockAdvancesFourSixteenthsPerBeatAtAnyBlockSize)
{
    for (const auto& c : clockCases)
    {
        fx::ChainRig rig (rate, c.blockSize);
        rig.bpm = c.bpm;
        rig.silence ((double) c.samples / rate, fx::effectsOff());
        EXPECT_NEAR (rig.engine->sixteenthPosition, c.sixteenths, 1.0e-9) << "blocks of " << c.blockSize;
        // A step of -1 marks the cases that land on a whole count, where only the position is
        // checked.
        if (c.step >= 0)
        {
            EXPECT_EQ (rig.engine->sixteenthStep, c.step) << "blocks of " << c.blockSize;
        }
        EXPECT_EQ (rig.engine->tempo, c.bpm);
    }
}

TEST (EffectChain, ReportsNoGainReductionForQuietInputAndRisingReductionUnderOverload)
{
    fx::ChainRig rig;
    EXPECT_EQ (rig.run (fx::sine (300.0, 0.3f, rate, 9600), fx::effectsOff()).left.size(), 9600u);
    EXPECT_EQ (rig.engine->gainReduction, 0.0f);

    ParamSnapshot loud = fx::effectsOff();
    loud.volGain = 4.0f;   // +12 dB
    auto left = fx::sine (300.0, 1.0f, rate, 512), right = left;
    // Calls processEffects directly, at 120 BPM and with volume at +12 dB; the reduction it
    // returns must equal the one the engine stores.
    const float reduction = rig.engine->processEffects (left.data(), right.data(), 512, loud, 120.0);
    EXPECT_GT (reduction, 0.5f);
    EXPECT_EQ (reduction, rig.engine->gainReduction);
}

TEST (EffectChain, ASecondBlockAfterTurningTheGrainsOffStillRecordsThenTheCloudStops)
{
    fx::ChainRig rig (rate, 480);
    ParamSnapshot p = fx::effectsOff();
    p.korn = 0.5f;
    rig.run (fx::noise (0.3f, 48000), p);
    ASSERT_TRUE (rig.engine->grainsRunning);

    // With korn at 0, the next block must still write all 480 samples into the cloud and clear
    // grainsRunning, and the block after that must write nothing.
    p.korn = 0.0f;
    const int before = rig.engine->grainCloud.writePos;
    rig.run (fx::noise (0.3f, 480), p);
    EXPECT_FALSE (rig.engine->grainsRunning);
    // The 2 s cloud buffer holds 96000 samples at 48 kHz, so after 48000 written samples adding
    // 480 cannot wrap.
    EXPECT_EQ (rig.engine->grainCloud.writePos, before + 480);

    rig.run (fx::noise (0.3f, 480), p);
    EXPECT_EQ (rig.engine->grainCloud.writePos, before + 480);
}

TEST (EffectChain, NonFiniteInputCannotPoisonTheEchoTheRoomOrTheLimiter)
{
    fx::ChainRig rig;
    const ParamSnapshot p = fx::everyEffectOn();
    auto input = fx::noise (0.5f, (size_t) rate);
    // Puts a NaN at even indices and negative infinity at odd ones, one every 997 samples starting
    // at sample 100.
    for (size_t i = 100; i < input.size(); i += 997)
        input[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
    const auto poisoned = rig.run (input, p);
    EXPECT_TRUE (fx::allFinite (poisoned.left) && fx::allFinite (poisoned.right));

    // After the bad input, a clean sine must still come out finite and audible (RMS above 0.01),
    // so no stage may stay stuck on a bad value.
    const auto after = rig.run (fx::sine (440.0, 0.3f, rate, (size_t) (2.0 * rate)), p);
    EXPECT_TRUE (fx::allFinite (after.left) && fx::allFinite (after.right));
    EXPECT_GT (measure::rms (after.left), 0.01);
    EXPECT_TRUE (std::isfinite (rig.engine->gainReduction));
}

TEST (EffectChain, GivesTheSameOutputTwiceForTheSameInput)
{
    const auto input = fx::noise (0.5f, (size_t) rate);
    fx::ChainRig first, second;
    // Two separate engines given the same input with every effect on must agree bit for bit.
    const auto a = first.run (input, fx::everyEffectOn());
    const auto b = second.run (input, fx::everyEffectOn());
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

namespace
{
    struct PrepareCase
    {
        double sampleRate;
        int blockSize;
    };

    // Covers rates from 8 kHz to 192 kHz and blocks from 1 to 8192 samples.
    const PrepareCase prepareCases[] = {
        { 8000.0, 1 }, { 8000.0, 8192 }, { 22050.0, 100 }, { 44100.0, 16 }, { 48000.0, 512 },
        { 96000.0, 8192 }, { 192000.0, 1 }, { 192000.0, 2048 },
    };
}

TEST (EffectChain, RunsEveryEffectAtAnyRateAndBlockSizeUnderTheCeilingWithoutAllocating)
{
    fx::ChainRig rig;   // one engine, prepared again for each case: a rate change resizes everything
    for (const auto& c : prepareCases)
    {
        rig.sampleRate = c.sampleRate;
        rig.blockSize = c.blockSize;
        // Prepared with a block of at least 16 samples, even when the rig then runs in smaller
        // blocks.
        rig.engine->prepare (c.sampleRate, std::max (c.blockSize, 16));
        const VoiceEngine& e = *rig.engine;
        EXPECT_EQ (e.grainCloud.bufferLength, (int) (2.0 * c.sampleRate));
        EXPECT_EQ (e.echo.getLineLength(), (int) (4.0 * c.sampleRate) + 8);
        EXPECT_EQ (e.limiter.getLookahead(), LookaheadLimiter::lookaheadSamplesFor (c.sampleRate));
        EXPECT_EQ (e.reverb.wetLeft.size(), (size_t) std::max (c.blockSize, 16) + 16);

        // Seed 31 gives the right channel its own noise, different from the left.
        auto left = fx::noise (1.0f, (size_t) (0.25 * c.sampleRate)), right = fx::noise (1.0f, left.size(), 31);
        ParamSnapshot p = fx::everyEffectOn();
        size_t allocations = 0;
        {
            // Only allocations made inside this scope are counted, so any heap use while
            // processing makes the count nonzero.
            AllocationCounter counter;
            for (int tone : { 1, 2, 3, 4 })   // every colouring, switching between runs
            {
                p.tone = tone;
                rig.run (left, right, p);
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u) << c.sampleRate << " Hz, blocks of " << c.blockSize;
        EXPECT_TRUE (fx::allFinite (left) && fx::allFinite (right)) << c.sampleRate << " Hz, blocks of " << c.blockSize;
        // Full-scale noise with every effect on must still come out at or below 0.98 on both
        // channels.
        EXPECT_LE (std::max (measure::peak (left), measure::peak (right)), 0.98) << c.sampleRate << " Hz, blocks of " << c.blockSize;
    }
}
