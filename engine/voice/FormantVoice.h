#pragma once

#include <cstdint>

#include "engine/voice/BandPass.h"
#include "engine/voice/CarrierBank.h"
#include "engine/voice/LastResult.h"
#include "engine/text/Score.h"
#include "engine/params/VoiceSettings.h"

// Speaks one syllable at a time: the syllable's phonemes become timed segments, and each segment
// steers a cascade of formant resonators over the carrier oscillators plus a band-passed noise.

inline constexpr int maxVoiceSegments = 48;   // segments of one syllable; further ones are dropped
inline constexpr int voiceMaxChunk = 32;      // samples per render call (the voice's control period)
inline constexpr int voiceResonators = 5;     // F1, F2, F3 and the fixed 3500 Hz and 4500 Hz resonators

/** What part of a phoneme a segment speaks. */
namespace SegmentPart
{
    enum : uint8_t
    {
        steady = 0,
        closure = 1,
        burst = 2,
        aspiration = 3
    };
}

struct VoiceSegment
{
    uint8_t phoneme = 0;   // phoneme code
    uint8_t part = 0;      // SegmentPart
    uint8_t vowel = 0;     // the neighbouring vowel whose formants a burst, an aspiration or an h takes
    uint8_t isVowel = 0;   // 1 only for the steady part of a vowel
    uint8_t hold = 0;      // 1: not left until the voice is released
    float duration = 0.0f; // samples
};

/** The values that glide from segment to segment. */
struct VoiceParams
{
    float f1 = 500.0f;              // formant frequencies, Hz
    float f2 = 1500.0f;
    float f3 = 2500.0f;
    float b1 = 80.0f;               // formant bandwidths, Hz
    float b2 = 100.0f;
    float b3 = 140.0f;
    float voicing = 0.0f;           // level of the carrier excitation
    float noise = 0.0f;             // level of the band-passed fricative noise
    float aspiration = 0.0f;        // level of noise fed through the formant cascade
    float noiseCentre = 3000.0f;    // Hz
    float noiseBandwidth = 2000.0f; // Hz
};

/** A two-pole resonator: y = a*x + b*y1 + c*y2. T is float, or a vector of resonators side by
    side, each with its own coefficients and state. */
template <typename T>
struct ResonatorOf
{
    T a = T {} + 1.0f;
    T b {};
    T c {};
    T y1 {};
    T y2 {};

    T process (T x) noexcept
    {
        const T y = a * x + b * y1 + c * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

using Resonator = ResonatorOf<float>;

class FormantVoice
{
public:
    FormantVoice();

    /** Brings the voice to rest at a sample rate (never during rendering). */
    void prepare (double newSampleRate) noexcept;

    /** Starts a syllable. A duration of 0 or less holds it until `released` is set; reverse speaks
        the phonemes last to first. A sounding voice glides from where it is into the new syllable. */
    void trigger (const SyllableRecord& syllable, float durationSeconds, const VoiceSettings& settings, bool reverse) noexcept;

    /** Advances by one chunk of n samples (at most voiceMaxChunk; more are not rendered) and adds
        the voice into outL and outR, or into outL only when mono. freqsL, freqsR and amps hold
        count carrier notes; freeze keeps the voice on its vowel. */
    void render (float* outL, float* outR, int n, const float* freqsL, const float* freqsR, const float* amps,
                 int count, const VoiceSettings& settings, bool freeze, bool mono) noexcept;

    float sampleRate = 48000.0f;
    VoiceSegment segments[maxVoiceSegments] {};
    int32_t numSegments = 0;
    int32_t segmentIndex = 0;      // equals numSegments when every segment is done
    float segmentElapsed = 0.0f;   // samples spent in the current segment
    float envelope = 0.0f;         // output level 0..1
    float gate = 0.0f;             // what the envelope moves toward
    bool active = false;
    bool holdMode = false;         // triggered with no duration: held until released
    bool released = false;         // a hold segment may be left
    bool sonorant = true;          // the current segment is a vowel, nasal, liquid or glide
    VoiceParams current;
    VoiceParams target;
    CarrierBank carriers[2];
    Resonator resonators[2][voiceResonators];
    BandPass noiseFilters[2];
    float tiltState[2] {};
    uint32_t noiseState = 1;

    // Per channel and resonator: the exponentials of the bandwidth (both channels share the
    // left's) and the cosine of the formant; and the glide steps and the tilt pole.
    LastResult decayResults[voiceResonators][2];
    LastResult cosineResults[2][voiceResonators];
    LastResult glideResults[3];
    LastResult tiltPoleResult;

private:
    void buildSegments (const SyllableRecord& syllable, float durationSeconds, const VoiceSettings& settings, bool reverse) noexcept;
    void startSegment() noexcept;
};
