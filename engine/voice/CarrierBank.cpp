#include "engine/voice/CarrierBank.h"

#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // The supersaw runs its twenty oscillators (four notes of five saws) side by side, eight at a
    // time; each term is computed exactly as a single saw computes it, and the terms are summed
    // per note in oscillator order, so the result is the same as one oscillator after another.
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int laneWidth = 8;
    constexpr int supersawOscillators = carrierMaxNotes * carrierOscillatorsPerNote;
    constexpr int laneGroups = (supersawOscillators + laneWidth - 1) / laneWidth;
    using LaneMask = int32_t __attribute__ ((vector_size (32)));

    inline __attribute__ ((always_inline)) bool anyLane (const LaneMask& mask) noexcept
    {
        uint64_t quarters[4];
        std::memcpy (quarters, &mask, sizeof quarters);
        return (quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0;
    }

    inline __attribute__ ((always_inline)) void renderSupersaw (float (&phases)[carrierMaxNotes][carrierOscillatorsPerNote],
                                                                 const float* freqs, const float* amps, int count, float detuneCents,
                                                                 float* out, int n, float sampleRate) noexcept
    {
        const float d = std::max (detuneCents, supersawMinDetuneCents) * supersawDetuneScale;
        float offsetRatios[carrierOscillatorsPerNote];
        for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            offsetRatios[j] = std::exp2 (supersawOffsets[j] * d / centsPerOctave);

        // Silent notes and the padding lanes get an increment of 0: they stand still and add nothing.
        alignas (32) float p[laneGroups * laneWidth] {};
        alignas (32) float dt[laneGroups * laneWidth] {};
        float levels[carrierMaxNotes] {};
        bool sounding[carrierMaxNotes] {};
        for (int i = 0; i < carrierMaxNotes; ++i)
        {
            sounding[i] = i < count && amps[i] >= silentAmplitude;
            const float base = sounding[i] ? phaseIncrement (freqs[i], sampleRate) : 0.0f;
            levels[i] = sounding[i] ? supersawLevel * amps[i] : 0.0f;
            for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            {
                const float detuned = base * offsetRatios[j];
                dt[i * carrierOscillatorsPerNote + j] = detuned > 0.0f ? std::min (detuned, maxPhaseIncrement) : 0.0f;
                p[i * carrierOscillatorsPerNote + j] = phases[i][j];
            }
        }

        Lanes phase[laneGroups], increment[laneGroups];
        std::memcpy (phase, p, sizeof (phase));
        std::memcpy (increment, dt, sizeof (increment));
        const Lanes zero {}, one = zero + 1.0f, two = zero + 2.0f;

        for (int k = 0; k < n; ++k)
        {
            alignas (32) float terms[laneGroups * laneWidth];
            for (int g = 0; g < laneGroups; ++g)
            {
                const Lanes t = phase[g], dtg = increment[g];
                // polyBlep for all lanes: the rising branch first, then the falling one, else 0.
                // Most samples no saw of the group is near its wrap, and the divisions are skipped.
                Lanes blep = zero;
                if (anyLane ((t < dtg) | (t > one - dtg)))
                {
                    const Lanes x1 = t / dtg;
                    const Lanes x2 = (t - one) / dtg;
                    const Lanes rising = two * x1 - x1 * x1 - one;
                    const Lanes falling = x2 * x2 + two * x2 + one;
                    blep = t < dtg ? rising : (t > one - dtg ? falling : zero);
                }
                const Lanes term = two * t - one - blep;
                std::memcpy (terms + g * laneWidth, &term, sizeof (term));
                const Lanes advanced = t + dtg;
                phase[g] = advanced >= one ? advanced - one : advanced;
            }
            for (int i = 0; i < carrierMaxNotes; ++i)
            {
                if (! sounding[i])
                    continue;
                float sum = 0.0f;
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                    sum += terms[i * carrierOscillatorsPerNote + j];
                out[k] += levels[i] * sum;
            }
        }

        std::memcpy (p, phase, sizeof (phase));
        for (int i = 0; i < carrierMaxNotes; ++i)
            for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                phases[i][j] = p[i * carrierOscillatorsPerNote + j];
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

// Where the processor has AVX2 the supersaw takes its eight oscillators per instruction; the
// arithmetic is the same in both versions (no fused multiply-add).
void CarrierBank::render (int source, const float* freqs, const float* amps, int count, float detuneCents,
                          float* out, int n, float sampleRate) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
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

        if (source == CarrierSource::supersaw)
        {
            renderSupersaw (phases, freqs, amps, count, detuneCents, out, n, sampleRate);
            return;
        }

        for (int i = 0; i < count; ++i)
        {
            const float a = amps[i];
            if (! (a >= silentAmplitude))
                continue;

            const float dt = phaseIncrement (freqs[i], sampleRate);
            // A local copy of the phase: the output could alias the phases, which would keep it in memory.
            float t = phases[i][0];

            switch (source)
            {
                case CarrierSource::square:
                    for (int k = 0; k < n; ++k)
                    {
                        float q = t + 0.5f;
                        if (q >= 1.0f)
                            q -= 1.0f;
                        const float v = t < 0.5f ? 1.0f : -1.0f;
                        out[k] += squareLevel * a * (v + polyBlep (t, dt) - polyBlep (q, dt));
                        advance (t, dt);
                    }
                    break;

                case CarrierSource::pulse:
                    for (int k = 0; k < n; ++k)
                    {
                        float q = t + (1.0f - pulseWidth);
                        if (q >= 1.0f)
                            q -= 1.0f;
                        const float v = t < pulseWidth ? 1.0f : pulseLow;
                        out[k] += pulseLevel * a * (v + pulseBlepScale * (polyBlep (t, dt) - polyBlep (q, dt)));
                        advance (t, dt);
                    }
                    break;

                default:
                    for (int k = 0; k < n; ++k)
                    {
                        out[k] += a * (2.0f * t - 1.0f - polyBlep (t, dt));
                        advance (t, dt);
                    }
                    break;
            }
            phases[i][0] = t;
        }
    });
}
