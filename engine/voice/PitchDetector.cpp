#include "engine/voice/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr int shortestLag = 2;          // lags below this are never taken as a period
    constexpr double tinyDifference = 1e-9; // a running sum below this cannot normalise
}

void PitchDetector::prepare (double sampleRate) noexcept
{
    decimatedRate = (float) sampleRate * (1.0f / (float) decimation);
    std::fill (std::begin (ring), std::end (ring), 0.0f);
    writePos = 0;
    decimCount = 0;
    hopCount = 0;
    accumulator = 0.0f;
    frequency = 0.0f;
    level = 0.0f;
    voiced = false;
}

void PitchDetector::feed (float x) noexcept
{
    level = std::max (level * levelDecay, std::abs (x));
    accumulator += x;

    if (++decimCount < decimation)
        return;

    ring[writePos] = accumulator * (1.0f / (float) decimation);
    decimCount = 0;
    accumulator = 0.0f;
    writePos = (writePos + 1) % ringSize;

    if (++hopCount >= hopSize)
    {
        hopCount = 0;
        process();
    }
}

void PitchDetector::process() noexcept
{
    if (level < silenceLevel)
    {
        voiced = false;
        return;
    }

    float buf[analysisSize];
    for (int i = 0; i < analysisSize; ++i)
        buf[i] = ring[(writePos - analysisSize + i + ringSize) % ringSize];

    float normalised[maxLag + 1];
    normalised[0] = 1.0f;
    double runningSum = 0.0;

    for (int lag = 1; lag <= maxLag; ++lag)
    {
        float difference = 0.0f;
        for (int j = 0; j < windowSize; ++j)
        {
            const float delta = buf[j] - buf[j + lag];
            difference += delta * delta;
        }

        runningSum += difference;
        normalised[lag] = runningSum > tinyDifference ? (float) (lag * difference / runningSum) : 1.0f;
    }

    const int firstLag = std::max (shortestLag, (int) (decimatedRate / highestVoicedHz));

    for (int lag = firstLag; lag < maxLag; ++lag)
    {
        if (normalised[lag] < threshold)
        {
            while (lag < maxLag && normalised[lag + 1] < normalised[lag])
                ++lag;

            frequency = decimatedRate / (float) lag;
            voiced = frequency > lowestVoicedHz && frequency < highestVoicedHz;
            return;
        }
    }

    voiced = false;
}
