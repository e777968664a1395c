#pragma once

#include <cstdint>

#include "engine/params/ParamSnapshot.h"

// One step of a pattern cycle: which syllable starts on it and for how many steps it lasts.
struct StepSlot
{
    int16_t syllable = -1;   // index into the Score's syllables; -1 is a rest
    uint8_t length = 1;      // steps the syllable lasts, 1..16
    uint8_t reverse = 0;     // 1: the syllable's phonemes are spoken last to first
};

inline constexpr int maxPatternSteps = 512;     // slots of one pattern cycle
inline constexpr int maxSlotLength = 16;        // longest syllable, in steps

// "RYTM" choices.
namespace RhythmMode
{
    enum : int32_t { rak, euklid, stamning, baklanges, slump, fragaSvar };
}

/** Length of one step in beats for the "STEG" choice, the index clamped to the table. */
double stepLengthBeats (const ParamSnapshot& snapshot) noexcept;
