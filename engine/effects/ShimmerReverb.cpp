#include "engine/effects/ShimmerReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int minimumBlock = 16;            // work buffers hold at least this many samples
    constexpr int blockHeadroom = 16;           // and this many more than the largest block

    constexpr double grainSeconds = 0.05;       // shifter window, at most maxGrainSamples
    constexpr float maxGrainSamples = 2048.0f;
    constexpr float grainReadOffset = 2.0f;     // samples the taps stay behind the write position
    constexpr float tapOffsets[] = { 0.0f, 0.5f };   // the two taps' places in the window, half apart

    constexpr float shimmerLowPassHz = 5500.0f;
    constexpr float shimmerHighPassHz = 250.0f;

    constexpr float roomSizeBase = 0.45f;       // room size = base + range * `rumsize`
    constexpr float roomSizeRange = 0.53f;
    constexpr float roomDamping = 0.35f;

    constexpr float inputLevel = 0.5f;          // the chain's signal into the room
    constexpr float shimmerLevel = 0.55f;       // the octave signal into the room at full shimmer
    constexpr float outputLevel = 0.8f;         // the room's output at full level
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
    phase = 0.0f;
}

float DelayLine::process (float x) noexcept
{
    buffer[(size_t) writePos] = x;
    phase += 1.0f / grainLength;
    if (phase >= 1.0f)
        phase -= 1.0f;

    // The second tap sits half a window later, where sin^2 is the first one's cos^2: the two
    // windows add up to 1, and one sine serves both.
    const float s = std::sin (juce::MathConstants<float>::pi * phase);
    const float firstWindow = s * s;
    const float windows[] = { firstWindow, 1.0f - firstWindow };

    float sum = 0.0f;
    for (int t = 0; t < 2; ++t)
    {
        float h = phase + tapOffsets[t];
        if (h >= 1.0f)
            h -= 1.0f;

        const double distance = (double) ((1.0f - h) * grainLength) + grainReadOffset;
        sum += readRing (buffer.data(), wrapReadPosition (writePos - distance, length)) * windows[t];
    }

    writePos = (writePos + 1) & (length - 1);
    return sum;
}

void ShimmerReverb::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    room.prepare (sampleRate);

    const size_t workLength = (size_t) (std::max (maxBlockSize, minimumBlock) + blockHeadroom);
    for (auto* buffer : { &wetLeft, &wetRight, &shimmerLeft, &shimmerRight })
        buffer->assign (workLength, 0.0f);

    for (auto& shifter : shifters)
    {
        shifter.buffer.assign ((size_t) DelayLine::length, 0.0f);
        shifter.grainLength = std::min ((float) (grainSeconds * sampleRate), maxGrainSamples);
        shifter.clear();
    }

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
    for (auto& shifter : shifters)
        shifter.clear();
}

void ShimmerReverb::process (float* left, float* right, int numSamples, float level, float size, float shimmer) noexcept
{
    RoomReverb::Parameters parameters;
    parameters.roomSize = roomSizeBase + roomSizeRange * size;
    parameters.damping = roomDamping;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    room.setParameters (parameters);

    if (wetLeft.empty() || shifters[0].buffer.size() != (size_t) DelayLine::length
        || shifters[1].buffer.size() != (size_t) DelayLine::length)
        return;

    const int n = std::clamp (numSamples, 0, (int) wetLeft.size());

    const float s = std::clamp (shimmer, 0.0f, 1.0f) * shimmerLevel;
    for (int j = 0; j < n; ++j)
    {
        wetLeft[(size_t) j] = left[j] * inputLevel + shimmerLeft[(size_t) j] * s;
        wetRight[(size_t) j] = right[j] * inputLevel + shimmerRight[(size_t) j] * s;
    }

    room.process (wetLeft.data(), wetRight.data(), n);

    auto addSide = [&] (float* out, std::vector<float>& wet, std::vector<float>& octave, int c)
    {
        for (int j = 0; j < n; ++j)
        {
            const float shifted = shifters[c].process (wet[(size_t) j]);
            octave[(size_t) j] = softClip (lowPass[c].lowPass (highPass[c].highPass (shifted)));
            out[j] += level * wet[(size_t) j] * outputLevel;
        }
    };
    addSide (left, wetLeft, shimmerLeft, 0);
    addSide (right, wetRight, shimmerRight, 1);

    std::fill (shimmerLeft.begin() + n, shimmerLeft.end(), 0.0f);
    std::fill (shimmerRight.begin() + n, shimmerRight.end(), 0.0f);
}
