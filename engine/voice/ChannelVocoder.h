#pragma once

#include <cstdint>

#include "engine/voice/BandPass.h"

// Imposes the band levels of a modulator on a stereo carrier. The bands are stored lane by lane
// (one array per coefficient and state) so that several bands are processed at once.

inline constexpr int vocoderMaxBands = 40;
inline constexpr int vocoderMinBands = 4;

/** Band-pass filters of up to 40 bands, one array per field of BandPass. */
struct BandPassLanes
{
    alignas (32) float b0[vocoderMaxBands] {};
    alignas (32) float b2[vocoderMaxBands] {};
    alignas (32) float a1[vocoderMaxBands] {};
    alignas (32) float a2[vocoderMaxBands] {};
    alignas (32) float s1[vocoderMaxBands] {};
    alignas (32) float s2[vocoderMaxBands] {};

    /** Takes the coefficients of f for band i; the band's state is left alone. */
    void setCoefficients (int i, const BandPass& f) noexcept;
    /** Band i as one BandPass (coefficients and state). */
    BandPass band (int i) const noexcept;
};

class ChannelVocoder
{
public:
    /** Takes the sample rate and clears the band levels, opens the gates and forgets the layout,
        so that the next setup lays the bands out again. Filter states are kept. */
    void prepare (double newSampleRate) noexcept;

    /** Lays out the bands from 110 Hz to 8500 Hz; nothing happens when the clamped band count,
        the ratio and sharp are exactly those of the last call. */
    void setup (int bands, float newFormantRatio, float newSharp) noexcept;

    /** Adds the vocoded signal of n samples into outL and outR. gates holds 40 band gates or is
        null for all open; freeze holds every band's level. */
    void process (const float* modulator, const float* carrierL, const float* carrierR, float* outL, float* outR,
                  int n, float attackMs, float releaseMs, const float* gates, bool freeze) noexcept;

    float sampleRate = 48000.0f;
    float gain = 1.0f;
    float formantRatio = -1.0f;
    float sharp = -1.0f;
    int32_t numBands = 0;
    BandPassLanes analysis;
    BandPassLanes carrierBandsL;
    BandPassLanes carrierBandsR;
    float envelopes[vocoderMaxBands] {};
    float gateLevels[vocoderMaxBands] {};

    // The layout of the last setup, kept so that a change of the ratio alone moves only the carrier bands.
    float centres[vocoderMaxBands] {};   // Hz, before the formant ratio
    float bandQ = 1.0f;
};
