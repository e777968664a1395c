/*
 * Limits stereo audio with one gain shared by both channels: each sample's louder channel drives
 * an envelope, the gain chases ceiling divided by that envelope, and the gain is applied to the
 * sample written the look-ahead earlier, then soft-clipped above the knee. prepare must run before
 * process; until then the empty lines make process return 0 and leave the audio untouched.
 */
#include "engine/effects/LookaheadLimiter.h"

#include <algorithm>
#include <cmath>

#include "engine/params/ParamTable.h"

int LookaheadLimiter::lookaheadSamplesFor (double rate) noexcept
{
    // At 48000 Hz this gives 72 samples; never less than 1.
    return std::max (1, roundHalfAway (rate * lookaheadSeconds));
}

void LookaheadLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lookahead = lookaheadSamplesFor (sampleRate);
    // One slot more than the look-ahead, so the read slot is always the oldest one and never the
    // one just written.
    delayLeft.assign ((size_t) lookahead + 1, 0.0f);
    delayRight.assign ((size_t) lookahead + 1, 0.0f);
    // At 48000 Hz the attack spans 57.6 samples, so the coefficient is about 0.983.
    attackCoeff = std::exp (-1.0f / (float) (sampleRate * attackSeconds));
    releaseCoeff = std::exp (-1.0f / (float) (sampleRate * releaseSeconds));
    reset();
}

void LookaheadLimiter::reset() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    writePos = 0;
    envelope = 0.0f;
    gain = 1.0f;
}

float LookaheadLimiter::process (float* left, float* right, int numSamples) noexcept
{
    float largestReduction = 0.0f;
    const int length = (int) delayLeft.size();
    if (numSamples <= 0 || length == 0)
        return largestReduction;

    // Rounds off what the gain could not catch: nothing leaves beyond knee + softRange.
    auto clipAboveKnee = [] (float y) noexcept
    {
        const float magnitude = std::abs (y);
        if (magnitude <= knee)
            return y;
        return std::copysign (knee + softRange * std::tanh ((magnitude - knee) / softRange), y);
    };

    // Local copies of the running state stay in registers while the buffers are written.
    float env = envelope;
    float g = gain;
    int pos = writePos;
    float* const lineLeft = delayLeft.data();
    float* const lineRight = delayRight.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        const float peak = std::max (std::abs (l), std::abs (r));

        // Rises at once to any higher peak, otherwise decays toward it.
        env = peak > env ? peak : (1.0f - releaseCoeff) * peak + releaseCoeff * env;
        // An envelope of 1.42 gives a target of 0.5.
        const float target = env > ceiling ? ceiling / env : 1.0f;
        // Falls with the attack coefficient and rises with the release one.
        g = target + (g - target) * (g > target ? attackCoeff : releaseCoeff);

        lineLeft[pos] = l;
        lineRight[pos] = r;
        int readPos = pos - lookahead;
        if (readPos < 0)
            readPos += length;
        if (++pos >= length)
            pos = 0;

        left[i] = clipAboveKnee (lineLeft[readPos] * g);
        right[i] = clipAboveKnee (lineRight[readPos] * g);
        // Only the gain counts here, not the soft clipping.
        largestReduction = std::max (largestReduction, 1.0f - g);
    }

    envelope = env;
    gain = g;
    writePos = pos;
    return largestReduction;
}
