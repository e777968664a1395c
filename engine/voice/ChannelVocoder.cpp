#include "engine/voice/ChannelVocoder.h"

#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>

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

    // One group of eight bands over one piece of at most 32 samples. The bands' own arithmetic
    // follows the band-by-band description exactly; only the order of summing bands differs.
    template <bool freeze>
    inline __attribute__ ((always_inline)) void processLanes (ChannelVocoder& v, int base, const float* modulator, const float* carrierL, const float* carrierR,
                       float (&accL)[pieceLength][lanes], float (&accR)[pieceLength][lanes], int n,
                       const Coefficients& co, const float* gates) noexcept
    {
        float ab0[lanes], ab2[lanes], aa1[lanes], aa2[lanes], as1[lanes], as2[lanes];
        float lb0[lanes], lb2[lanes], la1[lanes], la2[lanes], ls1[lanes], ls2[lanes];
        float rb0[lanes], rb2[lanes], ra1[lanes], ra2[lanes], rs1[lanes], rs2[lanes];
        float env[lanes], gate[lanes], gateTarget[lanes], weight[lanes];

        for (int j = 0; j < lanes; ++j)
        {
            const int i = base + j;
            ab0[j] = v.analysis.b0[i]; ab2[j] = v.analysis.b2[i]; aa1[j] = v.analysis.a1[i]; aa2[j] = v.analysis.a2[i];
            as1[j] = v.analysis.s1[i]; as2[j] = v.analysis.s2[i];
            lb0[j] = v.carrierBandsL.b0[i]; lb2[j] = v.carrierBandsL.b2[i]; la1[j] = v.carrierBandsL.a1[i]; la2[j] = v.carrierBandsL.a2[i];
            ls1[j] = v.carrierBandsL.s1[i]; ls2[j] = v.carrierBandsL.s2[i];
            rb0[j] = v.carrierBandsR.b0[i]; rb2[j] = v.carrierBandsR.b2[i]; ra1[j] = v.carrierBandsR.a1[i]; ra2[j] = v.carrierBandsR.a2[i];
            rs1[j] = v.carrierBandsR.s1[i]; rs2[j] = v.carrierBandsR.s2[i];
            env[j] = v.envelopes[i];
            gate[j] = v.gateLevels[i];
            gateTarget[j] = gates != nullptr ? gates[i] : 1.0f;
            // Lanes beyond the band count run along in the registers but add nothing and are not stored.
            weight[j] = i < v.numBands ? v.gain : 0.0f;
        }

        for (int k = 0; k < n; ++k)
        {
            const float x = modulator[k];
            const float cl = carrierL[k];
            const float cr = carrierR[k];

            for (int j = 0; j < lanes; ++j)
            {
                if constexpr (! freeze)
                {
                    const float y = ab0[j] * x + as1[j];
                    as1[j] = as2[j] - aa1[j] * y;
                    as2[j] = ab2[j] * x - aa2[j] * y;
                    const float a = std::abs (y);
                    env[j] = a + (env[j] - a) * (a > env[j] ? co.attack : co.release);
                }

                gate[j] += co.gateStep * (gateTarget[j] - gate[j]);
                const float level = gate[j] * env[j] * weight[j];

                const float yl = lb0[j] * cl + ls1[j];
                ls1[j] = ls2[j] - la1[j] * yl;
                ls2[j] = lb2[j] * cl - la2[j] * yl;

                const float yr = rb0[j] * cr + rs1[j];
                rs1[j] = rs2[j] - ra1[j] * yr;
                rs2[j] = rb2[j] * cr - ra2[j] * yr;

                accL[k][j] += level * yl;
                accR[k][j] += level * yr;
            }
        }

        const int used = std::min (lanes, v.numBands - base);
        for (int j = 0; j < used; ++j)
        {
            const int i = base + j;
            v.analysis.s1[i] = as1[j]; v.analysis.s2[i] = as2[j];
            v.carrierBandsL.s1[i] = ls1[j]; v.carrierBandsL.s2[i] = ls2[j];
            v.carrierBandsR.s1[i] = rs1[j]; v.carrierBandsR.s2[i] = rs2[j];
            v.envelopes[i] = env[j];
            v.gateLevels[i] = gate[j];
        }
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

    for (int i = 0; i < n; ++i)
    {
        BandPass f;
        makeBandPass (f, centres[i] * formantRatio, bandQ, sampleRate);
        carrierBandsL.setCoefficients (i, f);
        carrierBandsR.setCoefficients (i, f);
    }
}

// The band lanes are independent: a processor with AVX2 takes eight bands per instruction, others
// four. The arithmetic of each band is the same in both versions (no fused multiply-add), so the
// output does not depend on the machine.
ROSTVERK_WIDE_LANES
void ChannelVocoder::process (const float* modulator, const float* carrierL, const float* carrierR, float* outL, float* outR,
                              int n, float attackMs, float releaseMs, const float* gates, bool freeze) noexcept
{
    const Coefficients co { std::exp (-1.0f / (std::max (attackMs, minAttackMs) * secondsPerMs * sampleRate)),
                            std::exp (-1.0f / (std::max (releaseMs, minReleaseMs) * secondsPerMs * sampleRate)),
                            1.0f - std::exp (-1.0f / (gateSmoothingSeconds * sampleRate)) };

    for (int pos = 0; pos < n; pos += pieceLength)
    {
        const int len = std::min (pieceLength, n - pos);
        float accL[pieceLength][lanes] {};
        float accR[pieceLength][lanes] {};

        for (int base = 0; base < numBands; base += lanes)
        {
            if (freeze)
                processLanes<true> (*this, base, modulator + pos, carrierL + pos, carrierR + pos, accL, accR, len, co, gates);
            else
                processLanes<false> (*this, base, modulator + pos, carrierL + pos, carrierR + pos, accL, accR, len, co, gates);
        }

        for (int k = 0; k < len; ++k)
        {
            float sumL = 0.0f;
            float sumR = 0.0f;
            for (int j = 0; j < lanes; ++j)
            {
                sumL += accL[k][j];
                sumR += accR[k][j];
            }
            outL[pos + k] += sumL;
            outR[pos + k] += sumR;
        }
    }
}
