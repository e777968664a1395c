#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The framework's room reverb (juce::Reverb), sample for sample: per side eight damped feedback
// combs summed in order, then four all-passes in series, the right side's lines 23 samples
// longer, and the same smoothed parameters. It is computed in pieces shorter than every line, so
// that no sample of a piece reads what the piece writes: the sixteen combs then run side by side
// and the all-passes a whole piece at a time, each with the framework's own arithmetic.
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    RoomReverb() noexcept;

    /** Sizes the lines for the sample rate and clears them (allocates). */
    void prepare (double sampleRate);

    /** Clears every line and comb state; the parameters stay. */
    void reset() noexcept;

    /** New targets for the smoothed levels, damping and room size. */
    void setParameters (const Parameters& parameters) noexcept;

    /** Replaces both buffers with the room's output; nothing happens before prepare. */
    void process (float* left, float* right, int numSamples) noexcept;

    static constexpr int numCombs = 8;       // per side
    static constexpr int numAllPasses = 4;   // per side
    static constexpr int combLanes = 2 * numCombs;
    static constexpr int maxPiece = 256;     // samples computed at once, if every line is as long

private:
    /** One ring inside the shared storage. */
    struct Line
    {
        int start = 0;
        int size = 0;
        int index = 0;
    };

    void processPiece (float* left, float* right, int n) noexcept;
    static int advance (const Line& line, int n) noexcept { return (line.index + n) % line.size; }

    std::vector<float> storage;
    Line combs[combLanes];                   // the left side's combs, then the right side's
    Line allPasses[2][numAllPasses];
    int shortestLine = 0;                    // samples; 0 until prepared
    float combDamped[combLanes] {};          // each comb's low-passed feedback
    float gain = 0.0f;                       // input level, 0 when frozen
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
