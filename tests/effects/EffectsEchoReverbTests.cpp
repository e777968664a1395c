/*
 * Tests the tempo echo and the shimmer reverb on their own, at 48 kHz in 480-sample blocks.
 * SettledEcho prepares an echo and runs half a second of silence so the smoothed delay time
 * reaches its target first; its run returns only the wet outputs. Echo tests find repeats by their
 * centre of mass or by peaks inside windows. Reverb tests check that the tail decays, that with
 * shimmer off it matches juce::Reverb, how it handles blocks longer than its buffers, and reset.
 * Some tests set internal fields such as writePos, delayTime or line buffers directly, so that a
 * read lands just below zero.
 */
#include <gtest/gtest.h>

#include "tests/effects/EffectsSignals.h"

// The tempo echo and the shimmer reverb.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;

    /** An echo prepared at 48 kHz that has glided to its echo time over half a second of silence. */
    struct SettledEcho
    {
        // The delay, feedback and wow given here are used for every block, including the settling
        // silence run by the constructor.
        SettledEcho (float delay, float fb, float wow) : delaySeconds (delay), feedback (fb), wowDepth (wow)
        {
            echo.prepare (rate);
            run (std::vector<float> ((size_t) (0.5 * rate), 0.0f));
        }

        /** The echo of a mono input alone (the dry signal is not in the outputs). */
        fx::Stereo run (const std::vector<float>& input)
        {
            // Outputs start at zero, and process fills only the wet signal.
            fx::Stereo out { std::vector<float> (input.size(), 0.0f), std::vector<float> (input.size(), 0.0f) };
            for (size_t start = 0; start < input.size(); start += block)
            {
                // The last block may be short; a 100-sample input, for example, is one block of
                // 100.
                const int n = (int) std::min ((size_t) block, input.size() - start);
                echo.process (input.data() + start, out.left.data() + start, out.right.data() + start, n,
                              delaySeconds, feedback, 0.55f, wowDepth, 1.0f);
            }
            return out;
        }

        float delaySeconds, feedback, wowDepth;
        TempoEcho echo;
    };

    /** Where the energy of x between begin and end lies, as a weighted sample position. */
    double centreOfMass (const std::vector<float>& x, size_t begin, size_t end)
    {
        // Weights each position by |x|, so a lone impulse at 18000 gives 18000; a silent range
        // gives -1.
        double weighted = 0.0, total = 0.0;
        for (size_t i = begin; i < end; ++i)
        {
            weighted += (double) i * std::abs (x[i]);
            total += std::abs (x[i]);
        }
        return total > 0.0 ? weighted / total : -1.0;
    }

    struct EchoTimeCase
    {
        float requested;
        double heard;   // seconds
    };

    // Times outside the limits are clamped: 0.001 s becomes 0.01 s (480 samples) and 10 s becomes
    // 3.5 s (168000 samples), which still fits inside the 4 s input.
    const EchoTimeCase echoTimeCases[] = {
        { 0.375f, 0.375 },
        { 3.0f, 3.0 },
        { 0.05f, 0.05 },
        { 0.001f, 0.01 },   // held at the shortest echo
        { 10.0f, 3.5 },     // and at the longest
    };
}

TEST (TempoEcho, SoundsOnceOnTheLeftOnlyAfterTheEchoTimeHeldBetweenItsLimits)
{
    for (const auto& c : echoTimeCases)
    {
        SettledEcho echo (c.requested, 0.0f, 0.0f);
        const auto out = echo.run (fx::impulse (0, 1.0f, (size_t) (4.0 * rate)));
        // Every expected time is a whole sample at 48 kHz (0.375 s is 18000), so with no wow the
        // echo's centre must land within 0.01 of a sample.
        EXPECT_NEAR (centreOfMass (out.left, 0, out.left.size()), c.heard * rate, 0.01) << c.requested << " s";
        EXPECT_EQ (measure::peak (out.right), 0.0) << c.requested << " s";

        // Two samples past the echo the left channel must be exactly zero, because feedback is 0.
        const size_t afterEcho = (size_t) (c.heard * rate) + 2;
        EXPECT_EQ (measure::peak (out.left, afterEcho, out.left.size() - afterEcho), 0.0) << "one echo only, " << c.requested << " s";
    }
}

TEST (TempoEcho, PingPongsLeftThenRight)
{
    SettledEcho echo (0.1f, 0.5f, 0.0f);
    const auto out = echo.run (fx::impulse (0, 1.0f, (size_t) (0.35 * rate)));
    const auto echoes = [&] (const std::vector<float>& x, int k)
    {
        // Repeat k is expected k * 4800 samples (0.1 s) in, and its peak is searched within 100
        // samples either side.
        const size_t at = (size_t) k * 4800;
        return measure::peak (x, at - 100, 200);
    };
    EXPECT_GT (echoes (out.left, 1), 0.5);
    EXPECT_EQ (echoes (out.right, 1), 0.0);
    EXPECT_GT (echoes (out.right, 2), 0.01);
    // The second repeat crosses over to the right; what is left of it on the left must be under a
    // thousandth of the right's level.
    EXPECT_LT (echoes (out.left, 2), 1.0e-3 * echoes (out.right, 2));
    EXPECT_GT (echoes (out.left, 3), 1.0e-3);
}

namespace
{
    struct DecayCase
    {
        const char* what;
        std::vector<float> input;
    };
}

TEST (TempoEcho, DiesAwayAtItsHighestFeedbackBecauseEveryRepeatIsQuieterThanTheOneBefore)
{
    // The second case drives the echo with noise at amplitude 4 for 2 s, then silence.
    const DecayCase cases[] = {
        { "an impulse", fx::impulse (0, 1.0f, (size_t) (20.0 * rate)) },
        { "two seconds of loud noise", [] {
              auto x = fx::noise (4.0f, (size_t) (20.0 * rate));
              std::fill (x.begin() + (ptrdiff_t) (2.0 * rate), x.end(), 0.0f);
              return x; }() },
    };

    for (const auto& c : cases)
    {
        SettledEcho echo (0.25f, 0.7f, 0.15f);
        const auto out = echo.run (c.input);
        // One repeat period is 12000 samples; windows start at 2.25 s, after the noise has ended,
        // and each takes the louder channel's peak.
        const size_t period = (size_t) (0.25 * rate);
        std::vector<double> repeats;
        for (size_t start = (size_t) (2.25 * rate); start + period <= out.left.size(); start += period)
            repeats.push_back (std::max (measure::peak (out.left, start, period), measure::peak (out.right, start, period)));

        for (size_t k = 1; k < repeats.size(); ++k)
        {
            // Comparisons stop once a repeat is below 1e-6, where rounding can outweigh the decay.
            if (repeats[k - 1] > 1.0e-6)
            {
                ASSERT_LT (repeats[k], repeats[k - 1]) << c.what << ", repeat " << k;
            }
        }
        // Over the run the repeats must fall by more than 100 dB.
        EXPECT_LT (repeats.back(), 1.0e-5 * repeats.front()) << c.what;
    }
}

TEST (TempoEcho, PreparingAgainClearsTheLinesAndJumpsToTheLastEchoTime)
{
    SettledEcho echo (0.5f, 0.7f, 0.0f);
    echo.run (fx::noise (0.5f, (size_t) rate));
    // Preparing again must stop any glide and leave the delay at its last value of 0.5 s, rather
    // than starting again from no delay.
    echo.echo.prepare (rate);
    EXPECT_FALSE (echo.echo.delayTime.isSmoothing());
    EXPECT_FLOAT_EQ (echo.echo.delayTime.getCurrentValue(), 0.5f);

    const auto out = echo.run (fx::impulse (0, 1.0f, (size_t) rate));
    // The echo must land at 24000 samples with nothing left of the earlier noise, so the lines
    // were cleared.
    EXPECT_NEAR (centreOfMass (out.left, 0, (size_t) (0.6 * rate)), 0.5 * rate, 0.01);
}

TEST (TempoEcho, ReadsTheLinesLastSampleWhenItsReadPositionFallsJustBelowZero)
{
    TempoEcho echo;
    echo.prepare (rate);
    const int length = echo.getLineLength();
    echo.delayTime.setCurrentAndTargetValue (0.1f);   // 4800.00007 samples in single precision
    echo.writePos = 4800;
    // Both ends of each line hold the same value, so the interpolated read gives that value
    // whatever the fraction. The right side uses the opposite sign so that a mix-up between
    // channels would show.
    echo.bufferLeft[(size_t) length - 1] = echo.bufferLeft[0] = 0.5f;
    echo.bufferRight[(size_t) length - 1] = echo.bufferRight[0] = -0.5f;

    const float in = 0.0f;
    float left = 0.0f, right = 0.0f;
    // With zero input and feedback 0, the outputs hold only what was read from the lines.
    echo.process (&in, &left, &right, 1, 0.1f, 0.0f, 0.55f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (left, 0.5f);
    EXPECT_FLOAT_EQ (right, -0.5f);
}

TEST (TempoEcho, SizesItsLinesForFourSecondsAtEveryRate)
{
    TempoEcho echo;
    // One echo prepared at rates that go up and down, so shrinking the lines is checked as well as
    // growing them; 44100 Hz gives 176408.
    for (double r : { 44100.0, 192000.0, 8000.0, 96000.0 })
    {
        echo.prepare (r);
        EXPECT_EQ (echo.getLineLength(), (int) (4.0 * r) + 8) << r << " Hz";
    }
}

// ------------------------------------------------------------------------------------------------

namespace
{
    /** Runs a room over both signals in blocks. */
    void runRoom (ShimmerReverb& room, std::vector<float>& left, std::vector<float>& right, float level, float size, float shimmer)
    {
        // Processes in place, with level, size and shimmer the same for every block.
        for (size_t start = 0; start < left.size(); start += block)
        {
            const int n = (int) std::min ((size_t) block, left.size() - start);
            room.process (left.data() + start, right.data() + start, n, level, size, shimmer);
        }
    }

    struct TailCase
    {
        float size;
        float shimmer;
    };

    const TailCase tailCases[] = {
        { 0.6f, 0.0f }, { 1.0f, 0.0f }, { 0.6f, 1.0f }, { 1.0f, 1.0f },
    };
}

TEST (ShimmerReverb, ItsTailDecaysEvenAtTheLargestRoomWithFullShimmer)
{
    constexpr double burstSeconds = 0.5;
    constexpr double tailSeconds = 25.0;
    for (const auto& c : tailCases)
    {
        ShimmerReverb room;
        room.prepare (rate, block);
        auto left = fx::noise (0.5f, (size_t) ((burstSeconds + tailSeconds) * rate));
        std::fill (left.begin() + (ptrdiff_t) (burstSeconds * rate), left.end(), 0.0f);
        auto right = left;
        runRoom (room, left, right, 1.0f, c.size, c.shimmer);

        std::vector<double> seconds;
        // Takes the RMS level in dB for each whole second after the burst ends.
        for (size_t start = (size_t) (burstSeconds * rate); start + (size_t) rate <= left.size(); start += (size_t) rate)
            seconds.push_back (measure::toDb (measure::rms (left, start, (size_t) rate)));

        // Each second must be quieter than the one before, for as long as the previous one is
        // above -100 dB.
        for (size_t k = 1; k < seconds.size() && seconds[k - 1] > -100.0; ++k)
            EXPECT_LT (seconds[k], seconds[k - 1]) << "size " << c.size << ", shimmer " << c.shimmer << ", second " << k;
        // Across the 25 s tail the level must fall by more than 60 dB.
        EXPECT_LT (seconds.back(), seconds.front() - 60.0) << "size " << c.size << ", shimmer " << c.shimmer;
    }
}

TEST (ShimmerReverb, WithoutShimmerIsTheFrameworksRoomFedAtHalfLevel)
{
    constexpr float level = 0.7f, size = 0.4f;
    ShimmerReverb room;
    room.prepare (rate, block);
    const auto inputLeft = fx::noise (0.5f, 24000), inputRight = fx::noise (0.5f, 24000, 77);
    auto left = inputLeft, right = inputRight;
    runRoom (room, left, right, level, size, 0.0f);

    juce::Reverb reference;
    reference.setSampleRate (rate);
    juce::Reverb::Parameters parameters;
    // Room size maps as 0.45 + 0.53 * size, so size 0.4 gives 0.662.
    parameters.roomSize = 0.45f + 0.53f * size;
    parameters.damping = 0.35f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    std::vector<float> wetLeft (inputLeft.size()), wetRight (inputRight.size());
    for (size_t i = 0; i < wetLeft.size(); ++i)
    {
        // The reference is fed the input at half level.
        wetLeft[i] = inputLeft[i] * 0.5f;
        wetRight[i] = inputRight[i] * 0.5f;
    }
    // The input is 50 whole blocks long, so every call to the reference gets a full block.
    for (size_t start = 0; start < wetLeft.size(); start += block)
    {
        reference.setParameters (parameters);
        reference.processStereo (wetLeft.data() + start, wetRight.data() + start, block);
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        // The room's output must be the dry input plus level * 0.8 times the reference's wet
        // signal, to within 1e-6.
        ASSERT_NEAR (left[i], inputLeft[i] + level * wetLeft[i] * 0.8f, 1.0e-6f) << i;
        ASSERT_NEAR (right[i], inputRight[i] + level * wetRight[i] * 0.8f, 1.0e-6f) << i;
    }
}

TEST (ShimmerReverb, LeavesTheTailOfABlockLongerThanItsBuffersWithoutRoom)
{
    ShimmerReverb room;
    // Prepared for blocks of 64 samples, then given 100 at once.
    room.prepare (rate, 64);   // work buffers of 80 samples
    const auto input = fx::noise (0.5f, 100);
    auto left = input, right = input;
    room.process (left.data(), right.data(), 100, 1.0f, 0.5f, 1.0f);
    EXPECT_NE (left[40], input[40]);
    // Samples 80 to 99 lie beyond the work buffers and must come back untouched, while earlier
    // ones like sample 40 get the room added.
    for (size_t i = 80; i < 100; ++i)
        EXPECT_EQ (left[i], input[i]) << i;
}

namespace
{
    /** The loudest sample of a room's output over silence, after a loud second and a reset or not. */
    double tailAfter (bool resetFirst, float shimmerAfter)
    {
        ShimmerReverb room;
        room.prepare (rate, block);
        // Seed 5 gives the right channel its own noise.
        auto left = fx::noise (0.5f, 48000), right = fx::noise (0.5f, 48000, 5);
        runRoom (room, left, right, 1.0f, 1.0f, 1.0f);
        if (resetFirst)
            room.reset();
        std::vector<float> silentLeft (4800, 0.0f), silentRight (4800, 0.0f);
        runRoom (room, silentLeft, silentRight, 1.0f, 1.0f, shimmerAfter);
        return std::max (measure::peak (silentLeft), measure::peak (silentRight));
    }
}

TEST (ShimmerReverb, ResetSilencesTheRoomAndTheShimmerLoopAtOnce)
{
    EXPECT_GT (tailAfter (false, 1.0f), 0.05);
    // Right after a reset and with shimmer off, the room must be exactly silent.
    EXPECT_EQ (tailAfter (true, 0.0f), 0.0);
    // The shimmer filters keep their states over a reset; only what they still hold comes back.
    EXPECT_LT (tailAfter (true, 1.0f), 0.1 * tailAfter (false, 1.0f));
}

TEST (ShimmerReverb, ItsShifterPlaysTheRoomAnOctaveUpOnBothSides)
{
    OctaveShifter shifter;
    shifter.prepare (rate);
    const auto left = fx::sine (300.0, 0.5f, rate, 48000);
    const auto right = fx::sine (200.0, 0.5f, rate, 48000);
    std::vector<float> outLeft (left.size()), outRight (right.size());
    for (size_t start = 0; start < left.size(); start += block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - start);
        shifter.process (left.data() + start, right.data() + start, outLeft.data() + start, outRight.data() + start, n);
    }

    // The grains restart with a jump in phase, which spreads the octave into sidebands 23 Hz apart.
    const measure::Spectrum spectrumLeft (outLeft, rate, 4096, 8192);
    // The 300 Hz input should move to 600 Hz: the 450 to 750 Hz band must hold nearly all the
    // energy (within 1 dB), and the band below must be at least 20 dB under it.
    const double octaveLeft = spectrumLeft.bandShareDb (450.0, 750.0);
    EXPECT_GT (octaveLeft, -1.0);
    EXPECT_LT (spectrumLeft.bandShareDb (150.0, 450.0), octaveLeft - 20.0);

    const measure::Spectrum spectrumRight (outRight, rate, 4096, 8192);
    // Likewise, 200 Hz on the right should move to 400 Hz, inside the 300 to 500 Hz band.
    const double octaveRight = spectrumRight.bandShareDb (300.0, 500.0);
    EXPECT_GT (octaveRight, -1.0);
    EXPECT_LT (spectrumRight.bandShareDb (100.0, 300.0), octaveRight - 20.0);
}
