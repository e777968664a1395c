#pragma once

#include <cstdint>
#include <vector>

#include "engine/effects/DspBlocks.h"
#include "engine/effects/RoomReverb.h"

/** A two-grain octave shifter for both sides: on each side's line two taps whose read distance
    shrinks by one sample per sample play the input at twice its speed, under crossfading
    sine-squared windows. Both lines are written, read and windowed in step, so one window serves both. */
struct OctaveShifter
{
    static constexpr int length = 4096;   // samples per line

    std::vector<float> lines[2];          // left and right
    int32_t writePos = 0;
    float phase = 0.0f;                   // 0..1 through the window
    float grainLength = 2048.0f;          // samples
    // The first tap's window at every step of the phase, when a grain length that is a power of
    // two makes the phase land exactly on those steps (44.1 kHz and above); otherwise empty.
    std::vector<float> windowTable;

    /** Sizes both lines for the sample rate (allocates) and clears them. */
    void prepare (double sampleRate);

    void clear() noexcept;

    /** Writes n samples of each side and gives each side's octave-up signal. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;
};

// "RUM" with "SHIMMER": the room reverb, with its own output shifted up an octave and fed back
// into its input one block later.
class ShimmerReverb
{
public:
    /** Sizes every buffer for blocks of up to maxBlockSize samples and clears the room. */
    void prepare (double newSampleRate, int maxBlockSize);

    /** Clears the room and the shimmer loop; the filters keep their states. */
    void reset() noexcept;

    /** Adds the room to both buffers; a block longer than prepared leaves its tail dry. */
    void process (float* left, float* right, int numSamples, float level, float size, float shimmer) noexcept;

    double sampleRate = 44100.0;
    RoomReverb room;
    std::vector<float> wetLeft, wetRight;
    std::vector<float> shimmerLeft, shimmerRight;
    OctaveShifter shifter;
    OnePole lowPass[2];
    OnePole highPass[2];
};
