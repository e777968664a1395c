/*
 * Tests CarrierBank, which renders notes from one of five sources (saw, square, pulse, supersaw,
 * noise) into a float buffer. prepare takes a phase offset and a noise seed and must come before
 * rendering. render takes the source, per-note frequencies and amplitudes, a note count, a detune,
 * an output span and a sample rate. The bank keeps its phases and noise state between calls, so a
 * buffer can be rendered in chunks. The tests compare spectra from the measure helpers with
 * analytic harmonic levels, and check aliasing, supersaw spread, noise level and sequence, and
 * silent or invalid notes.
 */
#include <gtest/gtest.h>

#include "engine/voice/CarrierBank.h"

#include "tests/VoiceRenderSignal.h"

#include <cmath>
#include <vector>

namespace
{
    // Every render and measurement here uses this 48 kHz rate.
    constexpr float rate = 48000.0f;

    // Renders in chunks of chunk samples, with a shorter last chunk: 100 samples at 32 become 32,
    // 32, 32 and 4. The note count comes from freqs.size(), so amps must be at least as long.
    std::vector<float> renderBank (CarrierBank& bank, int source, std::vector<float> freqs, std::vector<float> amps,
                                   float detune, int samples, int chunk = 32)
    {
        std::vector<float> out ((size_t) samples, 0.0f);
        for (int pos = 0; pos < samples; pos += chunk)
            bank.render (source, freqs.data(), amps.data(), (int) freqs.size(), detune, out.data() + pos,
                         std::min (chunk, samples - pos), rate);
        return out;
    }

    // A fresh bank with phase offset 0 plays one note at amplitude 1 for seconds * rate samples,
    // truncated.
    std::vector<float> renderOne (int source, float hz, float seconds, float detune = 10.0f)
    {
        CarrierBank bank;
        bank.prepare (0.0f, 81u);
        return renderBank (bank, source, { hz }, { 1.0f }, detune, (int) (seconds * rate));
    }
}

// The expected phases are frac(offset + 0.23 * note + 0.137 * j²). For example, offset 0.37 at
// note 3 gives 0.37 + 0.69 = 1.06, which wraps to 0.06, and oscillator 2 adds 4 * 0.137 = 0.548 to
// reach 0.608.
TEST (CarrierPhases, StartPhasesFollowTheSquaredOscillatorIndexAndTheNoteIndex)
{
    struct Case { float offset; int note; float expected[carrierOscillatorsPerNote]; };
    const Case cases[] = {
        { 0.0f, 0, { 0.0f, 0.137f, 0.548f, 0.233f, 0.192f } },
        { 0.0f, 1, { 0.23f, 0.367f, 0.778f, 0.463f, 0.422f } },
        { 0.37f, 0, { 0.37f, 0.507f, 0.918f, 0.603f, 0.562f } },
        { 0.37f, 3, { 0.06f, 0.197f, 0.608f, 0.293f, 0.252f } },
    };
    for (const auto& c : cases)
    {
        float phases[carrierMaxNotes][carrierOscillatorsPerNote];
        initOscillatorPhases (phases, c.offset);
        for (int j = 0; j < carrierOscillatorsPerNote; ++j)
            EXPECT_NEAR (phases[c.note][j], c.expected[j], 2.0e-6f) << "offset " << c.offset << " note " << c.note << " osc " << j;
    }
}

// Saw harmonics fall as 2/(πk), and square harmonics, at 0.7 level, are odd-only at 4/(πk). The
// pulse's step from 0.9 down to -0.126 is 0.9 * 1.14, and its 12 % duty puts a null near k =
// 1/0.12 ≈ 8.3. So harmonic 8, about 0.010 against a fundamental of about 0.240, is judged by the
// 1 % rule.
TEST (CarrierSpectrum, EachWaveformHasTheHarmonicLevelsOfItsShape)
{
    // 187.5 Hz is exactly 256 samples per period, so the harmonics fall on exact frequencies.
    constexpr float f0 = 187.5f;
    struct Case { const char* name; int source; double (*amplitude) (int k); };
    const Case cases[] = {
        { "saw", CarrierSource::saw, [] (int k) { return 2.0 / (measure::pi * k); } },
        { "square", CarrierSource::square, [] (int k) { return k % 2 == 1 ? 0.7 * 4.0 / (measure::pi * k) : 0.0; } },
        { "pulse", CarrierSource::pulse,
          [] (int k) { return 0.9 * 2.0 * 1.14 * std::abs (std::sin (measure::pi * k * 0.12)) / (measure::pi * k); } },
    };
    for (const auto& c : cases)
    {
        const auto out = renderOne (c.source, f0, 1.0f);
        const double fundamental = c.amplitude (1);
        for (int k = 1; k <= 10; ++k)
        {
            const double measured = measure::amplitudeAt (out, f0 * k, rate);
            const double expected = c.amplitude (k);
            // Strong harmonics within 0.3 dB; weak ones (near the pulse's nulls) within 1 % of the fundamental.
            if (expected > 0.1 * fundamental)
                EXPECT_NEAR (measure::toDb (measured), measure::toDb (expected), 0.3) << c.name << " harmonic " << k;
            else
                EXPECT_NEAR (measured, expected, 0.01 * fundamental) << c.name << " harmonic " << k;
        }
    }
}

// With 12 % of samples at 0.9 and 88 % at -0.126, the mean is 0.9 * (0.12 - 0.1232) ≈ -0.0029.
TEST (CarrierSpectrum, PulseIsHighForTwelvePercentOfThePeriodAndNearZeroOnAverage)
{
    const auto out = renderOne (CarrierSource::pulse, 187.5f, 1.0f);
    int high = 0;
    double sum = 0.0;
    for (float s : out)
    {
        high += s > 0.45f ? 1 : 0;   // halfway between the two levels (0.9 and -0.126)
        sum += s;
    }
    EXPECT_NEAR ((double) high / (double) out.size(), 0.12, 0.005);
    EXPECT_NEAR (sum / (double) out.size(), 0.9 * (0.12 - 0.14 * 0.88), 0.002);
}

// Each FFT bin within six bins of a multiple of f0 counts as harmonic and every other bin as
// alias. The rendered output's alias-to-harmonic ratio must be at least 12 dB below that of a
// naive phase-accumulator waveform with the same levels.
TEST (CarrierSpectrum, EdgeCorrectionsCutTheAliasesOfEveryWaveformFarBelowANaiveOne)
{
    // A high note whose harmonics fold back between the true ones unless both edges are corrected
    // by the size of their step.
    constexpr float f0 = 2637.0f;
    struct Case { int source; float (*naive) (float phase); };
    const Case cases[] = {
        { CarrierSource::saw, [] (float p) { return 2.0f * p - 1.0f; } },
        { CarrierSource::square, [] (float p) { return 0.7f * (p < 0.5f ? 1.0f : -1.0f); } },
        { CarrierSource::pulse, [] (float p) { return 0.9f * (p < 0.12f ? 1.0f : -0.14f); } },
    };
    auto aliasShareDb = [] (const std::vector<float>& out)
    {
        const measure::Spectrum spectrum (out, rate, 16384);
        double harmonic = 0.0, alias = 0.0;
        for (size_t i = 1; i < spectrum.power.size(); ++i)
        {
            const double hz = (double) i * spectrum.binHz;
            const double nearest = std::round (hz / f0) * f0;
            (std::abs (hz - nearest) < 6.0 * spectrum.binHz ? harmonic : alias) += spectrum.power[i];
        }
        return 10.0 * std::log10 (alias / harmonic);
    };
    for (const auto& c : cases)
    {
        const auto out = renderOne (c.source, f0, 2.0f);
        std::vector<float> naive (out.size());
        float p = 0.0f;
        for (auto& s : naive)
        {
            s = c.naive (p);
            p += f0 / rate;
            if (p >= 1.0f)
                p -= 1.0f;
        }
        EXPECT_LT (aliasShareDb (out), aliasShareDb (naive) - 12.0) << "source " << c.source;
    }
}

// The outer saws sit 1.2 times the detune away in cents, with the detune floored at 8: a detune of
// 0 gives 9.6 cents and 20 gives 24. Five saws at -1, -0.5, 0, 0.5 and 1 times that offset must
// each reach about 0.242 within 1 dB, and 8 cents beyond the outer ones must be 30 dB down. Four
// seconds give the resolution to separate them.
TEST (CarrierSpectrum, SupersawSpreadsFiveSawsByTheDetuneWithAnEightCentFloor)
{
    constexpr float f0 = 1000.0f;
    struct Case { float spread; double outerCents; };
    const Case cases[] = { { 0.0f, 9.6 }, { 20.0f, 24.0 }, { 50.0f, 60.0 } };
    for (const auto& c : cases)
    {
        const auto out = renderOne (CarrierSource::supersaw, f0, 4.0f, c.spread);
        const double each = 0.38 * 2.0 / measure::pi;   // fundamental of one saw at the supersaw's level
        for (double fraction : { -1.0, -0.5, 0.0, 0.5, 1.0 })
        {
            const double hz = f0 * std::pow (2.0, fraction * c.outerCents / 1200.0);
            EXPECT_NEAR (measure::toDb (measure::amplitudeAt (out, hz, rate)), measure::toDb (each), 1.0)
                << "spread " << c.spread << " saw at " << fraction;
        }
        for (double outside : { -1.0, 1.0 })
        {
            const double hz = f0 * std::pow (2.0, outside * (c.outerCents + 8.0) / 1200.0);
            EXPECT_LT (measure::toDb (measure::amplitudeAt (out, hz, rate) / each), -30.0)
                << "spread " << c.spread << ": nothing beyond the outer saws";
        }
    }
}

// The noise peak is 2.6 times the square root of the summed amplitudes: 0.5 + 0.25 + 0.25 + 1 = 2
// gives 2.6 * √2, while 0 or -1 gives silence. Uniform noise on [-L, L] has an RMS of L/√3, and
// the oscillator phases must stay untouched.
TEST (CarrierNoise, NoiseLevelFollowsTheSquareRootOfTheSummedAmplitudes)
{
    struct Case { std::vector<float> amps; double level; };
    const Case cases[] = {
        { { 1.0f }, 2.6 },
        { { 1.0f, 1.0f }, 2.6 * std::sqrt (2.0) },
        { { 0.5f, 0.25f, 0.25f, 1.0f }, 2.6 * std::sqrt (2.0) },
        { { 0.0f }, 0.0 },
        { { -1.0f }, 0.0 },
    };
    for (const auto& c : cases)
    {
        CarrierBank bank;
        bank.prepare (0.0f, 19088743u);
        const auto out = renderBank (bank, CarrierSource::noise, std::vector<float> (c.amps.size(), 440.0f), c.amps,
                                     10.0f, (int) rate);
        EXPECT_LE (measure::peak (out), c.level + 1.0e-5);
        EXPECT_GE (measure::peak (out), 0.99 * c.level);
        EXPECT_NEAR (measure::rms (out), c.level / std::sqrt (3.0), 0.02 * c.level + 1.0e-9);
        EXPECT_EQ (bank.phases[0][0], 0.0f) << "noise leaves the phases alone";
    }
}

// Noise is xorshift32 with shifts 13, 17 and 5, seeded from prepare. Each sample takes the top 24
// bits as a fraction in [0, 1), then maps it to [-1, 1) and scales by 2.6; the frequency and
// detune play no part.
TEST (CarrierNoise, NoiseIsTheSeededXorshiftSequence)
{
    CarrierBank bank;
    bank.prepare (0.0f, 81u);
    const auto out = renderBank (bank, CarrierSource::noise, { 100.0f }, { 1.0f }, 0.0f, 8);
    uint32_t state = 81u;
    for (float s : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        EXPECT_FLOAT_EQ (s, 2.6f * ((float) (state >> 8) / 16777216.0f * 2.0f - 1.0f));
    }
}

// An amplitude under the floor gives silence. A zero, negative or NaN frequency freezes the saw at
// its current phase, so it holds 1 * (2 * 0.3 - 1) = -0.4. Either way the phase stays where it
// was.
TEST (CarrierNotes, QuietOrStillNotesLeaveTheirPhasesWhereTheyWere)
{
    struct Case { const char* name; float hz; float amp; bool silent; };
    const Case cases[] = {
        { "amplitude below the floor", 440.0f, 0.0004f, true },
        { "zero frequency", 0.0f, 1.0f, false },
        { "negative frequency", -200.0f, 1.0f, false },
        { "NaN frequency", std::nanf (""), 1.0f, false },
    };
    for (const auto& c : cases)
    {
        CarrierBank bank;
        bank.prepare (0.0f, 1u);
        bank.phases[0][0] = 0.3f;
        const auto out = renderBank (bank, CarrierSource::saw, { c.hz }, { c.amp }, 10.0f, 256);
        EXPECT_EQ (bank.phases[0][0], 0.3f) << c.name;
        const float expected = c.silent ? 0.0f : c.amp * (2.0f * 0.3f - 1.0f);
        for (float s : out)
            ASSERT_EQ (s, expected) << c.name;
    }
}

// All five sources, with one 4096-sample call against 32-sample chunks, must match bit for bit.
// The 12000 Hz note has a period of four samples, so its edge corrections often fall across chunk
// boundaries.
TEST (CarrierNotes, ChunkedRenderingJoinsSeamlesslyForEverySource)
{
    for (int source = 0; source < 5; ++source)
    {
        CarrierBank whole, chunked;
        whole.prepare (0.11f, 81u);
        chunked.prepare (0.11f, 81u);
        const std::vector<float> freqs { 220.0f, 277.2f, 329.6f, 12000.0f };
        const std::vector<float> amps { 0.5f, 0.3f, 0.3f, 0.3f };
        const auto a = renderBank (whole, source, freqs, amps, 15.0f, 4096, 4096);
        const auto b = renderBank (chunked, source, freqs, amps, 15.0f, 4096, 32);
        ASSERT_EQ (a, b) << "source " << source;
    }
}

// Each bank is prepared the same way so outputs can be compared exactly. Source 17 must render as
// the saw, a count of 6 as the first four notes, and a count of -3 as silence.
TEST (CarrierNotes, UnknownSourcesPlayTheSawAndOutOfRangeCountsAreClamped)
{
    CarrierBank saw, unknown, many, none;
    for (auto* b : { &saw, &unknown, &many, &none })
        b->prepare (0.0f, 5u);
    const std::vector<float> freqs { 220.0f, 330.0f, 440.0f, 550.0f, 660.0f, 770.0f };
    const std::vector<float> amps (6, 0.25f);

    std::vector<float> a (512, 0.0f), b (512, 0.0f), c (512, 0.0f), d (512, 0.0f);
    saw.render (CarrierSource::saw, freqs.data(), amps.data(), 4, 10.0f, a.data(), 512, rate);
    unknown.render (17, freqs.data(), amps.data(), 4, 10.0f, b.data(), 512, rate);
    many.render (CarrierSource::saw, freqs.data(), amps.data(), 6, 10.0f, c.data(), 512, rate);
    none.render (CarrierSource::saw, freqs.data(), amps.data(), -3, 10.0f, d.data(), 512, rate);
    EXPECT_EQ (a, b);
    EXPECT_EQ (a, c);
    EXPECT_EQ (measure::peak (d), 0.0);
}
