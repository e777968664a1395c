#include <gtest/gtest.h>

#include "tests/effects/EffectsSignals.h"

// The horn filter's four colourings and the grain cloud.

namespace
{
    constexpr double rate = 48000.0;

    /** The horn filter's steady answer to a quiet sine, in dB relative to the sine. */
    double hornGainDb (int mode, double hz)
    {
        constexpr float level = 0.05f;   // quiet enough that the overdrive stays nearly linear
        HornFilter horn;
        horn.prepare (rate);
        auto left = fx::sine (hz, level, rate, 24000);
        auto right = left;
        horn.process (left.data(), right.data(), (int) left.size(), mode, 1.0f);
        return measure::toDb (measure::amplitudeAt (left, hz, rate, 12000, 12000)) - measure::toDb (level);
    }

    struct BandCase
    {
        const char* what;
        int mode;
        double bandHz;   // where the colouring speaks
    };

    const BandCase bandCases[] = {
        { "Megafon", HornFilter::megaphone, 1700.0 },
        { "Telefon", HornFilter::telephone, 1100.0 },
        { "Radio", HornFilter::radio, 1500.0 },
        { "Plåtrör", HornFilter::tinPipe, 210.0 },
    };
}

TEST (HornFilter, EachColouringAttenuatesLowAndHighFrequenciesOutsideItsBand)
{
    constexpr double minimumDropDb = 10.0;
    for (const auto& c : bandCases)
    {
        const double band = hornGainDb (c.mode, c.bandHz);
        EXPECT_GT (band - hornGainDb (c.mode, 40.0), minimumDropDb) << c.what << " at 40 Hz";
        EXPECT_GT (band - hornGainDb (c.mode, 16000.0), minimumDropDb) << c.what << " at 16 kHz";
    }
}

namespace
{
    struct BypassCase
    {
        const char* what;
        int mode;
        float mix;
    };

    const BypassCase bypassCases[] = {
        { "Av at full mix", HornFilter::off, 1.0f },
        { "Megafon at mix 0", HornFilter::megaphone, 0.0f },
        { "Radio just under the threshold", HornFilter::radio, 0.0009f },
    };
}

TEST (HornFilter, LeavesTheSignalUntouchedWhenOffOrUnmixed)
{
    for (const auto& c : bypassCases)
    {
        HornFilter horn;
        horn.prepare (rate);
        const auto input = fx::noise (0.5f, 4800);
        auto left = input, right = input;
        horn.process (left.data(), right.data(), (int) left.size(), c.mode, c.mix);
        EXPECT_EQ (left, input) << c.what;
        EXPECT_EQ (right, input) << c.what;
        EXPECT_EQ (horn.currentMode, -1) << c.what << ": the coefficients wait for the first coloured block";
    }
}

TEST (HornFilter, RadioWobblesBothChannelsInStepWithOnlyTheHissDiffering)
{
    HornFilter horn;
    horn.prepare (rate);
    auto left = fx::sine (1000.0, 0.3f, rate, 48000);
    auto right = left;
    horn.process (left.data(), right.data(), (int) left.size(), HornFilter::radio, 1.0f);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_LE (std::abs (left[i] - right[i]), 2.0f * 0.004f + 1.0e-6f) << i;
}

namespace
{
    /** How far a sine coloured by Radio and then switched to Telefon strays, in the first samples
        after the switch, from the same sine coloured by Telefon all along; optionally with the
        filters cleared at the switch. */
    float strayAfterSwitch (bool clearFiltersAtSwitch)
    {
        constexpr int switchAt = 1000;
        constexpr int settle = 16;   // samples after the switch that are compared
        const auto input = fx::sine (500.0, 0.3f, rate, switchAt + settle);

        HornFilter steady;
        steady.prepare (rate);
        auto steadyLeft = input, steadyRight = input;
        steady.process (steadyLeft.data(), steadyRight.data(), switchAt + settle, HornFilter::telephone, 1.0f);

        HornFilter switched;
        switched.prepare (rate);
        auto left = input, right = input;
        switched.process (left.data(), right.data(), switchAt, HornFilter::radio, 1.0f);
        if (clearFiltersAtSwitch)
            for (int c = 0; c < 2; ++c)
            {
                switched.highPass[c].state = switched.lowPass[c].state = 0.0f;
                switched.bandPass[c].reset();
            }
        switched.process (left.data() + switchAt, right.data() + switchAt, settle, HornFilter::telephone, 1.0f);

        float stray = 0.0f;
        for (int i = switchAt; i < switchAt + settle; ++i)
            stray = std::max (stray, std::abs (left[(size_t) i] - steadyLeft[(size_t) i]));
        return stray;
    }
}

TEST (HornFilter, SwitchingBetweenColouringsKeepsTheFilterStatesSoTheOutputDoesNotJump)
{
    EXPECT_LT (strayAfterSwitch (false), 0.25f * strayAfterSwitch (true));
}

TEST (HornFilter, TinPipeRingsAt210HzOnTheLeftAnd223HzOnTheRight)
{
    HornFilter horn;
    horn.prepare (rate);
    auto left = fx::impulse (0, 1.0f, 24000);
    auto right = left;
    horn.process (left.data(), right.data(), (int) left.size(), HornFilter::tinPipe, 1.0f);
    EXPECT_NEAR (measure::centsBetween (measure::pitchHz (left, rate, 100.0, 400.0, 200, 12000), 210.0), 0.0, 10.0);
    EXPECT_NEAR (measure::centsBetween (measure::pitchHz (right, rate, 100.0, 400.0, 200, 12000), 223.0), 0.0, 10.0);
}

namespace
{
    struct LoudCase
    {
        int mode;
        float ceiling;   // the overdriven colourings end in a soft clip times their output gain
    };

    const LoudCase loudCases[] = {
        { HornFilter::megaphone, 0.55f },
        { HornFilter::telephone, 0.7f },
        { HornFilter::radio, 0.75f + 0.004f },   // plus the hiss
    };
}

TEST (HornFilter, OverdrivenColouringsNeverExceedTheirOutputLevelHoweverLoudTheInput)
{
    for (const auto& c : loudCases)
    {
        HornFilter horn;
        horn.prepare (rate);
        auto left = fx::square (150.0, 8.0f, rate, 48000);
        auto right = fx::noise (8.0f, 48000);
        horn.process (left.data(), right.data(), (int) left.size(), c.mode, 1.0f);
        EXPECT_LE (measure::peak (left), c.ceiling + 1.0e-5f) << "mode " << c.mode;
        EXPECT_LE (measure::peak (right), c.ceiling + 1.0e-5f) << "mode " << c.mode;
    }
}

TEST (HornFilter, ReadsAnyOtherModeAsTheTinPipe)
{
    const auto input = fx::noise (0.5f, 4800);
    std::vector<float> reference;
    for (int mode : { (int) HornFilter::tinPipe, 9, -3 })
    {
        HornFilter horn;
        horn.prepare (rate);
        auto left = input, right = input;
        horn.process (left.data(), right.data(), (int) left.size(), mode, 1.0f);
        EXPECT_TRUE (fx::allFinite (left)) << "mode " << mode;
        if (reference.empty())
            reference = left;
        EXPECT_EQ (left, reference) << "mode " << mode;
    }
}

// ------------------------------------------------------------------------------------------------

namespace
{
    /** A prepared cloud that has already scattered grains over a second of noise. */
    struct BusyCloud : ::testing::Test
    {
        void SetUp() override
        {
            cloud.prepare (rate);
            auto left = fx::noise (0.5f, 48000), right = fx::noise (0.5f, 48000, 4321);
            cloud.process (left.data(), right.data(), (int) left.size(), 0.7f);
        }

        int activeGrains() const
        {
            return (int) std::count_if (std::begin (cloud.grains), std::end (cloud.grains), [] (const Grain& g) { return g.active; });
        }

        GrainCloud cloud;
    };
}

TEST (GrainCloud, HalvesTheDryPathAtFullAmountWhileItsGrainsReachIntoSilence)
{
    GrainCloud cloud;
    cloud.prepare (rate);
    // Every grain starts at least 50 ms back, so even octave-up grains read the silent buffer
    // for the first 25 ms after prepare.
    std::vector<float> left (1000, 0.5f), right (1000, -0.5f);
    cloud.process (left.data(), right.data(), (int) left.size(), 1.0f);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], 0.25f) << i;
        ASSERT_EQ (right[i], -0.25f) << i;
    }
}

TEST_F (BusyCloud, PassesTheSignalUnchangedAtAmountZeroWhileRecordingAndAgeingItsGrains)
{
    ASSERT_GT (activeGrains(), 0);
    const int writeBefore = cloud.writePos;
    const auto input = fx::sine (700.0, 0.4f, rate, 480);
    auto left = input, right = input;
    cloud.process (left.data(), right.data(), (int) left.size(), 0.0f);

    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
    EXPECT_EQ (cloud.writePos, (writeBefore + 480) % cloud.bufferLength);
    EXPECT_EQ (cloud.bufferLeft[(size_t) writeBefore + 100], input[100]);
}

TEST_F (BusyCloud, ResetSilencesBuffersAndGrainsButKeepsItsPlaceAndRandomState)
{
    const int writeBefore = cloud.writePos;
    const uint32_t randomBefore = cloud.rngState;
    cloud.reset();
    EXPECT_EQ (activeGrains(), 0);
    EXPECT_EQ (measure::peak (cloud.bufferLeft), 0.0);
    EXPECT_EQ (measure::peak (cloud.bufferRight), 0.0);
    EXPECT_EQ (cloud.writePos, writeBefore);
    EXPECT_EQ (cloud.rngState, randomBefore);
}

TEST (GrainCloud, ASustainedToneAtFullAmountMakesADenseCloudWithReversedAndOctaveUpGrains)
{
    GrainCloud cloud;
    cloud.prepare (rate);
    const auto input = fx::sine (300.0, 0.5f, rate, 480000);
    auto left = input, right = input;

    int forward = 0, reversed = 0, octaveUp = 0;
    double activeSum = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        cloud.process (&left[i], &right[i], 1, 1.0f);
        for (const auto& g : cloud.grains)
        {
            if (! g.active)
                continue;
            activeSum += 1.0;
            if (g.age == 1.0f)
                (g.rate == 2.0f ? octaveUp : g.rate == -1.0f ? reversed : forward)++;
        }
    }

    EXPECT_GT (forward, 100);
    EXPECT_GT (reversed, 10);
    EXPECT_GT (octaveUp, 10);
    EXPECT_GT (activeSum / (double) left.size(), 4.0) << "grains sounding at once, on average";

    // The octave-up grains put the tone's octave into the output.
    const double fundamental = measure::amplitudeAt (left, 300.0, rate, 96000, 384000);
    EXPECT_GT (measure::toDb (measure::amplitudeAt (left, 600.0, rate, 96000, 384000)) - measure::toDb (fundamental), -30.0);
}

TEST (GrainCloud, AGrainReadingJustBelowPositionZeroTakesTheBuffersLastSample)
{
    GrainCloud cloud;
    cloud.prepare (rate);
    cloud.bufferLeft.back() = 1.0f;
    cloud.bufferRight.back() = 1.0f;
    Grain& g = cloud.grains[0];
    g.active = true;
    g.age = 1.0f;
    g.length = 2.0f;          // the window is at its top at age 1
    g.rate = 1.0f;
    g.pan = 0.0f;
    g.start = -1.003f;        // age 1 reads at -0.003, which single precision would round to the length
    cloud.writePos = 1;       // keep the write away from the last sample

    float left = 0.0f, right = 0.0f;
    cloud.process (&left, &right, 1, 0.0005f);   // no new grain starts at this amount
    const float expected = 1.0f * 0.0005f * 0.6f;
    EXPECT_FLOAT_EQ (left, expected);
    EXPECT_FLOAT_EQ (right, expected);
}

// The grains read the recording in pieces of a block, so a block must sound the same however it
// is cut: octave-up grains overtake the write position and must still hear what was there before.
TEST (GrainCloud, SoundsTheSameWhateverTheBlockSize)
{
    constexpr size_t length = 240000;   // five seconds: many octave-up grains catch up with the writing
    const auto inputLeft = fx::noise (0.5f, length), inputRight = fx::noise (0.5f, length, 4321);

    const auto cloudIn = [&] (int blockSize)
    {
        GrainCloud cloud;
        cloud.prepare (rate);
        std::vector<float> out = inputLeft, right = inputRight;
        for (size_t i = 0; i < length; i += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, length - i);
            cloud.process (&out[i], &right[i], n, 1.0f);
        }
        out.insert (out.end(), right.begin(), right.end());
        return out;
    };

    const auto sampleBySample = cloudIn (1);
    for (const int blockSize : { 37, 256, 257, 1000, 8192 })
        EXPECT_TRUE (cloudIn (blockSize) == sampleBySample) << "blocks of " << blockSize;
}
