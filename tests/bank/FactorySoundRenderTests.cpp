#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"
#include "bank/FactoryBank.h"

#include <cmath>

namespace
{
    constexpr int numFactorySounds = 205;
    constexpr double renderSeconds = 3.0;      // long enough for a phrase, its echoes and a freeze
    constexpr double keyIntervalSeconds = 0.25; // a key press this often steps "Tangent" sounds through their syllables
    constexpr double keyLengthSeconds = 0.2;    // each key is held this long
    constexpr float limiterCeiling = 0.98f;     // the limiter never lets a sample past this magnitude
    constexpr int keyNote = 57;
    constexpr juce::uint8 keyVelocity = 100;
}

class EverySound : public ::testing::TestWithParam<int> {};

// Each sound plays with the host running and keys pressed, so every trigger mode speaks.
TEST_P (EverySound, RendersWithoutAllocationNanOrAPeakOverTheLimitersCeiling)
{
    const int index = GetParam();
    ProcessorHarness h (48000.0, 512);
    auto& p = *h.processor;
    p.selectPreset (index);
    ASSERT_EQ (p.currentPreset.load(), index);

    h.playHead.info.setIsPlaying (true);
    h.playHead.info.setBpm (128.0);

    const int keyInterval = (int) (keyIntervalSeconds * h.sampleRate);
    const int keyLength = (int) (keyLengthSeconds * h.sampleRate);
    const int totalSamples = (int) (renderSeconds * h.sampleRate);

    RenderCheck total;
    for (int start = 0; start < totalSamples; start += h.blockSize)
    {
        juce::MidiBuffer midi;
        for (int s = 0; s < h.blockSize; ++s)
        {
            const int t = start + s;
            if (t % keyInterval == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, keyNote, keyVelocity), s);
            if (t % keyInterval == keyLength)
                midi.addEvent (juce::MidiMessage::noteOff (1, keyNote), s);
        }

        const auto check = h.runBlock (h.blockSize, midi);
        total.allocations += check.allocations;
        total.allFinite = total.allFinite && check.allFinite;
        total.peak = std::max (total.peak, check.peak);
        h.playHead.info.setPpqPosition (*h.playHead.info.getPpqPosition() + h.blockSize / h.sampleRate * *h.playHead.info.getBpm() / 60.0);
    }

    const auto& sound = getFactoryBank()[(size_t) index];
    const std::string name = (sound.group + " - " + sound.name).toStdString();
    EXPECT_EQ (total.allocations, 0u) << name;
    EXPECT_TRUE (total.allFinite) << name;
    EXPECT_LE (total.peak, limiterCeiling) << name;
    EXPECT_TRUE (std::isfinite (p.gainReduction.load())) << name;
}

INSTANTIATE_TEST_SUITE_P (FactorySounds, EverySound, ::testing::Range (0, numFactorySounds),
                          [] (const ::testing::TestParamInfo<int>& sound)
                          {
                              return "Sound" + std::to_string (sound.param);
                          });
