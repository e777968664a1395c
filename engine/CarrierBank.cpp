#include "CarrierBank.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float phaseSpreadPerOscillator = 0.137f; // start-phase step, times the oscillator index squared
    constexpr float phaseSpreadPerNote = 0.23f;        // start-phase step from one note to the next
    constexpr float maxPhaseIncrement = 0.45f;         // cycles per sample; keeps every oscillator below Nyquist
    constexpr float silentAmplitude = 0.0005f;         // quieter notes are skipped and their phases stand still
    constexpr float noiseLevel = 2.6f;                 // noise peak per square root of the summed amplitudes
    constexpr float squareLevel = 0.7f;
    constexpr float pulseLevel = 0.9f;
    constexpr float pulseWidth = 0.12f;                // fraction of the period at +1
    constexpr float pulseLow = -0.14f;                 // level of the rest of the period, keeping the mean near 0
    // polyBlep corrects a step of 2 (the saw's wrap); the pulse steps by 1 - pulseLow only, so its
    // corrections are scaled to that height, or they would overshoot and leave most of the aliasing.
    constexpr float pulseBlepScale = (1.0f - pulseLow) * 0.5f;
    constexpr float supersawLevel = 0.38f;
    constexpr float supersawMinDetuneCents = 8.0f;     // the outer saws are never closer than this (before scaling)
    constexpr float supersawDetuneScale = 1.2f;        // outer saws' offset in cents per cent of spread
    constexpr float supersawOffsets[carrierOscillatorsPerNote] = { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f }; // times d
    constexpr float centsPerOctave = 1200.0f;

    /** Band-limiting correction at a phase wrap (phase t, increment dt). */
    inline float polyBlep (float t, float dt) noexcept
    {
        if (t < dt)
        {
            const float x = t / dt;
            return 2.0f * x - x * x - 1.0f;
        }
        if (t > 1.0f - dt)
        {
            const float x = (t - 1.0f) / dt;
            return x * x + 2.0f * x + 1.0f;
        }
        return 0.0f;
    }

    inline void advance (float& p, float dt) noexcept
    {
        p += dt;
        if (p >= 1.0f)
            p -= 1.0f;
    }

    /** Cycles per sample for a frequency; at or below 0 (or NaN) the oscillator stands still. */
    inline float phaseIncrement (float hz, float sampleRate) noexcept
    {
        const float dt = hz / sampleRate;
        return dt > 0.0f ? std::min (dt, maxPhaseIncrement) : 0.0f;
    }
}

void initOscillatorPhases (float phases[carrierMaxNotes][carrierOscillatorsPerNote], float offset) noexcept
{
    for (int i = 0; i < carrierMaxNotes; ++i)
        for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            phases[i][j] = std::fmod ((float) (j * j) * phaseSpreadPerOscillator + ((float) i * phaseSpreadPerNote + offset), 1.0f);
}

void CarrierBank::prepare (float phaseOffset, uint32_t noiseSeed) noexcept
{
    initOscillatorPhases (phases, phaseOffset);
    noiseState = noiseSeed;
}

void CarrierBank::render (int source, const float* freqs, const float* amps, int count, float detuneCents,
                          float* out, int n, float sampleRate) noexcept
{
    count = std::clamp (count, 0, carrierMaxNotes);

    if (source == CarrierSource::noise)
    {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
            sum += amps[i];
        const float level = noiseLevel * std::sqrt (std::max (sum, 0.0f));
        for (int k = 0; k < n; ++k)
            out[k] += level * bipolarNoise (noiseState);
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        const float a = amps[i];
        if (! (a >= silentAmplitude))
            continue;

        const float dt = phaseIncrement (freqs[i], sampleRate);
        float* p = phases[i];

        switch (source)
        {
            case CarrierSource::square:
                for (int k = 0; k < n; ++k)
                {
                    float q = p[0] + 0.5f;
                    if (q >= 1.0f)
                        q -= 1.0f;
                    const float v = p[0] < 0.5f ? 1.0f : -1.0f;
                    out[k] += squareLevel * a * (v + polyBlep (p[0], dt) - polyBlep (q, dt));
                    advance (p[0], dt);
                }
                break;

            case CarrierSource::pulse:
                for (int k = 0; k < n; ++k)
                {
                    float q = p[0] + (1.0f - pulseWidth);
                    if (q >= 1.0f)
                        q -= 1.0f;
                    const float v = p[0] < pulseWidth ? 1.0f : pulseLow;
                    out[k] += pulseLevel * a * (v + pulseBlepScale * (polyBlep (p[0], dt) - polyBlep (q, dt)));
                    advance (p[0], dt);
                }
                break;

            case CarrierSource::supersaw:
            {
                const float d = std::max (detuneCents, supersawMinDetuneCents) * supersawDetuneScale;
                float dts[carrierOscillatorsPerNote];
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                {
                    const float detuned = dt * std::exp2 (supersawOffsets[j] * d / centsPerOctave);
                    dts[j] = detuned > 0.0f ? std::min (detuned, maxPhaseIncrement) : 0.0f;
                }
                for (int k = 0; k < n; ++k)
                {
                    float sum = 0.0f;
                    for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                    {
                        sum += 2.0f * p[j] - 1.0f - polyBlep (p[j], dts[j]);
                        advance (p[j], dts[j]);
                    }
                    out[k] += supersawLevel * a * sum;
                }
                break;
            }

            default:
                for (int k = 0; k < n; ++k)
                {
                    out[k] += a * (2.0f * p[0] - 1.0f - polyBlep (p[0], dt));
                    advance (p[0], dt);
                }
                break;
        }
    }
}
