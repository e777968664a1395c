#include <gtest/gtest.h>

#include "engine/effects/RoomReverb.h"
#include "tests/effects/EffectsSignals.h"

#include <cstring>

// The room against the framework's reverb it stands in for: the same samples to the bit, over
// random rates, settings, block lengths, resets and long silent tails.

namespace
{
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    RoomReverb::Parameters randomParameters (juce::Random& random)
    {
        RoomReverb::Parameters p;
        p.roomSize = random.nextFloat();
        p.damping = random.nextFloat();
        p.wetLevel = random.nextFloat();
        p.dryLevel = random.nextFloat();
        p.width = random.nextFloat();
        p.freezeMode = random.nextFloat() < 0.15f ? 1.0f : 0.0f;
        return p;
    }

    const double rates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
}

TEST (RoomReverb, MatchesTheFrameworksReverbSampleForSampleOverRandomSettings)
{
    juce::Random random (4711);
    constexpr int trials = 24;
    for (int trial = 0; trial < trials; ++trial)
    {
        const double rate = trial < (int) std::size (rates) ? rates[trial] : 8000.0 + random.nextInt (184001);
        RoomReverb room;
        juce::Reverb reference;
        room.prepare (rate);
        reference.setSampleRate (rate);
        reference.reset();

        uint32_t seed = 1000u + (uint32_t) trial;
        std::vector<float> left (9000), right (9000);
        const int totalSamples = (int) (0.6 * rate);
        for (int done = 0, blockIndex = 0; done < totalSamples; ++blockIndex)
        {
            if (blockIndex % 5 == 0)
            {
                const auto p = randomParameters (random);
                room.setParameters (p);
                reference.setParameters (p);
            }
            if (random.nextFloat() < 0.02f)
            {
                room.reset();
                reference.reset();
            }

            const int n = random.nextFloat() < 0.1f ? random.nextInt (9001) : random.nextInt (700);
            // Bursts of noise with long silences between them, so that tails fade into the
            // smallest values the room can hold.
            const bool silent = (done / (int) (0.1 * rate)) % 2 == 1;
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = silent ? 0.0f : 0.5f * bipolarNoise (seed);
                right[(size_t) i] = silent ? 0.0f : 0.5f * bipolarNoise (seed);
            }
            auto expectedLeft = left, expectedRight = right;

            room.process (left.data(), right.data(), n);
            reference.processStereo (expectedLeft.data(), expectedRight.data(), n);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (sameBits (left[(size_t) i], expectedLeft[(size_t) i]))
                    << "rate " << rate << ", sample " << done + i << ": " << left[(size_t) i] << " vs " << expectedLeft[(size_t) i];
                ASSERT_TRUE (sameBits (right[(size_t) i], expectedRight[(size_t) i]))
                    << "rate " << rate << ", sample " << done + i << ": " << right[(size_t) i] << " vs " << expectedRight[(size_t) i];
            }
            done += n;
        }
    }
}

TEST (RoomReverb, DoesNothingBeforeItIsPrepared)
{
    RoomReverb room;
    auto left = fx::noise (0.5f, 64), right = fx::noise (0.5f, 64, 9);
    const auto inputLeft = left, inputRight = right;
    room.process (left.data(), right.data(), 64);
    EXPECT_EQ (left, inputLeft);
    EXPECT_EQ (right, inputRight);
}

// Below about 196 Hz the framework's shortest all-pass would have no samples (and its reverb
// divides by that length); the room keeps every line at least one sample long and stays finite.
TEST (RoomReverb, RunsAtRatesSoLowThatALineWouldHaveNoSamples)
{
    for (const double rate : { 1.0, 100.0, 195.0 })
    {
        RoomReverb room;
        room.prepare (rate);
        auto left = fx::noise (0.5f, 300), right = fx::noise (0.5f, 300, 3);
        room.process (left.data(), right.data(), 300);
        EXPECT_TRUE (fx::allFinite (left) && fx::allFinite (right)) << "rate " << rate;
    }
}
