#include "engine/voice/ChannelVocoder.h"

#include "platform/LaneVectors.h"
#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr float lowestCentreHz = 110.0f;    // centre of band 0
    constexpr float highestCentreHz = 8500.0f;  // centre of the top band
    constexpr float sharpQScale = 3.5f;         // Q factor per unit of sharp
    constexpr float baseQFactor = 0.9f;         // Q factor at sharp 0, before the band-spacing term
    constexpr float gainScale = 26.0f;          // output gain times the square root of the band count
    constexpr float sharpGainScale = 0.6f;      // extra output gain per unit of sharp
    constexpr float minAttackMs = 0.5f;
    constexpr float minReleaseMs = 2.0f;
    constexpr float gateSmoothingSeconds = 0.004f;
    constexpr float secondsPerMs = 0.001f;
    constexpr int lanes = 8;                    // bands processed together
    constexpr int pieceLength = 32;             // samples per pass over the bands
    static_assert (vocoderMaxBands % lanes == 0, "band arrays hold whole groups of lanes");

    struct Coefficients
    {
        float attack;
        float release;
        float gateStep;
    };

    using Lanes = EightLanes;
    using LaneBits = int32_t __attribute__ ((vector_size (32)));
    constexpr int32_t signBit = INT32_MIN;

    /** Eight bands of one of the band arrays, which are aligned for whole vectors. */
    inline __attribute__ ((always_inline)) const Lanes& lanesOf (const float* bands) noexcept
    {
        return *reinterpret_cast<const Lanes*> (bands);
    }

    inline __attribute__ ((always_inline)) void load (Lanes& v, const float* from) noexcept
    {
        std::memcpy (&v, from, sizeof v);
    }

    inline __attribute__ ((always_inline)) void store (float* to, const Lanes& v, int count) noexcept
    {
        // A whole group, every group but perhaps the last, is one vector store rather than a call.
        if (count == lanes)
            storeEight (to, v);
        else
            std::memcpy (to, &v, sizeof (float) * (size_t) count);
    }

    /** The lanes of two vectors that are equal bit for bit. */
    inline __attribute__ ((always_inline)) bool sameBits (const Lanes& a, const Lanes& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** One group of eight bands over a piece, its filters, envelope followers and gates in
        registers, adding each sample's eight band outputs into that sample's lanes (the first
        group starting them from 0). A settled gate is one that its smoothing step no longer
        moves: it is held as it is instead of being stepped to the same value. */
    template <bool freeze, bool firstGroup, bool gateSettled>
    inline __attribute__ ((always_inline)) void processGroup (ChannelVocoder& v, int base, const float* modulator, const float* carrierL,
                                                              const float* carrierR, Lanes* accL, Lanes* accR, int n,
                                                              const Coefficients& co, const Lanes& gateTarget, const Lanes& weight) noexcept
    {
        const Lanes attack = Lanes {} + co.attack, release = Lanes {} + co.release;
        Lanes analysis1 = lanesOf (v.analysis.s1 + base);
        Lanes analysis2 = lanesOf (v.analysis.s2 + base);
        Lanes left1 = lanesOf (v.carrierBandsL.s1 + base);
        Lanes left2 = lanesOf (v.carrierBandsL.s2 + base);
        Lanes right1 = lanesOf (v.carrierBandsR.s1 + base);
        Lanes right2 = lanesOf (v.carrierBandsR.s2 + base);
        Lanes envelope, gate;
        load (envelope, v.envelopes + base);
        load (gate, v.gateLevels + base);

        for (int k = 0; k < n; ++k)
        {
            const float x = modulator[k];
            const float cl = carrierL[k];
            const float cr = carrierR[k];

            // b2 is exactly -b0, so b0 * x + s1 is s1 - b2 * x: one product serves both.
            if constexpr (! freeze)
            {
                const Lanes fed = lanesOf (v.analysis.b2 + base) * x;
                const Lanes y = analysis1 - fed;
                analysis1 = analysis2 - lanesOf (v.analysis.a1 + base) * y;
                analysis2 = fed - lanesOf (v.analysis.a2 + base) * y;
                const Lanes a = (Lanes) ((LaneBits) y & ~signBit);
                envelope = a + (envelope - a) * (a > envelope ? attack : release);
            }

            if constexpr (! gateSettled)
                gate += co.gateStep * (gateTarget - gate);
            const Lanes level = gate * envelope * weight;

            const Lanes fedL = lanesOf (v.carrierBandsL.b2 + base) * cl;
            const Lanes yl = left1 - fedL;
            left1 = left2 - lanesOf (v.carrierBandsL.a1 + base) * yl;
            left2 = fedL - lanesOf (v.carrierBandsL.a2 + base) * yl;

            const Lanes fedR = lanesOf (v.carrierBandsR.b2 + base) * cr;
            const Lanes yr = right1 - fedR;
            right1 = right2 - lanesOf (v.carrierBandsR.a1 + base) * yr;
            right2 = fedR - lanesOf (v.carrierBandsR.a2 + base) * yr;

            if constexpr (firstGroup)
            {
                accL[k] = Lanes {} + level * yl;
                accR[k] = Lanes {} + level * yr;
            }
            else
            {
                accL[k] += level * yl;
                accR[k] += level * yr;
            }
        }

        const int used = std::min (lanes, v.numBands - base);
        store (v.analysis.s1 + base, analysis1, used);
        store (v.analysis.s2 + base, analysis2, used);
        store (v.carrierBandsL.s1 + base, left1, used);
        store (v.carrierBandsL.s2 + base, left2, used);
        store (v.carrierBandsR.s1 + base, right1, used);
        store (v.carrierBandsR.s2 + base, right2, used);
        store (v.envelopes + base, envelope, used);
        store (v.gateLevels + base, gate, used);
    }

    template <bool freeze, bool firstGroup>
    inline __attribute__ ((always_inline)) void processGroup (ChannelVocoder& v, int base, const float* modulator, const float* carrierL,
                                                              const float* carrierR, Lanes* accL, Lanes* accR, int n,
                                                              const Coefficients& co, const float* gates) noexcept
    {
        // Whole vectors rather than lane by lane: a vector read straight after eight lane writes
        // has to wait for them to reach memory.
        Lanes gate, gateTarget = Lanes {} + 1.0f;
        load (gate, v.gateLevels + base);
        if (gates != nullptr)
            load (gateTarget, gates + base);
        // Lanes beyond the band count run along but add nothing and are not stored.
        const LaneBits band = LaneBits { 0, 1, 2, 3, 4, 5, 6, 7 } + base;
        const Lanes weight = band < v.numBands ? v.gain - Lanes {} : Lanes {};

        if (sameBits (gate + co.gateStep * (gateTarget - gate), gate))
            processGroup<freeze, firstGroup, true> (v, base, modulator, carrierL, carrierR, accL, accR, n, co, gateTarget, weight);
        else
            processGroup<freeze, firstGroup, false> (v, base, modulator, carrierL, carrierR, accL, accR, n, co, gateTarget, weight);
    }

    /** Adds the sum of the lanes of sums[k], taken in lane order, to out[k]. Eight samples at a
        time are turned so that one vector holds one lane of each, and the lanes are added a vector
        at a time: the same additions in the same order for every sample, in far fewer instructions. */
    inline __attribute__ ((always_inline)) void addLaneSums (const Lanes* sums, float* out, int n) noexcept
    {
        static_assert (lanes == 8, "the turn is written for eight lanes");
        int k = 0;
        for (; k + lanes <= n; k += lanes)
        {
            Lanes columns[lanes];
            std::copy (sums + k, sums + k + lanes, columns);
            transposeEight (columns);
            Lanes sum = Lanes {} + columns[0];
            for (int j = 1; j < lanes; ++j)
                sum += columns[j];
            Lanes before;
            load (before, out + k);
            store (out + k, before + sum, lanes);
        }
        for (; k < n; ++k)
        {
            float sum = 0.0f;
            for (int j = 0; j < lanes; ++j)
                sum += sums[k][j];
            out[k] += sum;
        }
    }

    // Every band over one piece of at most 32 samples, a group of eight bands at a time. The
    // bands' own arithmetic follows the band-by-band description exactly; only the order of
    // summing bands differs: per sample the groups add into eight lanes in group order, then the
    // lanes are summed in order.
    template <bool freeze>
    inline __attribute__ ((always_inline)) void processBands (ChannelVocoder& v, const float* modulator, const float* carrierL,
                                                              const float* carrierR, float* outL, float* outR, int n,
                                                              const Coefficients& co, const float* gates) noexcept
    {
        const int groups = (v.numBands + lanes - 1) / lanes;
        Lanes accL[pieceLength], accR[pieceLength];
        if (groups == 0)
        {
            std::fill (accL, accL + n, Lanes {});
            std::fill (accR, accR + n, Lanes {});
        }
        else
            processGroup<freeze, true> (v, 0, modulator, carrierL, carrierR, accL, accR, n, co, gates);
        for (int g = 1; g < groups; ++g)
            processGroup<freeze, false> (v, g * lanes, modulator, carrierL, carrierR, accL, accR, n, co, gates);

        addLaneSums (accL, outL, n);
        addLaneSums (accR, outR, n);
    }
}

void BandPassLanes::setCoefficients (int i, const BandPass& f) noexcept
{
    b0[i] = f.b0;
    b2[i] = f.b2;
    a1[i] = f.a1;
    a2[i] = f.a2;
}

BandPass BandPassLanes::band (int i) const noexcept
{
    return { b0[i], b2[i], a1[i], a2[i], s1[i], s2[i] };
}

void ChannelVocoder::prepare (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    numBands = 0;
    std::fill (std::begin (envelopes), std::end (envelopes), 0.0f);
    std::fill (std::begin (gateLevels), std::end (gateLevels), 1.0f);
}

void ChannelVocoder::setup (int bands, float newFormantRatio, float newSharp) noexcept
{
    const int n = bands < vocoderMinBands ? vocoderMinBands : std::min (vocoderMaxBands, bands);
    if (n == numBands && newFormantRatio == formantRatio && newSharp == sharp)
        return;

    // The mouth LFO changes only the ratio, chunk after chunk; the analysis bands and the centres
    // depend on the count and sharp alone and are laid out again only when those change.
    const bool layoutChanged = n != numBands || newSharp != sharp;
    numBands = n;
    formantRatio = newFormantRatio;
    sharp = newSharp;

    if (layoutChanged)
    {
        const float spacing = std::pow (highestCentreHz / lowestCentreHz, 1.0f / (float) std::max (n - 1, 1));
        bandQ = (sharpQScale * sharp + baseQFactor) / (spacing - 1.0f / spacing);
        for (int i = 0; i < n; ++i)
        {
            centres[i] = lowestCentreHz * std::pow (spacing, (float) i);
            BandPass f;
            makeBandPass (f, centres[i], bandQ, sampleRate);
            analysis.setCoefficients (i, f);
        }
        gain = gainScale / std::sqrt ((float) n) * (1.0f + sharpGainScale * sharp);
    }

    // As makeBandPass band by band, with the angles and the divisions taken eight bands at a time.
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        alignas (32) float angles[vocoderMaxBands], sines[vocoderMaxBands], cosines[vocoderMaxBands];
        for (int i = 0; i < n; ++i)
            angles[i] = bandPassAngle (centres[i] * formantRatio, sampleRate);
        for (int i = 0; i < n; ++i)
        {
            sines[i] = std::sin (angles[i]);
            cosines[i] = std::cos (angles[i]);
        }
        const float q = bandPassQ (bandQ);
        auto& to = carrierBandsL;
        for (int i = 0; i < n; ++i)
            bandPassCoefficients (sines[i], cosines[i], q, to.b0[i], to.b2[i], to.a1[i], to.a2[i]);
        std::copy (to.b0, to.b0 + n, carrierBandsR.b0);
        std::copy (to.b2, to.b2 + n, carrierBandsR.b2);
        std::copy (to.a1, to.a1 + n, carrierBandsR.a1);
        std::copy (to.a2, to.a2 + n, carrierBandsR.a2);
    });
}

// The band lanes are independent: a processor with AVX2 takes eight bands per instruction, others
// four. The arithmetic of each band is the same in both versions (no fused multiply-add), so the
// output does not depend on the machine.
void ChannelVocoder::process (const float* modulator, const float* carrierL, const float* carrierR, float* outL, float* outR,
                              int n, float attackMs, float releaseMs, const float* gates, bool freeze) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        const Coefficients co { std::exp (-1.0f / (std::max (attackMs, minAttackMs) * secondsPerMs * sampleRate)),
                                std::exp (-1.0f / (std::max (releaseMs, minReleaseMs) * secondsPerMs * sampleRate)),
                                1.0f - std::exp (-1.0f / (gateSmoothingSeconds * sampleRate)) };

        for (int pos = 0; pos < n; pos += pieceLength)
        {
            const int len = std::min (pieceLength, n - pos);
            if (freeze)
                processBands<true> (*this, modulator + pos, carrierL + pos, carrierR + pos, outL + pos, outR + pos, len, co, gates);
            else
                processBands<false> (*this, modulator + pos, carrierL + pos, carrierR + pos, outL + pos, outR + pos, len, co, gates);
        }
    });
}
