#include "engine/effects/LookaheadLimiter.h"

#include <algorithm>
#include <cmath>

#include "engine/params/ParamTable.h"

int LookaheadLimiter::lookaheadSamplesFor (double rate) noexcept
{
    return std::max (1, roundHalfAway (rate * lookaheadSeconds));
}

void LookaheadLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lookahead = lookaheadSamplesFor (sampleRate);
    delayLeft.assign ((size_t) lookahead + 1, 0.0f);
    delayRight.assign ((size_t) lookahead + 1, 0.0f);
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

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        const float peak = std::max (std::abs (l), std::abs (r));

        envelope = peak > envelope ? peak : (1.0f - releaseCoeff) * peak + releaseCoeff * envelope;
        const float target = envelope > ceiling ? ceiling / envelope : 1.0f;
        gain = target + (gain - target) * (gain > target ? attackCoeff : releaseCoeff);

        delayLeft[(size_t) writePos] = l;
        delayRight[(size_t) writePos] = r;
        int readPos = writePos - lookahead;
        if (readPos < 0)
            readPos += length;
        if (++writePos >= length)
            writePos = 0;

        left[i] = clipAboveKnee (delayLeft[(size_t) readPos] * gain);
        right[i] = clipAboveKnee (delayRight[(size_t) readPos] * gain);
        largestReduction = std::max (largestReduction, 1.0f - gain);
    }

    return largestReduction;
}
