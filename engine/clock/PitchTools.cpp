/*
 * Turns the engine's state into pitches. quantiseToScale snaps a MIDI pitch to a scale around a
 * root pitch class, and buildChord spreads one sung pitch into detuned left and right carrier
 * frequencies with normalised amplitudes. VoiceEngine::updatePitch advances the pitch by one
 * chunk: it takes a base pitch from the detector or the keys, adds a contour and vibrato that grow
 * after each trigger, pulls the result toward the scale, then glides currentPitch toward it. A
 * negative currentPitch means no pitch yet.
 */
#include "engine/clock/PitchTools.h"

#include <algorithm>
#include <cmath>

#include "engine/clock/ScaleTable.h"
#include "engine/clock/VoiceEngine.h"

namespace
{
    constexpr float semitonesPerOctave = 12.0f;
    constexpr float lowestDetectedHz = 40.0f;      // detected frequencies below this read as this

    constexpr float contourRampRate = 4.0f;        // per second: the contour is complete 0.25 s after a trigger
    constexpr float questionRise = 2.5f;           // semitones a question rises over the ramp
    constexpr float statementFall = -1.2f;         // semitones a statement falls over the ramp
    constexpr float contourAutotune = 0.05f;       // above this autotune amount the contour is always on

    constexpr float vibratoHz = 5.6f;
    constexpr float vibratoDepth = 0.7f;           // semitones at full "VIBRATO"

    constexpr float autotuneGlideShare = 0.95f;    // full autotune shortens the glide to 5 %
    constexpr float shortestGlide = 0.002f;        // seconds

    constexpr float mainNoteDetune = 0.25f;        // share of the spread that detunes the sung note
    constexpr float centsPerSemitone = 100.0f;

    struct ChordShape
    {
        int32_t count;
        float offsets[maxChordNotes];   // semitones from the sung pitch
    };

    // "KÖR" choices 0..8; choice 9 takes its offsets from the held keys.
    constexpr ChordShape chordShapes[] = {
        { 1, { 0.0f } },                        // "Av"
        { 2, { 0.0f, 12.0f } },                 // "Oktav"
        { 2, { 0.0f, 7.0f } },                  // "Kvint"
        { 3, { 0.0f, 3.0f, 7.0f } },            // "Moll"
        { 3, { 0.0f, 4.0f, 7.0f } },            // "Dur"
        { 3, { 0.0f, 5.0f, 7.0f } },            // "Sus4"
        { 4, { 0.0f, 3.0f, 7.0f, 10.0f } },     // "Moll 7"
        { 3, { 0.0f, 1.0f, 2.0f } },            // "Kluster"
        { 3, { -12.0f, 0.0f, 12.0f } },         // "Oktaver"
    };
    constexpr int32_t numChordShapes = (int32_t) (sizeof (chordShapes) / sizeof (chordShapes[0]));
    constexpr int32_t chordFromHeldKeys = 9;    // "Tangenter"

    // Choices 0..8 read the table. Choice 9 with two or more held keys measures each key from the
    // newest one back: held 60, 64, 67 (67 newest) gives 0, -3, -7. Anything else is the sung note
    // alone.
    ChordShape chordFor (const VoiceEngine& engine, int32_t kor) noexcept
    {
        if (kor >= 0 && kor < numChordShapes)
            return chordShapes[kor];

        ChordShape shape { 1, { 0.0f } };
        if (kor == chordFromHeldKeys && engine.heldCount >= 2)
        {
            const int32_t newest = engine.heldKeys[engine.heldCount - 1];
            // With more keys held than maxChordNotes, only the newest ones are kept.
            shape.count = std::min (engine.heldCount, (int32_t) maxChordNotes);
            for (int32_t i = 0; i < shape.count; ++i)
                shape.offsets[i] = (float) (engine.heldKeys[engine.heldCount - 1 - i] - newest);
        }
        return shape;
    }
}

float quantiseToScale (float pitch, int rootPitchClass, int scale) noexcept
{
    const float relative = pitch - (float) rootPitchClass;
    // Uses floor rather than truncation so that pitches below the root land in the octave beneath:
    // root 0 and pitch -1 give octave -1 and withinOctave 11.
    const float octave = std::floor (relative / semitonesPerOctave);
    const float withinOctave = relative - semitonesPerOctave * octave;

    const Scale& degrees = scaleFor (scale);
    // This starts above any distance within an octave, so the first degree always replaces it.
    float best = 100.0f;
    float chosen = 0.0f;
    auto consider = [&] (float degree)
    {
        const float distance = std::abs (withinOctave - degree);
        // The strict comparison keeps the earlier, lower degree on a tie.
        if (distance < best)
        {
            best = distance;
            chosen = degree;
        }
    };

    for (int i = 0; i < degrees.numDegrees; ++i)
        consider ((float) degrees.degrees[i]);
    // Lets pitches near the top round up: in "Moll", withinOctave 11.6 is 0.4 from 12, so the
    // result is the next octave's root.
    consider (semitonesPerOctave);   // the next octave's root

    return semitonesPerOctave * octave + (float) rootPitchClass + chosen;
}

void buildChord (const VoiceEngine& engine, const ParamSnapshot& snapshot, float pitch,
                 float freqsL[maxChordNotes], float freqsR[maxChordNotes], float amps[maxChordNotes], int& count) noexcept
{
    const ChordShape shape = chordFor (engine, snapshot.kor);
    float ampSum = 0.0f;

    for (int i = 0; i < shape.count; ++i)
    {
        const float p = pitch + shape.offsets[i];
        // The sung note moves by a quarter of the spread in cents and chord notes by the full
        // spread; spread 20 gives the sung note ±0.05 semitones.
        const float detune = (i == 0 ? mainNoteDetune : 1.0f) * snapshot.spread / centsPerSemitone;
        freqsL[i] = pitchToHz (p - detune);
        freqsR[i] = pitchToHz (p + detune);
        amps[i] = i == 0 ? 1.0f : snapshot.kormix;
        ampSum += amps[i];
    }

    // Taking the max with 1 means sums below 1 are never boosted; "Dur" at kormix 1 sums to 3, so
    // each amplitude becomes 1/√3 ≈ 0.577.
    const float norm = 1.0f / std::sqrt (std::max (ampSum, 1.0f));
    for (int i = 0; i < shape.count; ++i)
        amps[i] *= norm;

    count = shape.count;
}

float VoiceEngine::updatePitch (const ParamSnapshot& params, int n) noexcept
{
    const float dt = (float) (n / sampleRate);
    timeSinceTrigger += dt;
    // The ramp reaches 1 at 0.25 s and feeds both the contour and the vibrato depth.
    const float ramp = std::min (contourRampRate * timeSinceTrigger, 1.0f);
    const float octaveShift = semitonesPerOctave * (float) params.oct;
    const bool fromInput = params.input == InputMode::micTrack;

    float p = 0.0f;
    // Mic tracking with no keys held follows the detector; when the input is unvoiced, the pitch
    // holds its last value or falls back to the root.
    if (fromInput && heldCount == 0)
    {
        // 220 Hz gives 12·log2(0.5) + 69 = 57, before the octave shift.
        if (pitchDetector.voiced)
            p = semitonesPerOctave * std::log2 (std::max (pitchDetector.frequency, lowestDetectedHz) / referenceHz)
                + referencePitch + octaveShift;
        else
            p = currentPitch >= 0.0f ? currentPitch : (float) params.root;
    }
    else
    {
        // This overwrites the stored target, so the key pitch persists after release.
        if (params.play != PlayMode::tangent && fromInput && heldCount > 0)
            targetPitch = (float) heldKeys[heldCount - 1] + octaveShift;

        p = targetPitch;
        if (params.melody == MelodyMode::prat || params.autotune > contourAutotune)
            p += ramp * (questionPending ? questionRise : statementFall);
    }

    vibratoPhase += vibratoHz * dt;
    if (vibratoPhase > 1.0f)
        vibratoPhase -= 1.0f;
    p += std::sin (juce::MathConstants<float>::twoPi * vibratoPhase) * ramp * vibratoDepth * params.vibrato;

    constexpr int pitchClasses = 12;
    // The double modulo maps negative roots into 0..11: -1 becomes 11.
    const int rootPitchClass = ((params.root % pitchClasses) + pitchClasses) % pitchClasses;
    const float snapped = quantiseToScale (p, rootPitchClass, params.scale);
    // Autotune 0 leaves the pitch alone; 1 lands exactly on the snapped degree.
    p += params.autotune * (snapped - p);

    // Full autotune cuts the glide to 5 % of "glide". The 2 ms floor keeps the division below
    // finite when glide is 0.
    const float glideSeconds = std::max ((1.0f - autotuneGlideShare * params.autotune) * params.glide, shortestGlide);
    // One-pole smoothing: k depends on dt, so chunks of any size give the same glide time.
    const float k = 1.0f - std::exp (-dt / glideSeconds);
    // With no previous pitch, the glide starts at the target and jumps there.
    const float previous = currentPitch < 0.0f ? p : currentPitch;
    currentPitch = previous + k * (p - previous);
    return currentPitch;
}
