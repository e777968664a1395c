#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// A band-pass biquad with a constant 0 dB peak (b1 is 0), in transposed direct form II.
// Shared by the voice's fricative noise, the vocoder's bands and the horn filter. T is float, or a
// vector of filters side by side, each with its own coefficients and state.
template <typename T>
struct BandPassOf
{
    T b0 {};
    T b2 {};
    T a1 {};
    T a2 {};
    T s1 {};
    T s2 {};

    /** One step: y = b0 x + s1; s1 = s2 - a1 y; s2 = b2 x - a2 y. makeBandPass makes b2 exactly
        -b0, so b0 x + s1 is s1 - b2 x to the bit, and one product serves both. */
    T process (T x) noexcept
    {
        const T fed = b2 * x;
        const T y = s1 - fed;
        s1 = s2 - a1 * y;
        s2 = fed - a2 * y;
        return y;
    }

    void reset() noexcept
    {
        s1 = T {};
        s2 = T {};
    }
};

using BandPass = BandPassOf<float>;

inline constexpr float bandPassMinCentreHz = 30.0f;      // lowest centre frequency, Hz
inline constexpr float bandPassMaxCentreRatio = 0.45f;   // highest centre, as a fraction of the sample rate
inline constexpr float bandPassMinQ = 0.3f;
inline constexpr float bandPassMaxQ = 40.0f;

/** The angle per sample of a centre frequency, the centre clamped so that the filter stays
    stable. A NaN centre reads as the upper limit. */
inline float bandPassAngle (float centreHz, float sampleRate) noexcept
{
    // The argument order of std::min matters: a NaN in the second place yields the limit.
    const float centre = centreHz < bandPassMinCentreHz ? bandPassMinCentreHz
                                                        : std::min (bandPassMaxCentreRatio * sampleRate, centreHz);
    return juce::MathConstants<float>::twoPi * centre / sampleRate;
}

/** Q clamped so that the filter stays stable; a NaN reads as the upper limit. */
inline float bandPassQ (float q) noexcept
{
    return q < bandPassMinQ ? bandPassMinQ : std::min (bandPassMaxQ, q);
}

/** The coefficients for the sine and cosine of the angle and a clamped Q, written where given. */
inline void bandPassCoefficients (float sinW, float cosW, float qClamped, float& b0, float& b2, float& a1, float& a2) noexcept
{
    const float alpha = sinW / (2.0f * qClamped);
    const float norm = 1.0f + alpha;
    b0 = alpha / norm;
    b2 = -alpha / norm;
    a1 = -2.0f * cosW / norm;
    a2 = (1.0f - alpha) / norm;
}

/** Writes the coefficients of f for a centre and Q, both clamped so that the filter stays
    stable; the state is left alone. A NaN centre or Q reads as the upper limit. */
inline void makeBandPass (BandPass& f, float centreHz, float q, float sampleRate) noexcept
{
    const float w = bandPassAngle (centreHz, sampleRate);
    bandPassCoefficients (std::sin (w), std::cos (w), bandPassQ (q), f.b0, f.b2, f.a1, f.a2);
}
