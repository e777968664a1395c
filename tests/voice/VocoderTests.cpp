/*
 * Checks the channel vocoder. setup lays out analysis bands from 110 Hz to 8500 Hz at a fixed
 * ratio, plus left and right carrier bands shifted by the formant ratio. process follows each
 * analysis band's level with an attack/release envelope, smooths optional per-band gates, and adds
 * the carrier band outputs, weighted by level, gate and a common gain, to the outputs. shapeOf
 * reads filter shapes back from coefficients, and run() drives whole signals in chunks of 32 with
 * the attack at 0.3 of the release. The last test rebuilds process band by band and requires
 * matching output.
 */
#include <gtest/gtest.h>

#include "engine/voice/ChannelVocoder.h"

#include "tests/VoiceRenderSignal.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr float rate = 48000.0f;

    struct BandShape
    {
        double centreHz;
        double q;
    };

    /** Centre and Q read back from a band's coefficients. */
    BandShape shapeOf (const BandPass& f)
    {
        // Inverts the normalised cookbook band-pass, where a2 = (1 − α) / (1 + α) and a1 = −2 cos
        // w / (1 + α). The centre is w × rate / 2π and Q is sin w / (2α), taken at this file's 48
        // kHz.
        const double alpha = (1.0 - f.a2) / (1.0 + f.a2);
        const double w = std::acos (-f.a1 * (1.0 + alpha) / 2.0);
        return { w * rate / (2.0 * measure::pi), std::sin (w) / (2.0 * alpha) };
    }

    std::vector<float> sine (double hz, int samples, double amplitude = 0.5)
    {
        std::vector<float> x ((size_t) samples);
        for (int i = 0; i < samples; ++i)
            x[(size_t) i] = (float) (amplitude * std::sin (2.0 * measure::pi * hz * i / rate));
        return x;
    }

    std::vector<float> saw (double hz, int samples)
    {
        std::vector<float> x ((size_t) samples);
        for (int i = 0; i < samples; ++i)
        {
            const double p = std::fmod (hz * i / rate, 1.0);
            x[(size_t) i] = (float) (2.0 * p - 1.0);
        }
        return x;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    /** Runs the vocoder over whole signals in chunks of 32, as the renderer does. */
    Stereo run (ChannelVocoder& v, const std::vector<float>& modulator, const std::vector<float>& carrierL,
                const std::vector<float>& carrierR, float react = 15.0f, const float* gates = nullptr, bool freeze = false)
    {
        // The outputs start at zero and take the modulator's length, so both carriers must be at
        // least as long.
        Stereo out { std::vector<float> (modulator.size(), 0.0f), std::vector<float> (modulator.size(), 0.0f) };
        for (size_t pos = 0; pos < modulator.size(); pos += 32)
        {
            const int n = (int) std::min<size_t> (32, modulator.size() - pos);
            v.process (modulator.data() + pos, carrierL.data() + pos, carrierR.data() + pos, out.left.data() + pos,
                       out.right.data() + pos, n, 0.3f * react, react, gates, freeze);
        }
        return out;
    }

    // prepare comes before setup. The defaults give formant ratio 1 and sharpness 0.5.
    ChannelVocoder preparedVocoder (int bands, float ratio = 1.0f, float sharp = 0.5f)
    {
        ChannelVocoder v;
        v.prepare (rate);
        v.setup (bands, ratio, sharp);
        return v;
    }
}

// Each row holds a band count and sharpness, the count setup keeps (2 becomes 4, 100 becomes 40),
// centres, the neighbour ratio, Q and gain. The ratio is (8500 / 110)^(1/(n − 1)), about 2.385 for
// 6 bands. Q is (3.5 × sharp + 0.9) / (r − 1/r), e.g. 2.65 / 0.4616 ≈ 5.74 for 20 bands. Gain is
// 26 / √n × (1 + 0.6 × sharp), e.g. 26 / √6 × 1.3 ≈ 13.8.
TEST (VocoderBands, BandsAreSpacedGeometricallyWithQAndGainFromSharpAndCount)
{
    struct Case { int bands; float sharp; int expectedBands; std::vector<double> centres; double ratio; double q; double gain; };
    const Case cases[] = {
        { 6, 0.5f, 6, { 110.0, 262.4, 626.0, 1493.5, 3563.0, 8500.0 }, 2.3853, 1.35, 13.8 },
        { 20, 0.5f, 20, { 110.0 }, 1.2571, 5.74, 7.56 },
        { 20, 0.0f, 20, { 110.0 }, 1.2571, 0.9 / (1.2571 - 1.0 / 1.2571), 26.0 / std::sqrt (20.0) },
        { 2, 1.0f, 4, { 110.0, 468.5, 1995.6, 8500.0 }, 4.2594, 4.4 / (4.2594 - 1.0 / 4.2594), 26.0 / 2.0 * 1.6 },
        { 100, 0.5f, 40, { 110.0 }, std::pow (8500.0 / 110.0, 1.0 / 39.0), 3.5 * 0.5 + 0.9, 26.0 / std::sqrt (40.0) * 1.3 },
    };
    for (const auto& c : cases)
    {
        auto v = preparedVocoder (c.bands);
        // setup runs again with the row's sharpness, since preparedVocoder always uses 0.5.
        v.setup (c.bands, 1.0f, c.sharp);
        ASSERT_EQ (v.numBands, c.expectedBands) << c.bands;
        EXPECT_NEAR (v.gain, c.gain, 0.01 * c.gain) << c.bands;
        for (size_t i = 0; i < c.centres.size(); ++i)
            EXPECT_NEAR (shapeOf (v.analysis.band ((int) i)).centreHz, c.centres[i], 0.002 * c.centres[i]) << c.bands << " band " << i;
        for (int i = 1; i < v.numBands; ++i)
            EXPECT_NEAR (shapeOf (v.analysis.band (i)).centreHz / shapeOf (v.analysis.band (i - 1)).centreHz, c.ratio, 0.002 * c.ratio);
        // The 100-band row stores only the numerator 2.65, so it is divided by r − 1/r here.
        const double q = c.bands == 100 ? c.q / (c.ratio - 1.0 / c.ratio) : c.q;
        EXPECT_NEAR (shapeOf (v.analysis.band (0)).q, q, 0.01 * q) << c.bands;
    }
}

TEST (VocoderBands, OnlyTheCarrierBandsMoveWithTheFormantRatioAndStopBelowNyquist)
{
    for (float ratio : { 2.0f, 0.5f, 3.0f })
    {
        // Carrier centres are the analysis centres times the ratio, capped at 0.45 × 48000 = 21600
        // Hz. At ratio 3 the top band's 25500 Hz is capped, while the analysis top band stays at
        // 8500 Hz.
        const auto v = preparedVocoder (20, ratio);
        for (int i = 0; i < v.numBands; ++i)
        {
            const double analysis = shapeOf (v.analysis.band (i)).centreHz;
            const double expected = std::min (analysis * ratio, 0.45 * rate);
            EXPECT_NEAR (shapeOf (v.carrierBandsL.band (i)).centreHz, expected, 0.002 * expected) << ratio << " band " << i;
            EXPECT_NEAR (shapeOf (v.carrierBandsR.band (i)).centreHz, expected, 0.002 * expected) << ratio << " band " << i;
        }
        EXPECT_NEAR (shapeOf (v.analysis.band (19)).centreHz, 8500.0, 20.0);
    }
}

// Both vocoders run the same signals, and one is set up again with its current values in between.
// Their next outputs must match bit for bit, so a repeated setup with unchanged values has to keep
// the running filter and envelope state.
TEST (VocoderBands, SettingUpAgainWithTheSameValuesLeavesTheFiltersRunningUndisturbed)
{
    auto steady = preparedVocoder (20);
    auto again = preparedVocoder (20);
    const auto modulator = saw (150.0, 4800);
    const auto carrier = saw (220.0, 4800);
    run (steady, modulator, carrier, carrier);
    run (again, modulator, carrier, carrier);
    again.setup (20, 1.0f, 0.5f);
    const auto a = run (steady, modulator, carrier, carrier);
    const auto b = run (again, modulator, carrier, carrier);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (VocoderSound, TheCarrierSoundsWhereTheModulatorHasEnergy)
{
    // A 1 kHz modulator lets the carrier's harmonics near 1 kHz through, or near 2 kHz with the bands
    // an octave up. The carrier's harmonics all have the same level, so only the bands shape the output.
    const int n = 48000;
    const auto modulator = sine (1000.0, n);
    std::vector<float> carrier ((size_t) n, 0.0f);
    // The carrier is every 100 Hz harmonic below 21600 Hz, each at amplitude 0.02.
    for (int h = 1; h * 100.0 < 0.45 * rate; ++h)
    {
        const auto partial = sine (100.0 * h, n, 0.02);
        for (int i = 0; i < n; ++i)
            carrier[(size_t) i] += partial[(size_t) i];
    }
    for (float ratio : { 1.0f, 2.0f })
    {
        auto v = preparedVocoder (20, ratio);
        const auto out = run (v, modulator, carrier, carrier);
        const double at = measure::amplitudeAt (out.left, 1000.0 * ratio, rate, 9600, 38400);
        // The far points are scaled by the ratio twice: 300 and 4000 Hz at ratio 1, 600 and 16000
        // Hz at ratio 2. Each must be more than 9 dB below the level at 1000 × ratio Hz.
        for (double away : { 300.0, 4000.0 * ratio })
            EXPECT_GT (measure::toDb (at / measure::amplitudeAt (out.left, away * ratio, rate, 9600, 38400)), 9.0)
                << "ratio " << ratio << " at " << away;
        EXPECT_EQ (out.left, out.right) << "the same carrier on both sides gives the same output";
    }
}

// With either input silent the output must be exact zeros, as each band's output is its level
// times its carrier band output.
TEST (VocoderSound, SilenceOnEitherInputGivesSilence)
{
    const int n = 9600;
    const std::vector<float> silent ((size_t) n, 0.0f);
    auto noCarrier = preparedVocoder (20);
    const auto a = run (noCarrier, saw (150.0, n), silent, silent);
    EXPECT_EQ (measure::peak (a.left), 0.0);

    auto noModulator = preparedVocoder (20);
    const auto b = run (noModulator, silent, saw (150.0, n), saw (150.0, n));
    EXPECT_EQ (measure::peak (b.left), 0.0);
}

// A tone at band 19's centre sets its envelope. 96 silent samples let the analysis filter ring
// out, then one release time of silence (react ms, e.g. 720 samples for 15 ms) must bring the
// envelope to e^-1 ≈ 0.368 of its starting value, within 0.03.
TEST (VocoderSound, BandLevelsFallWithTheReleaseTime)
{
    struct Case { float react; };
    for (const auto& c : { Case { 2.0f }, Case { 15.0f }, Case { 200.0f } })
    {
        auto v = preparedVocoder (20);
        const int band = 19;   // 8.5 kHz: its filter rings for a fraction of a millisecond
        const double centre = shapeOf (v.analysis.band (band)).centreHz;
        const int toneLength = 48000;
        auto modulator = sine (centre, toneLength);
        const auto carrier = saw (100.0, toneLength);
        run (v, modulator, carrier, carrier, c.react);
        const float before = v.envelopes[band];
        const int releaseSamples = (int) std::round (c.react * 0.001f * rate);
        const int ringing = 96;   // the analysis filter's own decay, 2 ms
        const std::vector<float> silence ((size_t) (ringing + releaseSamples), 0.0f);
        run (v, std::vector<float> (silence.begin(), silence.begin() + ringing), silence, silence, c.react);
        const float start = v.envelopes[band];
        run (v, std::vector<float> (silence.begin(), silence.begin() + releaseSamples), silence, silence, c.react);
        EXPECT_LT (start, before);
        EXPECT_NEAR (v.envelopes[band] / start, std::exp (-1.0), 0.03) << "react " << c.react;
    }
}

// An attack of 0.01 ms with a release of 0.5 ms must give the same 32 samples as 0.5 ms and 2 ms.
// These are the floors the reference below applies with std::max.
TEST (VocoderSound, AttackAndReleaseTimesStopAtTheirFloors)
{
    const int n = 4800;
    const auto modulator = saw (150.0, n);
    const auto carrier = saw (220.0, n);
    auto floor = preparedVocoder (20);
    auto below = preparedVocoder (20);
    Stereo a { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
    Stereo b = a;
    floor.process (modulator.data(), carrier.data(), carrier.data(), a.left.data(), a.right.data(), 32, 0.5f, 2.0f, nullptr, false);
    below.process (modulator.data(), carrier.data(), carrier.data(), b.left.data(), b.right.data(), 32, 0.01f, 0.5f, nullptr, false);
    EXPECT_EQ (a.left, b.left);
}

// Under freeze the envelopes keep exactly the values left by the modulated run, while the carrier
// still sounds through them. Without freeze the silent modulator drives the levels down until the
// output is nearly silent.
TEST (VocoderSound, FreezeHoldsEveryBandLevelWhileTheCarrierGoesOnSounding)
{
    const int n = 24000;
    auto v = preparedVocoder (20);
    const auto carrier = saw (110.0, n);
    run (v, saw (150.0, n), carrier, carrier);
    std::vector<float> held (v.envelopes, v.envelopes + 20);
    const std::vector<float> silent ((size_t) n, 0.0f);
    const auto frozen = run (v, silent, carrier, carrier, 15.0f, nullptr, true);
    EXPECT_EQ (std::vector<float> (v.envelopes, v.envelopes + 20), held);
    EXPECT_GT (measure::rms (frozen.left, (size_t) n / 2), 0.05);

    const auto thawed = run (v, silent, carrier, carrier);
    EXPECT_LT (measure::rms (thawed.left, (size_t) n / 2), 1.0e-4) << "without freeze the silent modulator closes the bands";
}

// 192 samples at 48 kHz are 4 ms, one time constant of the gate smoothing. Band 5 falls from 1 to
// e^-1 ≈ 0.368, band 6 to 0.25 + 0.75 × 0.368 ≈ 0.526, and band 4 stays open at 1. Another 4 ms
// with null gates takes band 5 toward 1 by the same fraction: 1 − 0.632 × 0.368 ≈ 0.767.
TEST (VocoderGates, AClosedBandFadesWithFourMillisecondSmoothingAndNullGatesStayOpen)
{
    auto v = preparedVocoder (20);
    float gates[vocoderMaxBands];
    std::fill (std::begin (gates), std::end (gates), 1.0f);
    gates[5] = 0.0f;
    gates[6] = 0.25f;
    const int n = 192;   // 4 ms
    const std::vector<float> silent ((size_t) n, 0.0f);
    run (v, silent, silent, silent, 15.0f, gates);
    const double decay = std::exp (-1.0);   // one time constant
    EXPECT_NEAR (v.gateLevels[5], decay, 1.0e-3);
    EXPECT_NEAR (v.gateLevels[6], 0.25 + 0.75 * decay, 1.0e-3);
    EXPECT_EQ (v.gateLevels[4], 1.0f);

    run (v, silent, silent, silent);
    EXPECT_NEAR (v.gateLevels[5], 1.0 - (1.0 - decay) * decay, 1.0e-3)
        << "null gates lead every band back to open";
}

TEST (VocoderLanes, BandsProcessedSideBySideMatchTheBandByBandDefinition)
{
    // The plain description: each band over every sample, with its own three filters, envelope and gate.
    struct Reference
    {
        BandPass analysis[vocoderMaxBands], left[vocoderMaxBands], right[vocoderMaxBands];
        float envelopes[vocoderMaxBands] {}, gates[vocoderMaxBands] {};

        void process (const ChannelVocoder& layout, const float* m, const float* cl, const float* cr, float* outL, float* outR,
                      int n, float attackMs, float releaseMs, const float* gateTargets, bool freeze)
        {
            // Attack and release times have floors of 0.5 ms and 2 ms. Each coefficient is the
            // per-sample decay of a one-pole filter with that time constant.
            const float A = std::exp (-1.0f / (std::max (attackMs, 0.5f) * 0.001f * rate));
            const float R = std::exp (-1.0f / (std::max (releaseMs, 2.0f) * 0.001f * rate));
            // kg moves a gate 1 − e^(-1/192) of the remaining distance each sample at 48 kHz, so 4
            // ms covers 1 − e^-1 of a step.
            const float kg = 1.0f - std::exp (-1.0f / (0.004f * rate));
            for (int i = 0; i < layout.numBands; ++i)
            {
                float e = envelopes[i], g = gates[i];
                const float gt = gateTargets != nullptr ? gateTargets[i] : 1.0f;
                for (int k = 0; k < n; ++k)
                {
                    // Under freeze neither the envelope nor the analysis filter advances, while
                    // the gate and carrier filters keep running.
                    if (! freeze)
                    {
                        const float a = std::abs (analysis[i].process (m[k]));
                        // The envelope follows the rectified band output, using A while rising and
                        // R while falling.
                        e = a + (e - a) * (a > e ? A : R);
                    }
                    g += kg * (gt - g);
                    const float v = g * e * layout.gain;
                    // Results are added to the outputs, so the caller's buffers must start at
                    // zero.
                    outL[k] += v * left[i].process (cl[k]);
                    outR[k] += v * right[i].process (cr[k]);
                }
                envelopes[i] = e;
                gates[i] = g;
            }
        }
    };

    const int n = 4800;
    const auto modulator = saw (173.0, n);
    const auto carrierL = saw (110.0, n);
    const auto carrierR = saw (110.7, n);
    float pattern[vocoderMaxBands];
    for (int b = 0; b < vocoderMaxBands; ++b)
        pattern[b] = b % 3 == 0 ? 0.0f : 1.0f;

    for (int bands : { 4, 6, 8, 13, 20, 33, 40 })
        for (bool freeze : { false, true })
            for (const float* gates : { (const float*) nullptr, (const float*) pattern })
            {
                // Ratio 1.3 sets the carrier bands apart from the analysis bands. The reference
                // copies all three filter sets and the starting gate levels so both begin alike,
                // and the reference's envelopes start at zero.
                auto v = preparedVocoder (bands, 1.3f);
                Reference ref;
                for (int i = 0; i < v.numBands; ++i)
                {
                    ref.analysis[i] = v.analysis.band (i);
                    ref.left[i] = v.carrierBandsL.band (i);
                    ref.right[i] = v.carrierBandsR.band (i);
                    ref.gates[i] = v.gateLevels[i];
                }
                Stereo a { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
                Stereo b = a;
                // A first pass without freeze gives the bands levels for the frozen pass to keep. Calls of
                // whole and ragged lengths reach both the full pieces and the samples left over.
                const int lengths[] = { 32, 13, 45, 7, 64 };
                for (int pass = 0; pass < 2; ++pass)
                    for (int pos = 0, call = 0; pos < n; ++call)
                    {
                        const bool f = freeze && pass == 1;
                        // Call lengths cycle 32, 13, 45, 7, 64 (161 samples per cycle), clipped at
                        // the end of the signal. Both passes restart at sample 0 and add onto the
                        // same buffers on each side.
                        const int len = std::min (lengths[call % 5], n - pos);
                        v.process (modulator.data() + pos, carrierL.data() + pos, carrierR.data() + pos, a.left.data() + pos,
                                   a.right.data() + pos, len, 4.5f, 15.0f, gates, f);
                        ref.process (v, modulator.data() + pos, carrierL.data() + pos, carrierR.data() + pos, b.left.data() + pos,
                                     b.right.data() + pos, len, 4.5f, 15.0f, gates, f);
                        pos += len;
                    }
                // The tolerance is 1e-5 of the reference's peak, with a 1e-3 floor on that peak
                // for near-silent output.
                const double scale = std::max (measure::peak (b.left), 1.0e-3);
                for (int k = 0; k < n; ++k)
                {
                    ASSERT_NEAR (a.left[(size_t) k], b.left[(size_t) k], 1.0e-5 * scale) << bands << " bands, sample " << k;
                    ASSERT_NEAR (a.right[(size_t) k], b.right[(size_t) k], 1.0e-5 * scale) << bands << " bands, sample " << k;
                }
                // Bands beyond numBands must keep zero analysis filter state.
                for (int i = v.numBands; i < vocoderMaxBands; ++i)
                    ASSERT_EQ (v.analysis.s1[i], 0.0f) << "band " << i << " beyond the count is left alone";
            }
}
