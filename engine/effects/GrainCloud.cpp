#include "engine/effects/GrainCloud.h"

#include <algorithm>
#include <cmath>
#include <new>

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

float GrainCloud::drawSpacing (float amount) noexcept
{
    return (spacingBase - spacingByAmount * amount) * sampleRate * (draw() + spacingJitterOffset);
}

void GrainCloud::startGrain (Grain& g, float amount, int32_t at) noexcept
{
    g.active = true;
    g.age = 0.0f;
    g.length = (lengthMin + lengthRange * draw()) * sampleRate;
    g.start = (float) at - (reachMin + reachByAmount * amount * draw()) * sampleRate;
    if (amount > octaveAmount && draw() < octaveChance)
        g.rate = 2.0f;
    else
        g.rate = draw() < reverseChanceByAmount * amount ? -1.0f : 1.0f;
    g.pan = (2.0f * draw() - 1.0f) * panRange;
}

namespace
{
    /** Samples a grain plays from its age on, counted up to limit: it stops after the sample at
        which its age, one more after every sample, reaches its length. Ages are whole numbers
        of samples, so that is the first whole number of samples at least length - age away. */
    int samplesToPlay (const Grain& g, int limit) noexcept
    {
        return (int) std::clamp (std::ceil ((double) g.length - (double) g.age), 1.0, (double) limit);
    }
}

void GrainCloud::process (float* left, float* right, int numSamples, float amount) noexcept
{
    if (bufferLength < 1 || bufferLeft.size() != (size_t) bufferLength)
        return;

    const int longestPiece = std::min (maxPiece, bufferLength);
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (longestPiece, numSamples - done);
        processPiece (left + done, right + done, n, amount);
        done += n;
    }
}

void GrainCloud::processPiece (float* left, float* right, int n, float amount) noexcept
{
    // The piece is recorded first. What it overwrites is kept: a grain may reach a place of the
    // piece before the piece is written there, and then hears what was there before.
    const int32_t firstWrite = writePos;
    float earlier[2][maxPiece];
    auto record = [&] (int first, int at, int count)   // samples first.. of the piece, from place at on
    {
        float* const lineLeft = bufferLeft.data() + at;
        float* const lineRight = bufferRight.data() + at;
        for (int k = 0; k < count; ++k)
        {
            earlier[0][first + k] = lineLeft[k];
            earlier[1][first + k] = lineRight[k];
            lineLeft[k] = left[first + k];
            lineRight[k] = right[first + k];
        }
    };
    // The piece is never longer than the buffers, so it wraps round them at most once.
    const int beforeWrap = std::min (n, bufferLength - firstWrite);
    record (0, firstWrite, beforeWrap);
    record (beforeWrap, 0, n - beforeWrap);

    // Which grain plays in which slot over which samples: first the grains that play on, then
    // those that start in this piece, each in the first slot free when it starts. A slot is free
    // from the sample after its grain's last.
    // Room for as many runs as a piece could have, left unset (a grain's defaults would be written
    // into every one of them at every piece): most pieces fill only a few.
    alignas (Run) unsigned char runSpace[sizeof (Run) * (maxGrains + maxPiece)];
    Run* const runs = reinterpret_cast<Run*> (runSpace);
    int numRuns = 0;
    int freeFrom[maxGrains];
    for (int s = 0; s < maxGrains; ++s)
    {
        freeFrom[s] = 0;
        if (! grains[s].active)
            continue;
        const int count = samplesToPlay (grains[s], n);
        new (runs + numRuns++) Run { s, 0, count, grains[s] };
        freeFrom[s] = count;
    }

    if (amount > minimumAmount)
    {
        float timer = countdown;   // a local copy, kept in a register
        for (int k = 0; k < n; ++k)
        {
            timer -= 1.0f;
            if (! (timer <= 0.0f))
                continue;

            timer = drawSpacing (amount);
            const auto* slot = std::find_if (std::begin (freeFrom), std::end (freeFrom), [k] (int from) { return from <= k; });
            if (slot == std::end (freeFrom))
                continue;

            const int s = (int) (slot - std::begin (freeFrom));
            Grain g;
            const int at = firstWrite + k < bufferLength ? firstWrite + k : firstWrite + k - bufferLength;
            startGrain (g, amount, at);
            const int count = samplesToPlay (g, n - k);
            new (runs + numRuns++) Run { s, k, count, g };
            freeFrom[s] = k + count;
        }
        countdown = timer;
    }

    // Slot by slot, each run adds its grain into the samples it plays, so that every sample sums
    // its grains in slot order.
    float sums[2][maxPiece];
    std::fill (sums[0], sums[0] + n, 0.0f);
    std::fill (sums[1], sums[1] + n, 0.0f);
    for (int s = 0; s < maxGrains; ++s)
        for (int r = 0; r < numRuns; ++r)
            if (runs[r].slot == s)
                grains[s] = playRun (runs[r], firstWrite, earlier, sums, n);

    const float dry = 1.0f - dryDuck * amount;
    for (int k = 0; k < n; ++k)
    {
        left[k] = sums[0][k] * amount * wetGain + dry * left[k];
        right[k] = sums[1][k] * amount * wetGain + dry * right[k];
    }

    writePos = firstWrite + n < bufferLength ? firstWrite + n : firstWrite + n - bufferLength;
}

Grain GrainCloud::playRun (const Run& run, int32_t firstWrite, const float (&earlier)[2][maxPiece],
                           float (&sums)[2][maxPiece], int n) const noexcept
{
    Grain g = run.grain;
    const float gains[] = { 1.0f - g.pan, 1.0f + g.pan };

    // The window over the run: sin(age / length * pi). Ages are whole numbers of samples, far
    // below 2^24, so counting up one at a time gives exactly the first age plus the count.
    float windows[maxPiece];
    for (int j = 0; j < run.count; ++j)
        windows[j] = (g.age + (float) j) / g.length * juce::MathConstants<float>::pi;
    const float age = g.age + (float) run.count;
    for (int j = 0; j < run.count; ++j)
        windows[j] = std::sin (windows[j]);

    // Ages are whole numbers of samples, so the read position moves by the rate, a whole number
    // of samples, from one sample to the next, and its index does too.
    int index = wrapReadPosition ((double) g.age * g.rate + g.start, bufferLength).index;
    const int step = (int) g.rate;
    const float* const lines[] = { bufferLeft.data(), bufferRight.data() };

    // Most runs read one stretch of the ring that neither wraps nor meets the places this piece
    // wrote: then every sample reads the ring straight along.
    const int last = index + (run.count - 1) * step;
    const int lowest = std::min (index, last), highest = std::max (index, last);
    const int writeEnd = firstWrite + n;
    const bool meetsWrite = (highest >= firstWrite && lowest < writeEnd)
                            || (writeEnd > bufferLength && lowest < writeEnd - bufferLength);
    if (lowest >= 0 && highest < bufferLength && ! meetsWrite)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float* __restrict const from = lines[c] + index;
            float* __restrict const to = sums[c] + run.first;
            const float gain = gains[c];
            if (step == 1)
                for (int j = 0; j < run.count; ++j)
                    to[j] += windows[j] * from[j] * gain;
            else
                for (int j = 0; j < run.count; ++j)
                    to[j] += windows[j] * from[j * step] * gain;
        }
        g.age = age;
        g.active = ! (age >= g.length);
        return g;
    }

    for (int j = 0; j < run.count; ++j)
    {
        const int k = run.first + j;
        // A place the piece writes after this sample still holds what was there before.
        int written = index - firstWrite;
        if (written < 0)
            written += bufferLength;
        const bool before = written < n && written > k;
        for (int c = 0; c < 2; ++c)
        {
            const float value = before ? earlier[c][written] : lines[c][index];
            sums[c][k] += windows[j] * value * gains[c];
        }
        index += step;
        while (index >= bufferLength)
            index -= bufferLength;
        while (index < 0)
            index += bufferLength;
    }

    g.age = age;
    g.active = ! (age >= g.length);
    return g;
}
