#include "engine/voice/PitchDetector.h"

#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
    constexpr int shortestLag = 2;          // lags below this are never taken as a period
    constexpr double tinyDifference = 1e-9; // a running sum below this cannot normalise

    // The lags are summed side by side, 48 at a time in six vectors of eight, so that the adds
    // of one lag never wait for each other; each lag still adds its squares in window order.
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int laneWidth = 8;
    constexpr int vectorsPerPass = 6;
    constexpr int lagsPerPass = laneWidth * vectorsPerPass;
    constexpr int passes = (PitchDetector::maxLag + lagsPerPass - 1) / lagsPerPass;
    // The last pass runs past the longest lag and reads this far into the copy; those lags are dropped.
    constexpr int paddedSize = PitchDetector::windowSize + passes * lagsPerPass + 1;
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

// With AVX2 a vector of eight lags is one instruction, otherwise two; the sums are the same.
void PitchDetector::process() noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        if (level < silenceLevel)
        {
            voiced = false;
            return;
        }

        // The newest values, oldest first: up to the ring's end, then on from its start.
        float buf[paddedSize];
        const int oldest = (writePos - analysisSize + ringSize) % ringSize;
        const int beforeWrap = std::min (analysisSize, ringSize - oldest);
        std::copy (ring + oldest, ring + oldest + beforeWrap, buf);
        std::copy (ring, ring + analysisSize - beforeWrap, buf + beforeWrap);
        std::fill (buf + analysisSize, buf + paddedSize, 0.0f);

        // differences[lag - 1]: the squared differences of the window against itself lag values
        // later. The sums stay in registers for a whole pass and are stored once at its end.
        alignas (sizeof (Lanes)) float differences[passes * lagsPerPass];
        for (int pass = 0; pass < passes; ++pass)
        {
            const int passLag = 1 + pass * lagsPerPass;
            Lanes sums[vectorsPerPass] {};
            for (int j = 0; j < windowSize; ++j)
            {
                const Lanes here = Lanes {} + buf[j];
                for (int v = 0; v < vectorsPerPass; ++v)
                {
                    Lanes later;
                    std::memcpy (&later, buf + j + passLag + v * laneWidth, sizeof later);
                    const Lanes delta = here - later;
                    sums[v] += delta * delta;
                }
            }
            auto* const passSums = reinterpret_cast<Lanes*> (differences + pass * lagsPerPass);
            for (int v = 0; v < vectorsPerPass; ++v)
                passSums[v] = sums[v];
        }

        float normalised[maxLag + 1];
        normalised[0] = 1.0f;
        double runningSum = 0.0;

        for (int lag = 1; lag <= maxLag; ++lag)
        {
            const float difference = differences[lag - 1];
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
    });
}
