#pragma once

#include <cstdint>
#include <vector>

// "KORN": records the last two seconds of the signal and scatters short windowed grains of it,
// some reversed and some an octave up, across the stereo field.
struct Grain
{
    bool active = false;
    float age = 0.0f;      // samples played
    float length = 1.0f;   // samples
    float start = 0.0f;    // buffer position of age 0; may lie before 0 until wrapped on reading
    float rate = 1.0f;     // 1, -1 (reversed) or 2 (an octave up)
    float pan = 0.0f;      // -0.8..0.8
};

class GrainCloud
{
public:
    static constexpr int maxGrains = 12;   // grains that can sound at once
    static constexpr int maxPiece = 256;   // samples recorded before the grains read them

    /** Sizes the two-second buffers and silences everything; the random state carries on. */
    void prepare (double newSampleRate);

    /** Silences the buffers and the grains; the write position, countdown and random state stay. */
    void reset() noexcept;

    /** Records both buffers and adds the cloud in place; amount is `korn`. */
    void process (float* left, float* right, int numSamples, float amount) noexcept;

    float sampleRate = 48000.0f;
    float countdown = 0.0f;
    int32_t bufferLength = 0;
    int32_t writePos = 0;
    std::vector<float> bufferLeft, bufferRight;
    Grain grains[maxGrains];
    uint32_t rngState = 777;

private:
    /** A grain playing over count samples of a piece from its sample first, in a slot. */
    struct Run
    {
        int slot;
        int first;
        int count;
        Grain grain;
    };

    void processPiece (float* left, float* right, int n, float amount) noexcept;
    Grain playRun (const Run& run, int32_t firstWrite, const float (&earlier)[2][maxPiece],
                   float (&sums)[2][maxPiece], int n) const noexcept;
    /** The time to the next grain start, in samples. */
    float drawSpacing (float amount) noexcept;
    void startGrain (Grain& g, float amount, int32_t at) noexcept;
    float draw() noexcept;
};
