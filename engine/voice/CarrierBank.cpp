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
    // The supersaw runs the saws of one or two banks side by side: one vector per saw of a note,
    // whose lanes are the four notes of the left bank and then those of the right one. Each term
    // is computed exactly as a single saw computes it and each note sums its saws in order, so the
    // result is the same as one oscillator after another.
    using Lanes = float __attribute__ ((vector_size (32)));
    using LaneMask = int32_t __attribute__ ((vector_size (32)));
    constexpr int laneWidth = 8;
    constexpr int maxBanks = laneWidth / carrierMaxNotes;   // banks rendered side by side
    constexpr int supersawPiece = 32;                         // samples whose note sums are kept at once

    inline __attribute__ ((always_inline)) bool anyLane (const LaneMask& mask) noexcept
    {
        uint64_t quarters[4];
        std::memcpy (quarters, &mask, sizeof quarters);
        return (quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0;
    }

    /** The supersaw of numBanks banks (1 or 2), bank b playing freqs[b] into outs[b]. */
    inline __attribute__ ((always_inline)) void renderSupersaw (CarrierBank* const* banks, const float* const* freqs, float* const* outs,
                                                                 int numBanks, const float* amps, int count, float detuneCents,
                                                                 int n, float sampleRate) noexcept
    {
        const float d = std::max (detuneCents, supersawMinDetuneCents) * supersawDetuneScale;
        float offsetRatios[carrierOscillatorsPerNote];
        for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            offsetRatios[j] = std::exp2 (supersawOffsets[j] * d / centsPerOctave);

        // Silent notes and the unused lanes get an increment of 0: they stand still and add nothing.
        alignas (32) float p[carrierOscillatorsPerNote][laneWidth] {};
        alignas (32) float dt[carrierOscillatorsPerNote][laneWidth] {};
        float levels[carrierMaxNotes] {};
        bool sounding[carrierMaxNotes] {};
        for (int i = 0; i < carrierMaxNotes; ++i)
        {
            sounding[i] = i < count && amps[i] >= silentAmplitude;
            levels[i] = sounding[i] ? supersawLevel * amps[i] : 0.0f;
        }
        for (int b = 0; b < numBanks; ++b)
            for (int i = 0; i < carrierMaxNotes; ++i)
            {
                const float base = sounding[i] ? phaseIncrement (freqs[b][i], sampleRate) : 0.0f;
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                {
                    const float detuned = base * offsetRatios[j];
                    dt[j][b * carrierMaxNotes + i] = detuned > 0.0f ? std::min (detuned, maxPhaseIncrement) : 0.0f;
                    p[j][b * carrierMaxNotes + i] = banks[b]->phases[i][j];
                }
            }

        Lanes phase[carrierOscillatorsPerNote], increment[carrierOscillatorsPerNote];
        std::memcpy (phase, p, sizeof (phase));
        std::memcpy (increment, dt, sizeof (increment));
        const Lanes zero {}, one = zero + 1.0f, two = zero + 2.0f;

        for (int done = 0; done < n; done += supersawPiece)
        {
            const int length = std::min (supersawPiece, n - done);
            Lanes noteSums[supersawPiece];
            for (int k = 0; k < length; ++k)
            {
                Lanes sum = zero;
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                {
                    const Lanes t = phase[j], dtj = increment[j];
                    // polyBlep for all lanes: the rising branch first, then the falling one, else 0.
                    // Most samples no saw of the vector is near its wrap, and the divisions are skipped
                    // along with the subtraction of a correction of 0, which would leave the saw as it is.
                    Lanes saw = two * t - one;
                    if (anyLane ((t < dtj) | (t > one - dtj)))
                    {
                        const Lanes x1 = t / dtj;
                        const Lanes x2 = (t - one) / dtj;
                        const Lanes rising = two * x1 - x1 * x1 - one;
                        const Lanes falling = x2 * x2 + two * x2 + one;
                        saw -= t < dtj ? rising : (t > one - dtj ? falling : zero);
                    }
                    sum += saw;
                    const Lanes advanced = t + dtj;
                    phase[j] = advanced >= one ? advanced - one : advanced;
                }
                noteSums[k] = sum;
            }

            // Each output takes its notes in order, as one note after another would add them.
            for (int b = 0; b < numBanks; ++b)
                for (int i = 0; i < carrierMaxNotes; ++i)
                {
                    if (! sounding[i])
                        continue;
                    float* const out = outs[b] + done;
                    const int lane = b * carrierMaxNotes + i;
                    for (int k = 0; k < length; ++k)
                        out[k] += levels[i] * noteSums[k][lane];
                }
        }

        std::memcpy (p, phase, sizeof (phase));
        for (int b = 0; b < numBanks; ++b)
            for (int i = 0; i < carrierMaxNotes; ++i)
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                    banks[b]->phases[i][j] = p[j][b * carrierMaxNotes + i];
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
            CarrierBank* const bank = this;
            renderSupersaw (&bank, &freqs, &out, 1, amps, count, detuneCents, n, sampleRate);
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

void CarrierBank::renderPair (CarrierBank& left, CarrierBank& right, int source, const float* freqsL, const float* freqsR,
                              const float* amps, int count, float detuneCents, float* outL, float* outR, int n,
                              float sampleRate) noexcept
{
    if (source != CarrierSource::supersaw)
    {
        left.render (source, freqsL, amps, count, detuneCents, outL, n, sampleRate);
        right.render (source, freqsR, amps, count, detuneCents, outR, n, sampleRate);
        return;
    }

    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        CarrierBank* const banks[] = { &left, &right };
        const float* const freqs[] = { freqsL, freqsR };
        float* const outs[] = { outL, outR };
        renderSupersaw (banks, freqs, outs, maxBanks, amps, std::clamp (count, 0, carrierMaxNotes), detuneCents, n, sampleRate);
    });
}
