#pragma once

#include <cmath>
#include <cstdint>

#include "engine/params/ParamSnapshot.h"

class VoiceEngine;

// "MELODI" choices.
namespace MelodyMode
{
    enum : int32_t { rak, prat, arpUpp, arpNer, studs, slump };
}

inline constexpr int maxChordNotes = 4;   // the sung note and up to three chord notes

inline constexpr float referencePitch = 69.0f;   // MIDI note of the reference frequency
inline constexpr float referenceHz = 440.0f;

/** Frequency in Hz of a fractional MIDI note number. */
inline float pitchToHz (float pitch) noexcept
{
    return referenceHz * std::exp2 ((pitch - referencePitch) / 12.0f);
}

/** The pitch snapped to the nearest degree of a scale (or the next octave's root) above
    rootPitchClass; of two equally near degrees the lower wins. Pitches are MIDI note numbers. */
float quantiseToScale (float pitch, int rootPitchClass, int scale) noexcept;

/** The carrier notes of one chunk for the "KÖR" mode: frequencies of the left and right channel,
    detuned apart by the spread, and amplitudes normalised by the square root of their sum. */
void buildChord (const VoiceEngine& engine, const ParamSnapshot& snapshot, float pitch,
                 float freqsL[maxChordNotes], float freqsR[maxChordNotes], float amps[maxChordNotes], int& count) noexcept;
