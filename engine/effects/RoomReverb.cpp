#include "engine/effects/RoomReverb.h"

#include "platform/LaneVectors.h"
#include "platform/WideLanes.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The framework's tunings: line lengths in samples at 44100 Hz, the right side's longer by the spread.
    constexpr int combTunings[RoomReverb::numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr int allPassTunings[RoomReverb::numAllPasses] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    constexpr int tuningRate = 44100;

    constexpr float inputGain = 0.015f;
    constexpr float wetScale = 3.0f;
    constexpr float dryScale = 2.0f;
    constexpr float roomScale = 0.28f;        // comb feedback = room size * 0.28 + 0.7
    constexpr float roomOffset = 0.7f;
    constexpr float dampingScale = 0.4f;
    constexpr float allPassFeedback = 0.5f;
    constexpr double smoothingSeconds = 0.01;
    constexpr float frozenAbove = 0.5f;       // a freeze value at or above this holds the room

    /** A line's length at a rate; at least one sample, where the framework's would have none. */
    int lineSize (int intRate, int tuning) noexcept
    {
        return std::max (1, intRate * tuning / tuningRate);
    }

    using Lanes = EightLanes;
    constexpr int laneWidth = 8;
    static_assert (RoomReverb::numCombs == laneWidth, "a side's combs fill one vector");
    static_assert (RoomReverb::numAllPasses == 4, "a side's all-passes run together");

    /** The next n values of a smoothed value, as its getNextValue would give them one by one. */
    inline __attribute__ ((always_inline)) void nextValues (juce::SmoothedValue<float>& smoothed, float* values, int n) noexcept
    {
        if (! smoothed.isSmoothing())
        {
            std::fill (values, values + n, smoothed.getTargetValue());
            return;
        }
        for (int k = 0; k < n; ++k)
            values[k] = smoothed.getNextValue();
    }

    /** One all-pass step on one sample: what the ring held is read and the new value written. */
    inline __attribute__ ((always_inline)) float allPassStep (float& buffer, float x) noexcept
    {
        const float buffered = buffer;
        float written = x + (buffered * allPassFeedback);
        JUCE_UNDENORMALISE (written);
        buffer = written;
        return buffered - x;
    }

    /** A side's four all-passes in series over a run of samples in which none of their rings
        wraps, in place on x: each sample goes through all four while it is in a register. */
    inline __attribute__ ((always_inline)) void allPassRun (float* __restrict first, float* __restrict second,
                                                           float* __restrict third, float* __restrict fourth,
                                                           float* __restrict x, int n) noexcept
    {
        for (int k = 0; k < n; ++k)
            x[k] = allPassStep (fourth[k], allPassStep (third[k], allPassStep (second[k], allPassStep (first[k], x[k]))));
    }
}

RoomReverb::RoomReverb() noexcept
{
    setParameters (Parameters());
}

void RoomReverb::prepare (double sampleRate)
{
    const int intRate = (int) sampleRate;
    int total = 0;
    auto place = [&total] (Line& line, int size)
    {
        line = { total, size, 0 };
        total += size;
    };

    for (int side = 0; side < 2; ++side)
    {
        const int spread = side * stereoSpread;
        for (int j = 0; j < numCombs; ++j)
            place (combs[side * numCombs + j], lineSize (intRate, combTunings[j] + spread));
        for (int j = 0; j < numAllPasses; ++j)
            place (allPasses[side][j], lineSize (intRate, allPassTunings[j] + spread));
    }

    shortestLine = total;
    for (const auto& line : combs)
        shortestLine = std::min (shortestLine, line.size);
    for (const auto& side : allPasses)
        for (const auto& line : side)
            shortestLine = std::min (shortestLine, line.size);

    storage.assign ((size_t) total, 0.0f);
    reset();

    for (auto* smoothed : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoothed->reset (sampleRate, smoothingSeconds);
}

void RoomReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    std::fill (std::begin (combDamped), std::end (combDamped), 0.0f);
}

void RoomReverb::setParameters (const Parameters& p) noexcept
{
    const bool frozen = p.freezeMode >= frozenAbove;
    const float wet = p.wetLevel * wetScale;
    dryGain.setTargetValue (p.dryLevel * dryScale);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));
    gain = frozen ? 0.0f : inputGain;
    damping.setTargetValue (frozen ? 0.0f : p.damping * dampingScale);
    feedback.setTargetValue (frozen ? 1.0f : p.roomSize * roomScale + roomOffset);
}

void RoomReverb::process (float* left, float* right, int numSamples) noexcept
{
    for (int pos = 0; pos < numSamples && shortestLine > 0;)
    {
        // A piece also ends where a comb wraps, so that each comb is read and written in one run.
        int n = std::min ({ numSamples - pos, maxPiece, shortestLine });
        for (const auto& line : combs)
            n = std::min (n, line.size - line.index);
        processPiece (left + pos, right + pos, n);
        pos += n;
    }
}

// A processor with AVX2 runs a side's eight combs in one instruction, others in two; the arithmetic
// is the framework's in both versions (no fused multiply-add), so the output does not depend on
// the machine.
void RoomReverb::processPiece (float* left, float* right, int n) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        float input[maxPiece], damp[maxPiece], roomFeedback[maxPiece];
        for (int k = 0; k < n; ++k)
            input[k] = (left[k] + right[k]) * gain;
        nextValues (damping, damp, n);
        nextValues (feedback, roomFeedback, n);

        // Eight samples at a time: each comb's eight taps (what it wrote one length ago) are summed
        // in comb order, turned into eight vectors of all eight combs, run through the feedback
        // sample after sample and turned back to be written. The next eight taps are read while the
        // feedback runs, so that the reading overlaps the chain of dependent steps; they were
        // written before the piece, as every line is at least as long as the piece.
        float out[2][maxPiece];
        Lanes damped[2];
        std::memcpy (damped, combDamped, sizeof damped);
        float* run[combLanes];
        for (int q = 0; q < combLanes; ++q)
            run[q] = storage.data() + combs[q].start + combs[q].index;

        Lanes taps[2][laneWidth];
        auto readTaps = [&] (int k0) __attribute__ ((always_inline))
        {
            for (int side = 0; side < 2; ++side)
            {
                Lanes sum {};
                for (int j = 0; j < numCombs; ++j)
                {
                    Lanes tap;   // straight into a register, not through the array
                    std::memcpy (&tap, run[side * numCombs + j] + k0, sizeof tap);
                    sum += tap;
                    taps[side][j] = tap;
                }
                storeEight (out[side] + k0, sum);
                transposeEight (taps[side]);
            }
        };

        const int whole = n - n % laneWidth;
        if (whole > 0)
            readTaps (0);
        for (int k0 = 0; k0 < whole; k0 += laneWidth)
        {
            // Both sides in one pass, so that the two chains of dependent steps overlap.
            Lanes written[2][laneWidth];
            for (int k = 0; k < laneWidth; ++k)
            {
                const float d = damp[k0 + k];
                for (int side = 0; side < 2; ++side)
                {
                    Lanes last = (taps[side][k] * (1.0f - d)) + (damped[side] * d);
                    JUCE_UNDENORMALISE (last);
                    damped[side] = last;
                    Lanes value = input[k0 + k] + (last * roomFeedback[k0 + k]);
                    JUCE_UNDENORMALISE (value);
                    written[side][k] = value;
                }
            }

            if (k0 + laneWidth < whole)
                readTaps (k0 + laneWidth);

            for (int side = 0; side < 2; ++side)
            {
                transposeEight (written[side]);
                for (int j = 0; j < numCombs; ++j)
                    storeEight (run[side * numCombs + j] + k0, written[side][j]);
            }
        }

        // The last few samples comb by comb, with the same arithmetic.
        for (int k = whole; k < n; ++k)
        {
            const float d = damp[k];
            for (int side = 0; side < 2; ++side)
            {
                float sum = 0.0f;
                for (int j = 0; j < numCombs; ++j)
                {
                    float* tap = run[side * numCombs + j] + k;
                    sum += *tap;
                    float last = (*tap * (1.0f - d)) + (damped[side][j] * d);
                    JUCE_UNDENORMALISE (last);
                    damped[side][j] = last;
                    float written = input[k] + (last * roomFeedback[k]);
                    JUCE_UNDENORMALISE (written);
                    *tap = written;
                }
                out[side][k] = sum;
            }
        }
        std::memcpy (combDamped, damped, sizeof damped);

        for (auto& line : combs)
            line.index = advance (line, n);

        // The all-passes in series over the whole piece, in runs that end where one of the side's
        // rings wraps.
        for (int side = 0; side < 2; ++side)
        {
            Line (&lines)[numAllPasses] = allPasses[side];
            float* const x = out[side];
            for (int done = 0; done < n;)
            {
                int count = n - done;
                float* at[numAllPasses];
                for (int j = 0; j < numAllPasses; ++j)
                {
                    count = std::min (count, lines[j].size - lines[j].index);
                    at[j] = storage.data() + lines[j].start + lines[j].index;
                }
                allPassRun (at[0], at[1], at[2], at[3], x + done, count);
                for (auto& line : lines)
                    line.index = advance (line, count);
                done += count;
            }
        }

        float dry[maxPiece], wet1[maxPiece], wet2[maxPiece];
        nextValues (dryGain, dry, n);
        nextValues (wetGain1, wet1, n);
        nextValues (wetGain2, wet2, n);
        for (int k = 0; k < n; ++k)
        {
            left[k] = out[0][k] * wet1[k] + out[1][k] * wet2[k] + left[k] * dry[k];
            right[k] = out[1][k] * wet1[k] + out[0][k] * wet2[k] + right[k] * dry[k];
        }
    });
}
