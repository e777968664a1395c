#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

#include "engine/effects/DspBlocks.h"

// "EKO": a ping-pong echo timed by the host tempo, with band-limited, softly saturated repeats
// and a slow tape wow. The input enters the left line; each line feeds the other.
class TempoEcho
{
public:
    static constexpr double maxSeconds = 4.0;        // length of each line
    static constexpr int guardSamples = 8;           // extra samples beyond the four seconds
    static constexpr float minDelaySeconds = 0.01f;  // shortest echo time
    static constexpr float maxDelaySeconds = 3.5f;   // longest echo time, leaving room for the wow
    static constexpr double glideSeconds = 0.25;     // a new echo time is reached over this time
    static constexpr int piece = 256;                // samples whose taps are read before they are fed back

    /** Sizes and clears both lines; with an unchanged rate it only clears. */
    void prepare (double newSampleRate);

    /** Adds the echo of monoIn to both buffers. */
    void process (const float* monoIn, float* left, float* right, int numSamples,
                  float delaySeconds, float feedback, float tone, float wowDepth, float mix) noexcept;

    /** Samples in each line. */
    int getLineLength() const noexcept { return (int) bufferLeft.size(); }

    double sampleRate = 44100.0;
    std::vector<float> bufferLeft, bufferRight;
    int32_t writePos = 0;
    OnePole highPass[2];   // entry 0 filters the right line's tap, entry 1 the left's
    OnePole lowPass[2];
    // The wow runs a piece ahead: its sines for the next `piece` samples wait in a ring of two
    // pieces from wowNext on, so that those of the following samples are worked out while the
    // feedback filters of a piece run. wowPhase is the phase of the last sample in the ring.
    static constexpr int wowRing = 2 * piece;
    float wowPhase = 0.0f;
    float wowFast[wowRing] {}, wowSlow[wowRing] {};
    int wowNext = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delayTime;
};
