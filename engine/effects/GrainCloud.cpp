#include "engine/effects/GrainCloud.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

#include "engine/voice/CarrierBank.h"
#include "engine/effects/DspBlocks.h"

namespace
{
    constexpr float minimumAmount = 0.001f;       // at or below this no new grain starts
    constexpr double bufferSeconds = 2.0;         // recorded history

    // Time between grain starts: (spacingBase - spacingByAmount * amount) * (0.5..1.5) seconds.
    constexpr float spacingBase = 0.09f;
    constexpr float spacingByAmount = 0.07f;
    constexpr float spacingJitterOffset = 0.5f;

    constexpr float lengthMin = 0.05f;            // seconds
    constexpr float lengthRange = 0.15f;          // seconds added by a draw
    constexpr float reachMin = 0.05f;             // seconds back from the write position
    constexpr float reachByAmount = 1.2f;         // further seconds back at full amount

    constexpr float octaveAmount = 0.6f;          // above this amount some grains go an octave up
    constexpr float octaveChance = 0.3f;
    constexpr float reverseChanceByAmount = 0.15f;
    constexpr float panRange = 0.8f;

    constexpr float wetGain = 0.6f;               // the cloud's sum, times the amount
    constexpr float dryDuck = 0.5f;               // the dry path falls to half at full amount

    constexpr float drawScale = 1.0f / 16777216.0f;   // 2^-24: the top 24 bits of the state as 0..1
}

void GrainCloud::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    bufferLength = std::max (0, (int) (bufferSeconds * newSampleRate));
    bufferLeft.assign ((size_t) bufferLength, 0.0f);
    bufferRight.assign ((size_t) bufferLength, 0.0f);
    writePos = 0;
    countdown = 0.0f;
    for (auto& g : grains)
        g.active = false;
}

void GrainCloud::reset() noexcept
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    for (auto& g : grains)
        g.active = false;
}

float GrainCloud::draw() noexcept
{
    return (float) (xorshiftNext (rngState) >> 8) * drawScale;
}

void GrainCloud::startGrain (float amount) noexcept
{
    const float u = draw();
    countdown = (spacingBase - spacingByAmount * amount) * sampleRate * (u + spacingJitterOffset);

    auto slot = std::find_if (std::begin (grains), std::end (grains), [] (const Grain& g) { return ! g.active; });
    if (slot == std::end (grains))
        return;

    Grain& g = *slot;
    g.active = true;
    g.age = 0.0f;
    g.length = (lengthMin + lengthRange * draw()) * sampleRate;
    g.start = (float) writePos - (reachMin + reachByAmount * amount * draw()) * sampleRate;
    if (amount > octaveAmount && draw() < octaveChance)
        g.rate = 2.0f;
    else
        g.rate = draw() < reverseChanceByAmount * amount ? -1.0f : 1.0f;
    g.pan = (2.0f * draw() - 1.0f) * panRange;
}

void GrainCloud::process (float* left, float* right, int numSamples, float amount) noexcept
{
    if (bufferLength < 1 || bufferLeft.size() != (size_t) bufferLength)
        return;

    const float dry = 1.0f - dryDuck * amount;
    const bool spawning = amount > minimumAmount;

    for (int i = 0; i < numSamples; ++i)
    {
        bufferLeft[(size_t) writePos] = left[i];
        bufferRight[(size_t) writePos] = right[i];

        if (spawning)
        {
            countdown -= 1.0f;
            if (countdown <= 0.0f)
                startGrain (amount);
        }

        float sumL = 0.0f, sumR = 0.0f;
        for (auto& g : grains)
        {
            if (! g.active)
                continue;

            const float env = std::sin (g.age / g.length * juce::MathConstants<float>::pi);
            const int k = wrapReadPosition ((double) g.age * g.rate + g.start, bufferLength).index;
            sumL += env * bufferLeft[(size_t) k] * (1.0f - g.pan);
            sumR += env * bufferRight[(size_t) k] * (1.0f + g.pan);
            g.age += 1.0f;
            if (g.age >= g.length)
                g.active = false;
        }

        left[i] = sumL * amount * wetGain + dry * left[i];
        right[i] = sumR * amount * wetGain + dry * right[i];

        if (++writePos >= bufferLength)
            writePos = 0;
    }
}
