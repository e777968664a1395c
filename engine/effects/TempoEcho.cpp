#include "engine/effects/TempoEcho.h"

#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float restingHighPassHz = 180.0f;    // feedback corners until the first block sets them
    constexpr float restingLowPassHz = 3000.0f;

    // Feedback band by tone: low-pass 800 + 7000 * tone^2 Hz, high-pass 120 + 400 * tone Hz.
    constexpr float lowPassBaseHz = 800.0f;
    constexpr float lowPassByToneHz = 7000.0f;
    constexpr float highPassBaseHz = 120.0f;
    constexpr float highPassByToneHz = 400.0f;

    constexpr float maxFeedback = 0.95f;
    constexpr float saturationHeadroom = 1.1f;     // repeats are soft-clipped at 1.1 times their level

    constexpr float wowHz = 0.55f;                 // wow oscillator rate
    constexpr float wowFastRatio = 2.7f;           // second, faster wow component
    constexpr float wowFastSeconds = 0.0015f;      // depth of the fast component per unit wowDepth
    constexpr float wowSlowSeconds = 0.004f;       // depth of the slow component per unit wowDepth

    constexpr double readMargin = 2.0;             // samples: the interpolation's second tap and rounding

    /** The wow's phase step per sample. */
    float wowStepAt (double sampleRate) noexcept
    {
        return (float) (juce::MathConstants<double>::twoPi * wowHz / sampleRate);
    }

    /** Moves the wow's phase one sample on and gives the sines of its two components there. */
    inline void advanceWow (float& phase, float step, float& fast, float& slow) noexcept
    {
        phase += step;
        if (phase > juce::MathConstants<float>::twoPi)
            phase -= juce::MathConstants<float>::twoPi;
        fast = std::sin (wowFastRatio * phase);
        slow = std::sin (phase);
    }
}

void TempoEcho::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const size_t length = (size_t) std::max (0.0, maxSeconds * sampleRate) + (size_t) guardSamples;
    bufferLeft.assign (length, 0.0f);
    bufferRight.assign (length, 0.0f);
    writePos = 0;
    for (int c = 0; c < 2; ++c)
    {
        highPass[c].state = 0.0f;
        highPass[c].setCorner (restingHighPassHz, sampleRate);
        lowPass[c].state = 0.0f;
        lowPass[c].setCorner (restingLowPassHz, sampleRate);
    }
    wowPhase = 0.0f;
    const float wowStep = wowStepAt (sampleRate);
    for (int k = 0; k < piece; ++k)
        advanceWow (wowPhase, wowStep, wowFast[k], wowSlow[k]);
    wowNext = 0;
    delayTime.reset ((int) std::floor (glideSeconds * sampleRate));
}

// The mixes and saturation of a piece take eight samples per instruction where the processor has
// AVX2; the arithmetic is the same in both versions.
void TempoEcho::process (const float* monoIn, float* left, float* right, int numSamples,
                         float delaySeconds, float feedback, float tone, float wowDepth, float mix) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        const int length = (int) bufferLeft.size();
        if (length <= guardSamples || numSamples <= 0)
            return;

        const float lowPassCoeff = OnePole::coefficientFor (lowPassBaseHz + lowPassByToneHz * tone * tone, sampleRate);
        const float highPassCoeff = OnePole::coefficientFor (highPassBaseHz + highPassByToneHz * tone, sampleRate);
        for (int c = 0; c < 2; ++c)
        {
            lowPass[c].coeff = lowPassCoeff;
            highPass[c].coeff = highPassCoeff;
        }

        // Written so that a NaN lands on a limit: the echo time decides where the lines are read.
        delayTime.setTargetValue (std::max (minDelaySeconds, std::min (maxDelaySeconds, delaySeconds)));

        const float fb = std::clamp (feedback, 0.0f, maxFeedback);
        const float wowStep = wowStepAt (sampleRate);
        const float fastDepth = wowDepth * wowFastSeconds;
        const float slowDepth = wowDepth * wowSlowSeconds;

        // Local copies of the running state stay in registers while the buffers are written.
        OnePole high[] = { highPass[0], highPass[1] }, low[] = { lowPass[0], lowPass[1] };
        auto delay = delayTime;
        float wow = wowPhase;
        int wowAt = wowNext;
        int32_t at = writePos;
        float* const lineLeft = bufferLeft.data();
        float* const lineRight = bufferRight.data();

        // The wow moves the read position by at most this far, in seconds.
        const double wowReach = (double) std::abs (fastDepth) + std::abs (slowDepth);

        for (int done = 0; done < numSamples;)
        {
            // A piece is shorter than the shortest distance its taps can read behind the write
            // position, so every tap of it reads what was written before it: the taps come first,
            // then the feedback of the whole piece, stage by stage. While the echo time glides, the
            // pieces are single samples.
            const double reach = ((double) delay.getTargetValue() - wowReach) * sampleRate - readMargin;
            const int count = delay.isSmoothing() ? 1 : (int) std::clamp (reach, 1.0, (double) std::min (piece, numSamples - done));

            // A piece of more than one sample holds the echo time still, so one value serves it.
            const float d = delay.getNextValue();

            // The read positions, in double as wrapReadPosition takes them, a run of the wow's ring
            // at a time.
            double positions[piece];
            for (int from = 0; from < count;)
            {
                const int first = (wowAt + from) & (wowRing - 1);
                const int to = std::min (count, from + wowRing - first);
                for (int k = from; k < to; ++k)
                {
                    const int slot = first + (k - from);
                    const float wowSeconds = wowFast[slot] * fastDepth + wowSlow[slot] * slowDepth;
                    const int writeAt = at + k < length ? at + k : at + k - length;
                    positions[k] = writeAt - (double) (d + wowSeconds) * sampleRate;
                }
                from = to;
            }

            // The positions lie at most one line behind the write position; where one wrap brings
            // them all into the line, the wrap and the taps are worked out lane by lane, exactly as
            // wrapReadPosition does them. Otherwise it wraps each.
            int indices[piece], nexts[piece];
            float fractions[piece];
            int outside = 0;
            for (int k = 0; k < count; ++k)
            {
                const double position = positions[k] < 0.0 ? positions[k] + length : positions[k];
                outside |= (position < 0.0) | (position >= length);
                const int index = (int) position;
                indices[k] = index;
                nexts[k] = index + 1 < length ? index + 1 : 0;
                fractions[k] = (float) (position - index);
            }
            if (outside != 0)
            {
                for (int k = 0; k < count; ++k)
                {
                    const RingTap tap = wrapReadPosition (positions[k], length);
                    indices[k] = tap.index;
                    nexts[k] = tap.next;
                    fractions[k] = tap.fraction;
                }
            }

            // The wow moves the taps by far less than a sample per sample, so over most pieces they
            // move on exactly one sample per sample: such a piece is read straight along the lines.
            int alongLine = 0;
            for (int k = 0; k < count; ++k)
                alongLine += indices[k] == indices[0] + k;
            float tapsLeft[piece], tapsRight[piece];
            if (alongLine == count && indices[0] + count < length)
            {
                const float* const fromLeft = lineLeft + indices[0];
                const float* const fromRight = lineRight + indices[0];
                for (int k = 0; k < count; ++k)
                {
                    tapsLeft[k] = fromLeft[k] + (fromLeft[k + 1] - fromLeft[k]) * fractions[k];
                    tapsRight[k] = fromRight[k] + (fromRight[k + 1] - fromRight[k]) * fractions[k];
                }
            }
            else
            {
                for (int k = 0; k < count; ++k)
                {
                    const RingTap tap { indices[k], nexts[k], fractions[k] };
                    tapsLeft[k] = readRing (lineLeft, tap);
                    tapsRight[k] = readRing (lineRight, tap);
                }
            }

            float* const outLeft = left + done;
            float* const outRight = right + done;
            for (int k = 0; k < count; ++k)
            {
                outLeft[k] += tapsLeft[k] * mix;
                outRight[k] += tapsRight[k] * mix;
            }

            // Each line's tap feeds the other line: the right tap through filters 0, the left through
            // 1. The filters wait on their own states from sample to sample; the wow's sines for the
            // samples a piece ahead fill that time.
            float fedLeft[piece], fedRight[piece];
            for (int k = 0; k < count; ++k)
            {
                fedLeft[k] = low[0].lowPass (high[0].highPass (tapsRight[k]));
                fedRight[k] = low[1].lowPass (high[1].highPass (tapsLeft[k]));
                const int slot = (wowAt + piece + k) & (wowRing - 1);
                advanceWow (wow, wowStep, wowFast[slot], wowSlow[slot]);
            }
            wowAt = (wowAt + count) & (wowRing - 1);

            // Saturated and written straight along each run of the lines between their wraps.
            for (int from = 0; from < count;)
            {
                const int first = at + from < length ? at + from : at + from - length;
                const int to = std::min (count, from + length - first);
                for (int k = from; k < to; ++k)
                {
                    lineLeft[first + (k - from)] = softClip (fedLeft[k] * fb * saturationHeadroom) / saturationHeadroom + monoIn[done + k];
                    lineRight[first + (k - from)] = softClip (fedRight[k] * fb * saturationHeadroom) / saturationHeadroom;
                }
                from = to;
            }
            at = at + count < length ? at + count : at + count - length;
            done += count;
        }

        for (int c = 0; c < 2; ++c)
        {
            highPass[c] = high[c];
            lowPass[c] = low[c];
        }
        delayTime = delay;
        wowPhase = wow;
        wowNext = wowAt;
        writePos = at;
    });
}
