#pragma once

#include <cstdint>

#include "engine/voice/LastResult.h"

// The raw carrier of the voice: up to four notes of one of five waveforms, added into a buffer.
// Phases and the noise state carry over between calls, so successive chunks join without clicks.

inline constexpr int carrierMaxNotes = 4;          // the sung note and up to three chord notes
inline constexpr int carrierOscillatorsPerNote = 5; // the supersaw's saws; the other waveforms use the first

/** The `source` parameter's choice indices; any other value plays the saw. */
namespace CarrierSource
{
    enum : int
    {
        saw = 0,
        square = 1,
        supersaw = 2,
        noise = 3,
        pulse = 4
    };
}

/** Spreads the start phases of a bank so that its oscillators (and the two banks of a pair) do not
    start in step: phases[i][j] = fmod(j*j*0.137 + i*0.23 + offset, 1). */
void initOscillatorPhases (float phases[carrierMaxNotes][carrierOscillatorsPerNote], float offset) noexcept;

class CarrierBank
{
public:
    /** Start phases by initOscillatorPhases with the given offset, and a fresh noise seed. */
    void prepare (float phaseOffset, uint32_t noiseSeed) noexcept;

    /** Adds n samples into out. freqs (Hz) and amps (linear) hold count notes (0..4); detuneCents
        is the spread that only the supersaw uses. */
    void render (int source, const float* freqs, const float* amps, int count, float detuneCents,
                 float* out, int n, float sampleRate) noexcept;

    /** The left bank's render of freqsL into outL and the right bank's of freqsR into outR, with
        the same results; the supersaws of both banks run side by side. */
    static void renderPair (CarrierBank& left, CarrierBank& right, int source, const float* freqsL, const float* freqsR,
                            const float* amps, int count, float detuneCents, float* outL, float* outR, int n,
                            float sampleRate) noexcept;

    float phases[carrierMaxNotes][carrierOscillatorsPerNote] {};
    uint32_t noiseState = 12345;
    LastResult detuneRatios[carrierOscillatorsPerNote];   // the supersaw's frequency ratios for its spread
};

/** One step of a 32-bit xorshift generator (13, 17, 5); returns the new state. */
inline uint32_t xorshiftNext (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

/** The next value of a xorshift noise source in -1..1: the top 24 bits of the state scaled. */
inline float bipolarNoise (uint32_t& state) noexcept
{
    constexpr float topBitsScale = 1.0f / 16777216.0f;   // 2^-24: the state's top 24 bits to 0..1
    return (float) (xorshiftNext (state) >> 8) * topBitsScale * 2.0f - 1.0f;
}
