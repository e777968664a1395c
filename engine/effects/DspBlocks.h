#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Small DSP building blocks shared by the voice and the effects.

/** Smooth saturation: slope 1 at 0, exactly +-1 at +-3 and flat beyond. */
inline float softClip (float x) noexcept
{
    constexpr float limit = 3.0f;   // input level at which the curve reaches full scale
    x = std::clamp (x, -limit, limit);
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

/** Where a fractional read position falls in a ring of samples. */
struct RingTap
{
    int index;        // the sample at or before the position
    int next;         // the one after it, wrapping to 0
    float fraction;   // 0..1 between the two
};

/** Wraps a read position into a ring of length samples. Positions are kept in double and wrapped
    on both sides: in single precision a position a hair below 0 plus the length rounds to the
    length itself (-0.003 + 96000 gives 96000), one sample past the end. */
inline RingTap wrapReadPosition (double position, int length) noexcept
{
    while (position < 0.0)
        position += length;
    while (position >= length)
        position -= length;
    const int index = (int) position;
    return { index, index + 1 < length ? index + 1 : 0, (float) (position - index) };
}

/** Linear interpolation between two neighbouring samples of a ring. */
inline float readRing (const float* ring, const RingTap& tap) noexcept
{
    return ring[tap.index] + (ring[tap.next] - ring[tap.index]) * tap.fraction;
}

/** One-pole smoother: state is the low-passed value, input minus state the high-passed one. T is
    float, or a vector of channels side by side, each with its own state and coefficient. */
template <typename T>
struct OnePoleOf
{
    T state {};
    T coeff {};

    /** Low-passed value after one step. */
    T lowPass (T x) noexcept
    {
        state = x + (state - x) * coeff;
        return state;
    }

    /** High-passed value after one step. */
    T highPass (T x) noexcept { return x - lowPass (x); }
};

struct OnePole : OnePoleOf<float>
{
    /** Coefficient for a corner frequency, in single precision as the rest of the audio path. */
    static float coefficientFor (float cornerHz, double sampleRate) noexcept
    {
        return std::exp (-juce::MathConstants<float>::twoPi * cornerHz / (float) sampleRate);
    }

    void setCorner (float cornerHz, double sampleRate) noexcept { coeff = coefficientFor (cornerHz, sampleRate); }
};

/** Damped, saturating feedback comb on a fixed power-of-two ring. */
struct CombLine
{
    static constexpr int length = 8192;               // ring size in samples
    static constexpr int mask = length - 1;
    static constexpr float minDelay = 2.0f;           // samples; keeps the read behind the write
    static constexpr float maxDelay = 8188.0f;        // samples; leaves room for the interpolation tap
    static constexpr float dampAmount = 0.45f;        // one-pole smoothing of the recirculated tap
    static constexpr int maxPiece = 256;              // samples read before they are fed back

    std::vector<float> buffer;
    int32_t writePos = 0;
    float delaySamples = 100.0f;
    float feedback = 0.5f;
    float dampState = 0.0f;

    /** Sizes and clears the ring (not on the audio thread). */
    void prepare()
    {
        buffer.assign ((size_t) length, 0.0f);
        writePos = 0;
        dampState = 0.0f;
    }

    void setDelay (float samples) noexcept { delaySamples = std::clamp (samples, minDelay, maxDelay); }

    /** Writes n input samples and gives the n taps, each read delaySamples behind the sample
        written with it (0 when the ring is not sized). */
    void process (const float* input, float* taps, int n) noexcept
    {
        CombLine* const lines[] = { this };
        processTogether (lines, { input }, { taps }, n);
    }

    /** As process on each line, with the lines' feedback chains run side by side so that they
        overlap. */
    template <size_t numLines>
    __attribute__ ((always_inline)) static void processTogether (CombLine* const (&lines)[numLines], const float* const (&inputs)[numLines],
                                 float* const (&taps)[numLines], int n) noexcept
    {
        int piece = maxPiece;
        for (auto* line : lines)
        {
            if (line->buffer.size() != (size_t) length)
            {
                for (size_t c = 0; c < numLines; ++c)
                {
                    if (lines[c]->buffer.size() == (size_t) length)
                        lines[c]->process (inputs[c], taps[c], n);
                    else
                        std::fill (taps[c], taps[c] + std::max (n, 0), 0.0f);
                }
                return;
            }
            // A piece shorter than the delay reads only what was written before it, so its taps are
            // read first and its feedback is worked out and written after, stage by stage.
            piece = std::min (piece, std::clamp ((int) line->delaySamples - 1, 1, maxPiece));
        }

        int at[numLines];
        float damped[numLines];
        for (size_t c = 0; c < numLines; ++c)
        {
            at[c] = lines[c]->writePos;
            damped[c] = lines[c]->dampState;
        }

        for (int done = 0; done < n;)
        {
            const int count = std::min (piece, n - done);

            // The delay is the same for the whole piece, so every tap lies the same fraction past
            // its sample and the samples follow one another round the ring.
            for (size_t c = 0; c < numLines; ++c)
            {
                const float* const ring = lines[c]->buffer.data();
                float* const tap = taps[c] + done;
                const RingTap first = wrapReadPosition (at[c] - (double) lines[c]->delaySamples, length);
                if (first.index + count < length)
                {
                    // No wrap within the piece: the taps take whole vectors.
                    const float* const from = ring + first.index;
                    for (int k = 0; k < count; ++k)
                        tap[k] = from[k] + (from[k + 1] - from[k]) * first.fraction;
                }
                else
                {
                    for (int k = 0; k < count; ++k)
                    {
                        const int index = (first.index + k) & mask;
                        tap[k] = readRing (ring, { index, (index + 1) & mask, first.fraction });
                    }
                }
            }

            float fed[numLines][maxPiece];
            for (int k = 0; k < count; ++k)
                for (size_t c = 0; c < numLines; ++c)
                {
                    damped[c] += (taps[c][done + k] - damped[c]) * dampAmount;
                    fed[c][k] = damped[c] * lines[c]->feedback + inputs[c][done + k];
                }

            // Saturated and written straight along the ring, in two runs where the piece meets its end.
            for (size_t c = 0; c < numLines; ++c)
            {
                float* const ring = lines[c]->buffer.data();
                const int straight = std::min (count, length - at[c]);
                float* const to = ring + at[c];
                for (int k = 0; k < straight; ++k)
                    to[k] = softClip (fed[c][k]);
                for (int k = straight; k < count; ++k)
                    ring[k - straight] = softClip (fed[c][k]);
                at[c] = (at[c] + count) & mask;
            }
            done += count;
        }

        for (size_t c = 0; c < numLines; ++c)
        {
            lines[c]->writePos = at[c];
            lines[c]->dampState = damped[c];
        }
    }
};
