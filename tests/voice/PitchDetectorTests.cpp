/*
 * Checks the pitch detector, which is fed one sample at a time and exposes voiced, frequency and
 * level. The expected values show it works at a quarter of the input rate, e.g. decimatedRate
 * 11025 at 44.1 kHz and 12000 at 48 kHz. It reports a whole lag there, so tones at decimatedRate /
 * lag come out within a cent and others within half a lag. Each test starts from prepare, either
 * directly or through detect(), which returns the detector after feeding it a whole signal.
 */
#include <gtest/gtest.h>

#include "engine/voice/PitchDetector.h"
#include "engine/voice/CarrierBank.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Interval in cents, e.g. 201 Hz against 200 Hz gives 1200 × log2 (1.005) ≈ 8.6 cents.
    double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }

    /** Feeds seconds of a signal (a function of the sample index) into a freshly prepared detector. */
    PitchDetector detect (double sampleRate, double seconds, const std::function<float (int)>& signal)
    {
        PitchDetector detector;
        detector.prepare (sampleRate);
        // The sample count truncates, e.g. 0.5 s at 44.1 kHz is 22050 samples.
        const int n = (int) (seconds * sampleRate);
        for (int i = 0; i < n; ++i)
            detector.feed (signal (i));
        return detector;
    }

    std::function<float (int)> sine (double hz, double sampleRate, float amplitude = 0.5f)
    {
        // Captures hz, rate and amplitude by value so the function can outlive this call.
        return [=] (int i) { return amplitude * (float) std::sin (twoPi * hz * i / sampleRate); };
    }
}

TEST (PitchDetector, SinesOnTheLagGridAreFoundWithinACent)
{
    struct Case { double sampleRate; double hz; };
    const Case cases[] = {
        { 48000.0, 200.0 },     // 12000 / 60
        { 48000.0, 60.0 },
        { 48000.0, 100.0 },
        { 48000.0, 150.0 },
        { 48000.0, 300.0 },
        { 48000.0, 500.0 },
        { 48000.0, 750.0 },
        { 44100.0, 225.0 },     // 11025 / 49
        { 44100.0, 105.0 },
        { 44100.0, 441.0 },
        { 96000.0, 200.0 },     // 24000 / 120
        { 96000.0, 800.0 },
    };

    // Half a second is fed, and the result must lie within one cent, about 0.058 % of the
    // frequency.
    for (const auto& c : cases)
    {
        const auto d = detect (c.sampleRate, 0.5, sine (c.hz, c.sampleRate));
        EXPECT_TRUE (d.voiced) << c.hz << " Hz at " << c.sampleRate;
        EXPECT_NEAR (centsBetween (d.frequency, c.hz), 0.0, 1.0) << c.hz << " Hz at " << c.sampleRate;
    }
}

TEST (PitchDetector, SinesBetweenLagsAreFoundWithinHalfALag)
{
    // Without interpolation between lags the answer is the lag at the bottom of the dip.
    for (double hz : { 220.0, 330.0, 440.0, 123.0 })
    {
        const auto d = detect (48000.0, 0.5, sine (hz, 48000.0));
        // At 440 Hz the true lag is 12000 / 440 ≈ 27.27. The band of ±0.501 lag admits only the
        // whole lag 27, which reads as about 444.4 Hz.
        const double lag = 12000.0 / hz;
        EXPECT_TRUE (d.voiced) << hz;
        EXPECT_NEAR (12000.0 / d.frequency, lag, 0.5 + 1e-3) << hz;
    }
}

TEST (PitchDetector, ASawtoothFullOfHarmonicsIsFoundAtItsFundamental)
{
    for (double hz : { 200.0, 120.0, 400.0 })
    {
        CarrierBank bank;
        bank.prepare (0.0f, 1);
        const float freq = (float) hz;
        const float amp = 0.6f;
        std::vector<float> saw (48000 / 2, 0.0f);
        // Half a second of the sawtooth at 48 kHz fills the buffer that the lambda below reads by
        // index.
        bank.render (0, &freq, &amp, 1, 0.0f, saw.data(), (int) saw.size(), 48000.0f);

        const auto d = detect (48000.0, 0.5, [&saw] (int i) { return saw[(size_t) i]; });
        EXPECT_TRUE (d.voiced) << hz;
        EXPECT_NEAR (centsBetween (d.frequency, hz), 0.0, 1.0) << hz << " Hz: no octave error";
    }
}

TEST (PitchDetector, NoiseSilenceAndQuietInputAreUnvoiced)
{
    struct Case { const char* name; std::function<float (int)> signal; };
    // The noise state is captured by reference, so it advances with each sample drawn.
    uint32_t state = 2463534242u;
    const Case cases[] = {
        { "white noise", [&state] (int) { return 0.5f * bipolarNoise (state); } },
        { "silence", [] (int) { return 0.0f; } },
        { "a sine below the level threshold", sine (200.0, 48000.0, 0.005f) },
        { "a 40 Hz sine, below the voiced range", sine (40.0, 48000.0) },
    };

    for (const auto& c : cases)
    {
        PitchDetector d;
        d.prepare (48000.0);
        for (int i = 0; i < 48000; ++i)
        {
            d.feed (c.signal (i));
            // voiced is checked every 256 samples from sample 256 on and must be off at each of
            // those points.
            if (i > 0 && i % 256 == 0)
            {
                ASSERT_FALSE (d.voiced) << c.name << " at sample " << i;
            }
        }
    }
}

TEST (PitchDetector, AfterTheInputFallsSilentTheLastFrequencyStays)
{
    PitchDetector d;
    d.prepare (48000.0);
    const auto tone = sine (300.0, 48000.0);
    for (int i = 0; i < 24000; ++i)
        d.feed (tone (i));
    ASSERT_TRUE (d.voiced);

    // A second of silence drops the level below silenceLevel. voiced turns off, but frequency
    // keeps its 300 Hz.
    for (int i = 0; i < 48000; ++i)
        d.feed (0.0f);
    EXPECT_FALSE (d.voiced);
    EXPECT_LT (d.level, PitchDetector::silenceLevel);
    EXPECT_NEAR (d.frequency, 300.0f, 0.01f);
}

TEST (PitchDetector, PrepareSetsTheDecimatedRateAndForgetsEverything)
{
    PitchDetector d = detect (48000.0, 0.2, sine (200.0, 48000.0));
    ASSERT_TRUE (d.voiced);
    d.prepare (44100.0);
    // 44100 / 4 gives 11025.
    EXPECT_EQ (d.decimatedRate, 11025.0f);
    EXPECT_FALSE (d.voiced);
    EXPECT_EQ (d.frequency, 0.0f);
    EXPECT_EQ (d.level, 0.0f);
    EXPECT_EQ (d.writePos, 0);
    EXPECT_EQ (d.hopCount, 0);
    for (float v : d.ring)
        ASSERT_EQ (v, 0.0f);
}

TEST (PitchDetector, NonFiniteInputPassesWithoutLastingHarm)
{
    PitchDetector d;
    d.prepare (48000.0);
    const auto tone = sine (200.0, 48000.0);
    // A NaN every 100 samples over the first 0.1 s. The half second of clean tone that follows
    // must bring voicing back at 200 Hz.
    for (int i = 0; i < 4800; ++i)
        d.feed (i % 100 == 7 ? std::numeric_limits<float>::quiet_NaN() : tone (i));
    for (int i = 0; i < 24000; ++i)
        d.feed (tone (i));
    EXPECT_TRUE (d.voiced);
    EXPECT_NEAR (d.frequency, 200.0f, 0.01f);
}
