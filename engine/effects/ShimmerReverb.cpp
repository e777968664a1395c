#include "engine/effects/ShimmerReverb.h"

#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int minimumBlock = 16;            // work buffers hold at least this many samples
    constexpr int blockHeadroom = 16;           // and this many more than the largest block

    constexpr int shifterPiece = 256;           // samples the shifter writes before it reads them
    constexpr int minimumRun = 16;              // samples of a tap worth reading as one straight run
    constexpr double grainSeconds = 0.05;       // shifter window, at most maxGrainSamples
    constexpr float maxGrainSamples = 2048.0f;
    constexpr float grainReadOffset = 2.0f;     // samples the taps stay behind the write position
    constexpr float tapOffsets[] = { 0.0f, 0.5f };   // the two taps' places in the window, half apart

    /** The first tap's sine-squared window at a phase of the grain. */
    float firstWindowAt (float phase) noexcept
    {
        const float s = std::sin (juce::MathConstants<float>::pi * phase);
        return s * s;
    }

    constexpr float shimmerLowPassHz = 5500.0f;
    constexpr float shimmerHighPassHz = 250.0f;

    constexpr float roomSizeBase = 0.45f;       // room size = base + range * `rumsize`
    constexpr float roomSizeRange = 0.53f;
    constexpr float roomDamping = 0.35f;

    constexpr float inputLevel = 0.5f;          // the chain's signal into the room
    constexpr float shimmerLevel = 0.55f;       // the octave signal into the room at full shimmer
    constexpr float outputLevel = 0.8f;         // the room's output at full level
}

void OctaveShifter::prepare (double sampleRate)
{
    for (auto& line : lines)
        line.assign ((size_t) length, 0.0f);
    grainLength = std::min ((float) (grainSeconds * sampleRate), maxGrainSamples);

    // With a step of a power of two the phase is a whole number of steps after every addition
    // and every wrap, so each window it will ask for can be worked out here, exactly as then.
    int exponent = 0;
    windowTable.clear();
    if (std::frexp (grainLength, &exponent) == 0.5f)
    {
        const float step = 1.0f / grainLength;
        windowTable.resize ((size_t) grainLength);
        for (size_t k = 0; k < windowTable.size(); ++k)
            windowTable[k] = firstWindowAt ((float) k * step);
    }
    clear();
}

void OctaveShifter::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writePos = 0;
    phase = 0.0f;
}

// The tap positions of a piece take four or eight lanes per instruction where the processor has
// AVX2; the arithmetic is the same in both versions.
void OctaveShifter::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        if (lines[0].size() != (size_t) length || lines[1].size() != (size_t) length)
            return;

        const float* const in[2] = { inLeft, inRight };
        float* const out[2] = { outLeft, outRight };
        const float step = 1.0f / grainLength;

        for (int done = 0; done < n; done += shifterPiece)
        {
            const int count = std::min (shifterPiece, n - done);

            // The taps stay more than two samples behind the write position and less than a line
            // length minus a piece ahead of it, so a piece may be written before it is read.
            // Written straight along each run of the lines between their wraps.
            const int beforeWrap = std::min (count, length - writePos);
            for (int side = 0; side < 2; ++side)
            {
                float* const line = lines[side].data();
                std::copy (in[side] + done, in[side] + done + beforeWrap, line + writePos);
                std::copy (in[side] + done + beforeWrap, in[side] + done + count, line);
            }

            // The second tap sits half a window later, where sin^2 is the first one's cos^2: the two
            // windows add up to 1, and one sine serves both.
            float phases[shifterPiece], firstWindow[shifterPiece];
            int counted[shifterPiece];   // the phase in whole steps, on the grid
            if (windowTable.empty())
            {
                for (int k = 0; k < count; ++k)
                {
                    phase += step;
                    if (phase >= 1.0f)
                        phase -= 1.0f;
                    phases[k] = phase;
                    firstWindow[k] = firstWindowAt (phase);
                }
            }
            else
            {
                // On the grid the phase is a whole number of steps: they are counted instead of added.
                // Between its wraps the count runs straight along the table.
                const int steps = (int) windowTable.size();
                int index = (int) (phase * grainLength);
                for (int from = 0; from < count;)
                {
                    const int first = index + 1 < steps ? index + 1 : 0;
                    const int to = std::min (count, from + steps - first);
                    for (int k = from; k < to; ++k)
                    {
                        counted[k] = first + (k - from);
                        phases[k] = (float) counted[k] * step;
                        firstWindow[k] = windowTable[(size_t) counted[k]];
                    }
                    index = first + (to - 1 - from);
                    from = to;
                }
                phase = phases[count - 1];
            }

            // Where each tap reads: the read position is kept in double; it lies less than a line
            // behind the write position, so one wrap brings it into the line.
            int indices[2][shifterPiece];
            float fractions[2][shifterPiece];
            if (windowTable.empty())
            {
                for (int t = 0; t < 2; ++t)
                    for (int k = 0; k < count; ++k)
                    {
                        float h = phases[k] + tapOffsets[t];
                        if (h >= 1.0f)
                            h -= 1.0f;
                        const double distance = (double) ((1.0f - h) * grainLength) + grainReadOffset;
                        double position = ((writePos + k) & (length - 1)) - distance;
                        if (position < 0.0)
                            position += length;
                        indices[t][k] = (int) position;
                        fractions[t][k] = (float) (position - indices[t][k]);
                    }
            }
            else
            {
                // On the grid every term of a position is a whole number of samples, exact in float
                // and in double: the phase is a count of steps of 1 / grainLength, a power of two,
                // so h, 1 - h and (1 - h) * grainLength are exact. Whole numbers give the same
                // positions, with nothing between two samples.
                const int steps = (int) windowTable.size();
                for (int t = 0; t < 2; ++t)
                {
                    const int offset = (int) (tapOffsets[t] * grainLength);
                    for (int k = 0; k < count; ++k)
                    {
                        const int h = counted[k] + offset < steps ? counted[k] + offset : counted[k] + offset - steps;
                        const int position = ((writePos + k) & (length - 1)) - (steps - h) - (int) grainReadOffset;
                        indices[t][k] = position < 0 ? position + length : position;
                        fractions[t][k] = 0.0f;
                    }
                }
            }

            // A tap that moves on by exactly two samples per sample, as it does between its grain's
            // restarts and the line's wrap where the phase lies on the table's grid, reads a run
            // straight along the line. Runs too short to pay leave the rest of the piece to reads
            // sample by sample.
            struct Run
            {
                int from, to;
                bool straight;
            };
            Run runs[2][shifterPiece / minimumRun + 1];
            int numRuns[2] = { 0, 0 };
            for (int t = 0; t < 2; ++t)
                for (int from = 0; from < count;)
                {
                    const int start = indices[t][from];
                    const int limit = std::min (count, from + (length - start) / 2);   // the last run's next sample stays in the line
                    // The first sample off the run, found without leaving the loop early so that it
                    // takes lanes.
                    const int* const tapIndices = indices[t];
                    int to = limit;
                    for (int k = from; k < limit; ++k)
                    {
                        const int off = tapIndices[k] != start + 2 * (k - from) ? k : limit;
                        to = off < to ? off : to;
                    }
                    const bool straight = to - from >= minimumRun;
                    if (! straight)
                        to = count;
                    runs[t][numRuns[t]++] = { from, to, straight };
                    from = to;
                }

            // Both taps of a side are read into local arrays first, so that their reads take lanes.
            for (int side = 0; side < 2; ++side)
            {
                const float* line = lines[side].data();
                float taps[2][shifterPiece];
                for (int t = 0; t < 2; ++t)
                    for (int r = 0; r < numRuns[t]; ++r)
                    {
                        const Run run = runs[t][r];
                        if (run.straight)
                        {
                            const float* const from = line + indices[t][run.from];
                            for (int k = run.from; k < run.to; ++k)
                            {
                                const int j = 2 * (k - run.from);
                                taps[t][k] = from[j] + (from[j + 1] - from[j]) * fractions[t][k];
                            }
                        }
                        else
                        {
                            for (int k = run.from; k < run.to; ++k)
                            {
                                const int i = indices[t][k];
                                taps[t][k] = readRing (line, { i, (i + 1) & (length - 1), fractions[t][k] });
                            }
                        }
                    }
                for (int k = 0; k < count; ++k)
                {
                    float sum = 0.0f;
                    sum += taps[0][k] * firstWindow[k];
                    sum += taps[1][k] * (1.0f - firstWindow[k]);
                    out[side][done + k] = sum;
                }
            }

            writePos = (writePos + count) & (length - 1);
        }
    });
}

void ShimmerReverb::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    room.prepare (sampleRate);

    const size_t workLength = (size_t) (std::max (maxBlockSize, minimumBlock) + blockHeadroom);
    for (auto* buffer : { &wetLeft, &wetRight, &shimmerLeft, &shimmerRight })
        buffer->assign (workLength, 0.0f);

    shifter.prepare (sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].setCorner (shimmerLowPassHz, sampleRate);
        lowPass[c].state = 0.0f;
        highPass[c].setCorner (shimmerHighPassHz, sampleRate);
        highPass[c].state = 0.0f;
    }
}

void ShimmerReverb::reset() noexcept
{
    room.reset();
    std::fill (shimmerLeft.begin(), shimmerLeft.end(), 0.0f);
    std::fill (shimmerRight.begin(), shimmerRight.end(), 0.0f);
    shifter.clear();
}

// The room's input and output mixes and the saturation take eight samples per instruction where
// the processor has AVX2; the arithmetic is the same in both versions.
void ShimmerReverb::process (float* left, float* right, int numSamples, float level, float size, float shimmer) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        RoomReverb::Parameters parameters;
        parameters.roomSize = roomSizeBase + roomSizeRange * size;
        parameters.damping = roomDamping;
        parameters.wetLevel = 1.0f;
        parameters.dryLevel = 0.0f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        room.setParameters (parameters);

        if (wetLeft.empty())
            return;

        const int n = std::clamp (numSamples, 0, (int) wetLeft.size());

        const float s = std::clamp (shimmer, 0.0f, 1.0f) * shimmerLevel;
        for (int j = 0; j < n; ++j)
        {
            wetLeft[(size_t) j] = left[j] * inputLevel + shimmerLeft[(size_t) j] * s;
            wetRight[(size_t) j] = right[j] * inputLevel + shimmerRight[(size_t) j] * s;
        }

        room.process (wetLeft.data(), wetRight.data(), n);

        // The octave signal goes straight into the shimmer buffers, which the filters then turn
        // into what re-enters the room; both sides' filters run in one pass.
        shifter.process (wetLeft.data(), wetRight.data(), shimmerLeft.data(), shimmerRight.data(), n);
        OnePole high[] = { highPass[0], highPass[1] }, low[] = { lowPass[0], lowPass[1] };
        float* const octave[] = { shimmerLeft.data(), shimmerRight.data() };
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 2; ++c)
                octave[c][j] = low[c].lowPass (high[c].highPass (octave[c][j]));
        for (int c = 0; c < 2; ++c)
        {
            highPass[c] = high[c];
            lowPass[c] = low[c];
            // Saturated in a pass of its own, which runs many samples per instruction.
            for (int j = 0; j < n; ++j)
                octave[c][j] = softClip (octave[c][j]);
        }

        for (int j = 0; j < n; ++j)
        {
            left[j] += level * wetLeft[(size_t) j] * outputLevel;
            right[j] += level * wetRight[(size_t) j] * outputLevel;
        }

        std::fill (shimmerLeft.begin() + n, shimmerLeft.end(), 0.0f);
        std::fill (shimmerRight.begin() + n, shimmerRight.end(), 0.0f);
    });
}
