#include <gtest/gtest.h>

#include "engine/effects/DspBlocks.h"
#include "tests/effects/EffectsSignals.h"

#include <cmath>

// softClip, the ring reads behind every delay line, and CombLine.

namespace
{
    struct ClipCase
    {
        float input;
        float expected;
    };

    const ClipCase clipCases[] = {
        { 0.0f, 0.0f },
        { 1.0f, 28.0f / 36.0f },
        { -1.0f, -28.0f / 36.0f },
        { 3.0f, 1.0f },
        { -3.0f, -1.0f },
        { 7.5f, 1.0f },        // clamped to the curve's end
        { -1.0e30f, -1.0f },
    };
}

TEST (SoftClip, TakesTheValuesOfItsCurveAndStaysFlatBeyondThree)
{
    for (const auto& c : clipCases)
        EXPECT_FLOAT_EQ (softClip (c.input), c.expected) << "input " << c.input;
}

TEST (SoftClip, RisesFromMinusToPlusThreeWithinARoundingStepOfFullScale)
{
    constexpr float roundingStep = 1.0e-6f;   // the curve is flat at +-3, where rounding can wobble
    float previous = softClip (-3.0f);
    for (int i = -2999; i <= 3000; ++i)
    {
        const float y = softClip ((float) i * 0.001f);
        ASSERT_GE (y, previous - roundingStep) << "at " << i * 0.001f;
        ASSERT_LE (std::abs (y), 1.0f + roundingStep);
        previous = y;
    }
    EXPECT_GT (softClip (1.5f), softClip (1.0f) + 0.1f);
}

namespace
{
    struct WrapCase
    {
        const char* what;
        double position;
        int length;
        int index;
        int next;
        float fraction;
    };

    // The first case is the hazard: in single precision -0.003 + 96000 is 96000, one past the end.
    const WrapCase wrapCases[] = {
        { "a little below 0", -0.003, 96000, 95999, 0, 0.997f },
        { "a hair below 0, which rounds to the length even in double", -1.0e-13, 96000, 0, 1, 0.0f },
        { "exactly the length", 96000.0, 96000, 0, 1, 0.0f },
        { "just below the length", 8191.5, 8192, 8191, 0, 0.5f },
        { "inside", 1234.25, 4096, 1234, 1235, 0.25f },
        { "one ring below 0", -4096.25, 4096, 4095, 0, 0.75f },
        { "beyond the end", 4096.0 + 17.5, 4096, 17, 18, 0.5f },
        { "zero", 0.0, 8192, 0, 1, 0.0f },
    };
}

TEST (RingRead, WrapsEveryPositionIntoTheRing)
{
    for (const auto& c : wrapCases)
    {
        const RingTap tap = wrapReadPosition (c.position, c.length);
        EXPECT_EQ (tap.index, c.index) << c.what;
        EXPECT_EQ (tap.next, c.next) << c.what;
        EXPECT_NEAR (tap.fraction, c.fraction, 1.0e-6f) << c.what;
        EXPECT_GE (tap.fraction, 0.0f) << c.what;
        EXPECT_LE (tap.fraction, 1.0f) << c.what;
    }
}

namespace
{
    /** The tap weights of a fresh comb's answer to one impulse: where its first echo lies. */
    double firstEchoCentre (float delaySamples, int steps)
    {
        CombLine comb;
        comb.prepare();
        comb.setDelay (delaySamples);
        comb.feedback = 0.0f;
        const auto input = fx::impulse (0, 1.0f, (size_t) steps);
        std::vector<float> taps ((size_t) steps);
        comb.process (input.data(), taps.data(), steps);
        double weighted = 0.0, total = 0.0;
        for (int k = 0; k < steps; ++k)
        {
            weighted += (double) k * taps[(size_t) k];
            total += taps[(size_t) k];
        }
        return total > 0.0 ? weighted / total : -1.0;
    }

    struct DelayCase
    {
        float requested;
        double expected;
    };

    const DelayCase delayCases[] = {
        { 48000.0f / 210.0f, 48000.0 / 210.0 },   // the tin pipe's left resonator at 48 kHz
        { 100.0f, 100.0 },
        { 0.5f, 2.0 },                            // held at the shortest delay
        { 9000.0f, 8188.0 },                      // held at the longest
    };
}

TEST (CombLine, AnswersAnImpulseAfterItsDelayHeldToTheRing)
{
    for (const auto& c : delayCases)
        EXPECT_NEAR (firstEchoCentre (c.requested, 8192), c.expected, 1.0e-3) << "delay " << c.requested;
}

TEST (CombLine, RecirculatesWithItsFeedbackAndDies)
{
    CombLine comb;
    comb.prepare();
    comb.setDelay (50.0f);
    comb.feedback = 0.9f;
    // Fed in blocks of 100 samples, longer than the delay, so the comb hears its own echoes within a block.
    const auto input = fx::impulse (0, 1.0f, 48000);
    std::vector<float> taps (input.size());
    for (size_t start = 0; start < input.size(); start += 100)
        comb.process (input.data() + start, taps.data() + start, 100);
    float firstEcho = 0.0f, lateEcho = 0.0f;
    for (size_t k = 0; k < taps.size(); ++k)
    {
        const float tap = std::abs (taps[k]);
        if (k < 60)
            firstEcho = std::max (firstEcho, tap);
        else if (k >= 47000)
            lateEcho = std::max (lateEcho, tap);
    }
    EXPECT_GT (firstEcho, 0.5f);
    EXPECT_LT (lateEcho, 1.0e-6f);
}

TEST (CombLine, ReadsTheRingsLastSampleWhenTheReadPositionFallsJustBelowZero)
{
    CombLine comb;
    comb.prepare();
    comb.writePos = 100;
    comb.delaySamples = 100.00001f;   // the read lands about 8e-6 below 0
    comb.buffer[CombLine::length - 1] = 0.5f;
    comb.buffer[0] = 0.5f;
    const float silence = 0.0f;
    float tap = 0.0f;
    comb.process (&silence, &tap, 1);
    EXPECT_NEAR (tap, 0.5f, 1.0e-6f);
}
