#pragma once

#include <vector>

// Holds the stereo output near its ceiling with one gain for both channels, delaying the
// audio by a short look-ahead so the gain can fall before a peak arrives; soft-clips the rest.
class LookaheadLimiter
{
public:
    static constexpr float ceiling = 0.71f;        // target peak level
    static constexpr float knee = 0.8f;            // soft clipping starts here
    static constexpr float softRange = 0.18f;      // soft region above the knee: nothing exceeds 0.98
    static constexpr double lookaheadSeconds = 0.0015;
    static constexpr double attackSeconds = 0.0012;   // time constant of the falling gain
    static constexpr double releaseSeconds = 0.16;    // of the rising gain and the envelope's decay

    void prepare (double newSampleRate);
    void reset() noexcept;

    /** Limits both buffers in place; returns the largest gain reduction (1 - gain) of the block. */
    float process (float* left, float* right, int numSamples) noexcept;

    int getLookahead() const noexcept { return lookahead; }

    static int lookaheadSamplesFor (double sampleRate) noexcept;

private:
    double sampleRate = 44100.0;
    std::vector<float> delayLeft, delayRight;
    int writePos = 0;
    int lookahead = 1;
    float envelope = 0.0f;
    float gain = 1.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
};
