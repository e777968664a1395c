#pragma once

#include <cstdint>

#include "engine/voice/BandPass.h"
#include "engine/effects/DspBlocks.h"

// The "LUR" colourings: megaphone, telephone, radio and tin pipe. Each band-limits the input,
// adds a resonance and overdrives it, and is mixed over the dry signal.
class HornFilter
{
public:
    /** The `tone` choices; any value above the last reads as the tin pipe. */
    enum Mode : int32_t
    {
        off = 0,
        megaphone = 1,
        telephone = 2,
        radio = 3,
        tinPipe = 4
    };

    /** Sizes the pipes and forgets the mode, so the next block sets the coefficients. */
    void prepare (double newSampleRate);

    /** Colours both buffers in place; nothing happens for mode off or a mix below the threshold. */
    void process (float* left, float* right, int numSamples, int mode, float mix) noexcept;

    BandPass bandPass[2];
    BandPass bandPass2[2];
    CombLine pipes[2];
    OnePole highPass[2];
    OnePole lowPass[2];
    float radioPhase = 0.0f;
    uint32_t noiseState = 99;
    int32_t currentMode = -1;
    float sampleRate = 48000.0f;

private:
    void setMode (int mode) noexcept;
};
