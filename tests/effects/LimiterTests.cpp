/*
 * Tests a look-ahead limiter by running stereo signals through it in blocks and checking what
 * comes out. The limit helper cuts each signal into 256-sample blocks, passes each pair to the
 * limiter's process call and keeps the largest reduction any block returns. The cases check the
 * look-ahead length and reported latency, the ceiling for hostile input, bit-exact delayed passing
 * of quiet input, a stereo ratio kept under limiting, the reduction reading and the speed of
 * recovery. Each case prepares its limiter before processing, and the last case prepares the same
 * limiter again at each new rate.
 */
#include <gtest/gtest.h>

#include "engine/effects/LookaheadLimiter.h"
#include "tests/effects/EffectsSignals.h"
#include "tests/ProcessorHarness.h"

// The look-ahead limiter: its delay and reported latency, its ceiling for any input, its gain
// reduction reading and its recovery.

namespace
{
    constexpr float hardCeiling = 0.98f;   // the soft clip's end: no output sample goes beyond it
    constexpr int block = 256;

    /** Runs a limiter over both signals in blocks; returns the largest block reduction. */
    float limit (LookaheadLimiter& limiter, std::vector<float>& left, std::vector<float>& right)
    {
        float largest = 0.0f;
        // The last block is shorter whenever the length is not a multiple of 256: 1000 samples run
        // as 256, 256, 256 and 232.
        for (size_t start = 0; start < left.size(); start += block)
        {
            const int n = (int) std::min ((size_t) block, left.size() - start);
            largest = std::max (largest, limiter.process (left.data() + start, right.data() + start, n));
        }
        return largest;
    }

    struct LookaheadCase
    {
        double sampleRate;
        int lookahead;
    };

    // The look-ahead is 1.5 ms rounded to the nearest sample. At 48000 Hz that is 72, at 44100 Hz
    // 66.15 becomes 66, and at 300 Hz 0.45 would round to 0, so it is raised to 1.
    const LookaheadCase lookaheadCases[] = {
        { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 8000.0, 12 }, { 192000.0, 288 }, { 300.0, 1 },
    };
}

TEST (LookaheadLimiter, LooksAheadOneAndAHalfMillisecondsRoundedAndAtLeastOneSample)
{
    for (const auto& c : lookaheadCases)
    {
        LookaheadLimiter limiter;
        limiter.prepare (c.sampleRate);
        EXPECT_EQ (limiter.getLookahead(), c.lookahead) << c.sampleRate << " Hz";
    }
}

TEST (LookaheadLimiter, DelaysByExactlyTheLatencyTheProcessorReports)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        LookaheadLimiter limiter;
        limiter.prepare (rate);
        auto left = fx::impulse (10, 0.5f, 1024);
        auto right = fx::impulse (10, -0.25f, 1024);
        limit (limiter, left, right);

        // max_element finds the impulse because the input is a single positive spike on silence.
        // Its value of 0.5 coming out unchanged shows that a quiet impulse is only delayed, not
        // scaled.
        const auto arrival = (int) (std::max_element (left.begin(), left.end()) - left.begin());
        EXPECT_EQ (arrival - 10, limiter.getLookahead()) << rate << " Hz";
        EXPECT_FLOAT_EQ (left[(size_t) arrival], 0.5f);
        EXPECT_FLOAT_EQ (right[(size_t) arrival], -0.25f);

        // The processor's reported latency must equal the limiter's own look-ahead at each rate,
        // so a host can line up the delayed output.
        ProcessorHarness harness (rate, 512);
        EXPECT_EQ (harness.processor->getLatencySamples(), limiter.getLookahead()) << rate << " Hz";
    }
}

namespace
{
    struct LoudCase
    {
        const char* what;
        std::vector<float> left, right;
    };

    std::vector<LoudCase> loudCases()
    {
        constexpr double rate = 48000.0;
        constexpr size_t length = 48000;
        const float plus24Db = std::pow (10.0f, 24.0f / 20.0f);
        std::vector<float> impulses (length, 0.0f);
        // The spikes sit 3001 samples apart and alternate between 100 and -2. At 1000, 1000 / 3001
        // is 0, so it is 100. At 4001 the quotient is 1, giving -2, and at 7002 it is 2, giving
        // 100 again.
        for (size_t i = 1000; i < length; i += 3001)
            impulses[i] = (i / 3001) % 2 == 0 ? 100.0f : -2.0f;

        return {
            { "a full-scale square at +24 dB", fx::square (100.0, plus24Db, rate, length), fx::square (100.0, plus24Db, rate, length) },
            { "a fast square at +24 dB on one side", fx::square (5000.0, plus24Db, rate, length), std::vector<float> (length, 0.0f) },
            { "isolated impulses", impulses, impulses },
            { "a single sample of 2", fx::impulse (5, 2.0f, 1000), fx::impulse (5, 2.0f, 1000) },
            { "positive DC far over the ceiling", std::vector<float> (length, 16.0f), std::vector<float> (length, 16.0f) },
            { "negative DC on one side", std::vector<float> (length, -16.0f), std::vector<float> (length, 0.2f) },
            { "a step from silence to 1", fx::square (1.0, 1.0f, rate, length), fx::square (1.0, 1.0f, rate, length) },
            { "huge noise", fx::noise (1.0e6f, length), fx::noise (1.0e6f, length, 99) },
        };
    }
}

TEST (LookaheadLimiter, NeverLetsASampleBeyondItsCeilingWhateverComesIn)
{
    // Each case is taken by value, because limit writes into the signals in place.
    for (auto c : loudCases())
    {
        LookaheadLimiter limiter;
        limiter.prepare (48000.0);
        limit (limiter, c.left, c.right);
        EXPECT_LE (measure::peak (c.left), hardCeiling) << c.what;
        EXPECT_LE (measure::peak (c.right), hardCeiling) << c.what;
        EXPECT_TRUE (fx::allFinite (c.left) && fx::allFinite (c.right)) << c.what;
    }
}

TEST (LookaheadLimiter, SettlesASteadyOverloadAtItsCeiling)
{
    LookaheadLimiter limiter;
    limiter.prepare (48000.0);
    std::vector<float> left (48000, 1.0f), right (48000, 1.0f);
    std::fill (left.begin(), left.begin() + 1000, 0.0f);
    std::fill (right.begin(), right.begin() + 1000, 0.0f);
    limit (limiter, left, right);

    // The gain has already fallen during the look-ahead when the step arrives.
    EXPECT_LT (left[1000 + (size_t) limiter.getLookahead()], LookaheadLimiter::knee);
    EXPECT_NEAR (left.back(), LookaheadLimiter::ceiling, 1.0e-3f);
    EXPECT_NEAR (right.back(), LookaheadLimiter::ceiling, 1.0e-3f);
}

TEST (LookaheadLimiter, PassesQuietSignalsUnchangedApartFromTheDelayAndReportsNoReduction)
{
    LookaheadLimiter limiter;
    limiter.prepare (48000.0);
    const auto input = fx::sine (440.0, 0.7f, 48000.0, 9600);
    auto left = input;
    auto right = fx::sine (1000.0, -0.7f, 48000.0, 9600);
    const auto inputRight = right;
    EXPECT_EQ (limit (limiter, left, right), 0.0f);

    const size_t delay = (size_t) limiter.getLookahead();
    for (size_t i = delay; i < input.size(); ++i)
    {
        ASSERT_EQ (left[i], input[i - delay]) << i;
        ASSERT_EQ (right[i], inputRight[i - delay]) << i;
    }
}

TEST (LookaheadLimiter, KeepsTheStereoImageWhileLimiting)
{
    LookaheadLimiter limiter;
    limiter.prepare (48000.0);
    auto left = fx::sine (200.0, 2.0f, 48000.0, 48000);
    auto right = fx::sine (200.0, 1.0f, 48000.0, 48000);
    limit (limiter, left, right);
    // Past the attack, both sides stay under the knee, so only the common gain acts.
    for (size_t i = 24000; i < left.size(); ++i)
    {
        // Samples near a zero crossing are skipped, so the ratio is never taken with a divisor
        // close to zero.
        if (std::abs (right[i]) > 0.05f)
        {
            ASSERT_NEAR (left[i] / right[i], 2.0f, 1.0e-4f) << i;
        }
    }
}

TEST (LookaheadLimiter, ReadsNoReductionForQuietInputAndRisesUnderOverload)
{
    LookaheadLimiter limiter;
    limiter.prepare (48000.0);
    auto quietL = fx::sine (300.0, 0.5f, 48000.0, 4800);
    auto quietR = quietL;
    EXPECT_EQ (limit (limiter, quietL, quietR), 0.0f);

    auto loudL = fx::square (300.0, 4.0f, 48000.0, 4800);
    auto loudR = loudL;
    // A square of height 4 needs a gain of about ceiling / 4 to reach the ceiling. The test
    // therefore expects a reduction reading, one minus that gain, of at least that much, less 0.01
    // of slack.
    EXPECT_GT (limit (limiter, loudL, loudR), 1.0f - LookaheadLimiter::ceiling / 4.0f - 0.01f);

    float dummy = 0.0f;
    // A zero-length block must return 0 and must not touch either pointer's sample.
    EXPECT_EQ (limiter.process (&dummy, &dummy, 0), 0.0f) << "an empty block reports nothing";
}

TEST (LookaheadLimiter, RecoversWithA160MillisecondTimeConstant)
{
    constexpr double rate = 48000.0;
    LookaheadLimiter limiter;
    limiter.prepare (rate);
    auto loudL = std::vector<float> (4800, 7.1f);   // holds the gain at 0.1
    auto loudR = loudL;
    const float start = limit (limiter, loudL, loudR);
    ASSERT_NEAR (start, 0.9f, 1.0e-3f);

    // Blocks of silence: the reduction of each block is its largest, so at its start.
    std::vector<float> silentL (block, 0.0f), silentR (block, 0.0f);
    std::vector<float> reductions;
    // Four seconds at 48000 Hz in 256-sample blocks makes 750 blocks.
    for (int b = 0; b < (int) (4.0 * rate / block); ++b)
    {
        std::fill (silentL.begin(), silentL.end(), 0.0f);
        std::fill (silentR.begin(), silentR.end(), 0.0f);
        reductions.push_back (limiter.process (silentL.data(), silentR.data(), block));
    }

    // Across silence the reduction must never rise from one block to the next.
    for (size_t b = 1; b < reductions.size(); ++b)
        ASSERT_LE (reductions[b], reductions[b - 1]) << "block " << b;

    // Once the envelope has fallen under the ceiling (after about 370 ms) the gain climbs back
    // exponentially: 160 ms later the reduction is 1/e of what it was.
    const size_t settled = (size_t) (0.6 * rate / block);
    const size_t timeConstant = (size_t) std::lround (0.16 * rate / block);
    // settled is 0.6 × 48000 / 256 = 112.5, truncated to block 112, and timeConstant is
    // lround(30.0) = 30 blocks. The expected ratio is therefore exp(-30 × 256 / 7680) = exp(-1),
    // within 0.01.
    EXPECT_NEAR (reductions[settled + timeConstant] / reductions[settled], std::exp (-(double) timeConstant * block / (0.16 * rate)), 0.01);
    EXPECT_GT (reductions[settled], 0.01f);

    // Single precision stalls the climb just under 1 (about 0.9998), hence the tolerance.
    EXPECT_LT (reductions.back(), 1.0e-3f);
}

TEST (LookaheadLimiter, ARateChangeResizesTheLookAhead)
{
    LookaheadLimiter limiter;
    for (double rate : { 44100.0, 192000.0, 8000.0, 96000.0 })
    {
        // One limiter is prepared again at each rate, so its delay must be resized each time. At
        // 192000 Hz the impulse at 3 comes out at 291, still inside the 600 samples.
        limiter.prepare (rate);
        auto left = fx::impulse (3, 0.5f, 600);
        auto right = left;
        limit (limiter, left, right);
        EXPECT_EQ (std::max_element (left.begin(), left.end()) - left.begin() - 3, LookaheadLimiter::lookaheadSamplesFor (rate))
            << rate << " Hz";
    }
}
