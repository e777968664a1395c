#include "engine/voice/CarrierBank.h"

#include "platform/LaneVectors.h"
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
    using Lanes = EightLanes;
    using LaneMask = int32_t __attribute__ ((vector_size (32)));
    using LaneBits = uint32_t __attribute__ ((vector_size (32)));
    constexpr int laneWidth = 8;
    constexpr int maxBanks = laneWidth / carrierMaxNotes;   // banks rendered side by side
    constexpr int supersawPiece = 32;                         // samples per piece: one bit each in a uint32_t

    // Where a saw can be near its wrap. Its phase after k steps from t0 is t0 + k*dt plus a whole
    // number, give or take one rounding (2^-24) per step, and polyBlep corrects it only within dt
    // of a whole number (1 - dt rounds by at most 2^-25 more). So over a piece only the steps
    // within 1 + 2^-19 / dt of (m - t0) / dt for a whole m can need a correction. The slack is
    // taken twice over, and a margin of 1/64 step added, for the rounding of this estimate itself.
    constexpr float wrapReachSlack = 1.0f / 262144.0f;      // 2^-18: twice 32 steps of 2^-24
    constexpr float wrapReachMargin = 1.0f / 64.0f;

    /** The bits below each lane's count (0..32) as a mask. Shifts of 16 at most, so 32 gives all bits. */
    inline __attribute__ ((always_inline)) void bitsBelow (const LaneBits& count, LaneBits& bits) noexcept
    {
        const LaneBits half = count >> 1u;
        bits = ((LaneBits {} + 1u) << half << (count - half)) - 1u;
    }

    inline __attribute__ ((always_inline)) uint32_t orOfLanes (const LaneBits& bits) noexcept
    {
        uint64_t quarters[4];
        std::memcpy (quarters, &bits, sizeof quarters);
        const uint64_t both = quarters[0] | quarters[1] | quarters[2] | quarters[3];
        return (uint32_t) both | (uint32_t) (both >> 32);
    }

    /** The steps of a piece (bit k: step k) at which some lane of a saw vector can be near its
        wrap, from the phases t0 at its start; reach is 1 + the slack of wrapReachSlack, steps the
        reciprocal increment (0 in lanes that stand still) and crossings how many whole numbers
        (from 0) the phases can come near. Lanes that stand still never are. */
    inline __attribute__ ((always_inline)) uint32_t stepsNearWrap (const Lanes& t0, const Lanes& steps, const Lanes& reach,
                                                                    const LaneMask& moving, int crossings) noexcept
    {
        const Lanes first = Lanes {} - 1.0f, last = Lanes {} + (float) supersawPiece;
        LaneBits bits {};
        for (int m = 0; m < crossings; ++m)
        {
            const Lanes centre = ((float) m - t0) * steps;
            // Clamped so that the conversions stay in range; a NaN (from infinite steps) widens
            // the window to the whole piece.
            const Lanes lo = centre - reach, hi = centre + reach;
            const Lanes from = lo > first ? (lo < last ? lo : last) : first;
            const Lanes to = hi < last ? (hi > first ? hi : first) : last;
            // The first step at or after from (truncation rounds a positive from down), and one
            // past the last at or before to (to + 1 >= 0, so truncation is the floor).
            const LaneMask truncated = __builtin_convertvector (from, LaneMask);
            const LaneMask begin = truncated - (__builtin_convertvector (truncated, Lanes) < from);
            const LaneMask end = __builtin_convertvector (to + 1.0f, LaneMask);
            const LaneMask noSteps {}, allSteps = noSteps + supersawPiece;
            const LaneMask lowest = begin > noSteps ? begin : noSteps;
            const LaneMask below = end < allSteps ? end : allSteps;
            LaneBits upTo, before;
            bitsBelow ((LaneBits) below, upTo);
            bitsBelow ((LaneBits) lowest, before);
            bits |= upTo & ~before;
        }
        return orOfLanes (moving ? bits : LaneBits {});
    }

    /** The supersaw of numBanks banks (1 or 2), bank b playing freqs[b] into outs[b]. */
    inline __attribute__ ((always_inline)) void renderSupersaw (CarrierBank* const* banks, const float* const* freqs, float* const* outs,
                                                                 int numBanks, const float* amps, int count, float detuneCents,
                                                                 int n, float sampleRate) noexcept
    {
        const float d = std::max (detuneCents, supersawMinDetuneCents) * supersawDetuneScale;
        float offsetRatios[carrierOscillatorsPerNote];
        for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            offsetRatios[j] = banks[0]->detuneRatios[j].of (supersawOffsets[j] * d / centsPerOctave,
                                                            [] (float x) noexcept { return std::exp2 (x); });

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
        float maxIncrement[carrierOscillatorsPerNote] {};
        for (int b = 0; b < numBanks; ++b)
            for (int i = 0; i < carrierMaxNotes; ++i)
            {
                const float base = sounding[i] ? phaseIncrement (freqs[b][i], sampleRate) : 0.0f;
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                {
                    const float detuned = base * offsetRatios[j];
                    dt[j][b * carrierMaxNotes + i] = detuned > 0.0f ? std::min (detuned, maxPhaseIncrement) : 0.0f;
                    p[j][b * carrierMaxNotes + i] = banks[b]->phases[i][j];
                    maxIncrement[j] = std::max (maxIncrement[j], dt[j][b * carrierMaxNotes + i]);
                }
            }

        Lanes phase[carrierOscillatorsPerNote], increment[carrierOscillatorsPerNote];
        std::memcpy (phase, p, sizeof (phase));
        std::memcpy (increment, dt, sizeof (increment));
        const Lanes zero {}, one = zero + 1.0f, two = zero + 2.0f;

        // A piece's steps come near a whole number m only for m below
        // t0 + (supersawPiece + reach) * dt < 1 + (supersawPiece + 2) * dt, rounding included.
        Lanes steps[carrierOscillatorsPerNote], reach[carrierOscillatorsPerNote];
        LaneMask moving[carrierOscillatorsPerNote];
        int crossings[carrierOscillatorsPerNote];
        for (int j = 0; j < carrierOscillatorsPerNote; ++j)
        {
            moving[j] = increment[j] > zero;
            steps[j] = moving[j] ? one / increment[j] : zero;
            reach[j] = one + (wrapReachSlack * steps[j] + wrapReachMargin);
            crossings[j] = 2 + (int) ((float) (supersawPiece + 2) * maxIncrement[j]);
        }

        for (int done = 0; done < n; done += supersawPiece)
        {
            const int length = std::min (supersawPiece, n - done);
            const uint32_t inPiece = length == supersawPiece ? ~0u : (1u << length) - 1u;
            uint32_t near[carrierOscillatorsPerNote];
            for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                near[j] = stepsNearWrap (phase[j], steps[j], reach[j], moving[j], crossings[j]) & inPiece;

            // The uncorrected saws first, then polyBlep only at the steps that can be near a wrap
            // (the rising branch first, then the falling one, else 0), so that the phase
            // recursion runs without a branch on the data; elsewhere the correction would be a
            // subtraction of 0, which leaves the saw as it is.
            Lanes phases[supersawPiece][carrierOscillatorsPerNote], saws[supersawPiece][carrierOscillatorsPerNote];
            for (int k = 0; k < length; ++k)
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                {
                    const Lanes t = phase[j];
                    phases[k][j] = t;
                    saws[k][j] = two * t - one;
                    const Lanes advanced = t + increment[j];
                    phase[j] = advanced >= one ? advanced - one : advanced;
                }

            for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            {
                const Lanes dtj = increment[j], fallingFrom = one - dtj;
                for (uint32_t pending = near[j]; pending != 0; pending &= pending - 1u)
                {
                    const int k = __builtin_ctz (pending);
                    const Lanes t = phases[k][j];
                    const Lanes x1 = t / dtj;
                    const Lanes x2 = (t - one) / dtj;
                    const Lanes rising = two * x1 - x1 * x1 - one;
                    const Lanes falling = x2 * x2 + two * x2 + one;
                    saws[k][j] -= t < dtj ? rising : (t > fallingFrom ? falling : zero);
                }
            }

            Lanes noteSums[supersawPiece];
            for (int k = 0; k < length; ++k)
            {
                Lanes sum = zero;
                for (int j = 0; j < carrierOscillatorsPerNote; ++j)
                    sum += saws[k][j];
                noteSums[k] = sum;
            }

            // Each output takes its notes in order, as one note after another would add them:
            // eight steps at a time from the sums turned into one vector per note, then one by one.
            int k = 0;
            for (; k + laneWidth <= length; k += laneWidth)
            {
                Lanes notes[laneWidth];
                std::copy (noteSums + k, noteSums + k + laneWidth, notes);
                transposeEight (notes);
                for (int b = 0; b < numBanks; ++b)
                    for (int i = 0; i < carrierMaxNotes; ++i)
                    {
                        if (! sounding[i])
                            continue;
                        float* const out = outs[b] + done + k;
                        Lanes sum;
                        std::memcpy (&sum, out, sizeof (sum));
                        sum += levels[i] * notes[b * carrierMaxNotes + i];
                        storeEight (out, sum);
                    }
            }
            for (int b = 0; b < numBanks; ++b)
                for (int i = 0; i < carrierMaxNotes; ++i)
                {
                    if (! sounding[i])
                        continue;
                    float* const out = outs[b] + done;
                    const int lane = b * carrierMaxNotes + i;
                    for (int rest = k; rest < length; ++rest)
                        out[rest] += levels[i] * noteSums[rest][lane];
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
