#include <gtest/gtest.h>

#include "tests/effects/EffectsSignals.h"
#include "tests/ProcessorHarness.h"

// Ten minutes of audio through the real processor with every parameter thrown about at random
// each block, jumps between the extremes included, then the most regenerative settings left
// alone over silence to show that nothing keeps running.

namespace
{
    constexpr double rate = 16000.0;            // a modest rate keeps the sanitizer build quick
    constexpr int block = 256;
    constexpr double renderSeconds = 600.0;
    constexpr double tailSeconds = 30.0;
    constexpr float hardCeiling = 0.98f;        // the limiter's soft clip ends here
    constexpr float extremeChance = 0.3f;       // share of values that jump to an end of their range
    constexpr double soundChangeSeconds = 37.0; // a factory sound is loaded this often
    constexpr double transportChangeSeconds = 5.0;

    struct RenderLog
    {
        size_t allocations = 0;
        int64_t nonFiniteBlock = -1;
        int64_t overCeilingBlock = -1;
        float peak = 0.0f;

        void note (int64_t blockIndex, const float* const* channels, size_t newAllocations)
        {
            allocations += newAllocations;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float s = channels[c][i];
                    if (! std::isfinite (s))
                    {
                        if (nonFiniteBlock < 0)
                            nonFiniteBlock = blockIndex;
                        continue;
                    }
                    peak = std::max (peak, std::abs (s));
                    if (std::abs (s) > hardCeiling && overCeilingBlock < 0)
                        overCeilingBlock = blockIndex;
                }
        }
    };

    /** Drives a harness's processor with an input signal of its own, the way a host does. */
    struct LongRender
    {
        LongRender() { harness.playHead.info.setBpm (120.0); }

        /** One block with the given input in both channels, rendered into the first samples of the
            harness's buffer; returns the allocations it made. */
        size_t runBlock (const float* inputLeft, const float* inputRight, juce::MidiBuffer& midi)
        {
            juce::AudioBuffer<float> piece (harness.buffer.getArrayOfWritePointers(), 2, 0, block);
            piece.copyFrom (0, 0, inputLeft, block);
            piece.copyFrom (1, 0, inputRight, block);
            midi.ensureSize (4096);
            size_t allocations = 0;
            {
                AllocationCounter counter;
                harness.processor->processBlock (piece, midi);
                allocations = counter.count();
            }
            if (harness.playHead.info.getIsPlaying())
                harness.playHead.info.setPpqPosition (*harness.playHead.info.getPpqPosition()
                                                      + block / rate * *harness.playHead.info.getBpm() / 60.0);
            return allocations;
        }

        void setEveryParameterAtRandom()
        {
            const ParamDescriptor* rows = getParamDescriptors();
            for (int i = 0; i < numParams; ++i)
            {
                const float r = random.nextFloat();
                const float value = r < extremeChance * 0.5f ? rows[i].minValue
                                  : r < extremeChance        ? rows[i].maxValue
                                                             : rows[i].minValue + random.nextFloat() * (rows[i].maxValue - rows[i].minValue);
                harness.setParameter (i, value);
            }
        }

        ProcessorHarness harness { rate, block };
        juce::Random random { 20240611 };
    };
}

TEST (LongRender, TenMinutesOfRandomAutomationStayFiniteUnderTheCeilingAndAllocationFree)
{
    LongRender render;
    RenderLog log;
    const auto input = fx::noise (0.7f, (size_t) rate * 4);
    const auto tone = fx::sine (220.0, 0.5f, rate, input.size());

    const int64_t blocks = (int64_t) (renderSeconds * rate / block);
    const int64_t soundChangeBlocks = (int64_t) (soundChangeSeconds * rate / block);
    const int64_t transportBlocks = (int64_t) (transportChangeSeconds * rate / block);
    int heldNote = -1;

    for (int64_t b = 0; b < blocks; ++b)
    {
        if (b % soundChangeBlocks == soundChangeBlocks - 1)
            render.harness.processor->selectPreset (render.random.nextInt (render.harness.processor->getNumPrograms()));
        if (b % transportBlocks == 0)
        {
            auto& info = render.harness.playHead.info;
            info.setIsPlaying (render.random.nextBool());
            info.setBpm (render.random.nextBool() ? 30.0 + 270.0 * render.random.nextDouble()
                                                  : (render.random.nextBool() ? 30.0 : 300.0));
        }
        render.setEveryParameterAtRandom();

        juce::MidiBuffer midi;
        if (render.random.nextInt (20) == 0)
        {
            const int at = render.random.nextInt (block);
            if (heldNote >= 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, heldNote), at);
            heldNote = render.random.nextInt (5) == 0 ? -1 : 24 + render.random.nextInt (72);
            if (heldNote >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, heldNote, (juce::uint8) (1 + render.random.nextInt (127))), at);
        }

        // Silence, noise or a tone on the input, which the sound may use as its voice.
        const size_t offset = (size_t) ((b * block) % (int64_t) (input.size() - block));
        const auto& source = (b / 200) % 3 == 0 ? tone : input;
        const float* in = (b / 100) % 4 == 3 ? nullptr : source.data() + offset;
        std::vector<float> silence;
        if (in == nullptr)
        {
            silence.assign ((size_t) block, 0.0f);
            in = silence.data();
        }
        const size_t allocations = render.runBlock (in, in, midi);
        log.note (b, render.harness.buffer.getArrayOfReadPointers(), allocations);
    }

    EXPECT_EQ (log.nonFiniteBlock, -1) << "first block with a sample that is not finite";
    EXPECT_EQ (log.overCeilingBlock, -1) << "first block over the ceiling; peak " << log.peak;
    EXPECT_EQ (log.allocations, 0u);
    EXPECT_GT (log.peak, 0.1f) << "the render made sound";

    // The most regenerative settings, left alone over silence: the effect chain, with all the state
    // the render left in it, must die away whatever the voice in front of it does.
    namespace P = ParamIndex;
    float raw[numParams];
    for (int i = 0; i < numParams; ++i)
        raw[i] = getParamDescriptors()[i].defaultValue;
    const std::pair<int, float> runaway[] = {
        { P::ekomix, 1.0f }, { P::ekofb, 0.7f }, { P::ekodiv, 4.0f }, { P::rummix, 1.0f }, { P::rumsize, 1.0f },
        { P::shimmer, 1.0f }, { P::plat, 1.0f }, { P::korn, 1.0f }, { P::tone, 4.0f }, { P::tonemix, 1.0f },
        { P::drive, 1.0f }, { P::ring, 0.5f }, { P::vol, 12.0f },
    };
    for (const auto& [index, value] : runaway)
        raw[index] = value;
    const ParamSnapshot regenerative = makeParamSnapshot (raw);

    VoiceEngine& engine = render.harness.processor->engine;
    std::vector<float> left ((size_t) block), right ((size_t) block);
    const int64_t tailBlocks = (int64_t) (tailSeconds * rate / block);
    const int64_t lastSecond = tailBlocks - (int64_t) (rate / block);
    double lastSecondEnergy = 0.0;
    bool tailFinite = true;
    for (int64_t b = 0; b < tailBlocks; ++b)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        engine.processEffects (left.data(), right.data(), block, regenerative, 120.0);
        tailFinite = tailFinite && fx::allFinite (left) && fx::allFinite (right);
        if (b >= lastSecond)
            for (size_t i = 0; i < left.size(); ++i)
                lastSecondEnergy += (double) left[i] * left[i] + (double) right[i] * right[i];
    }

    EXPECT_TRUE (tailFinite);
    EXPECT_LT (measure::toDb (std::sqrt (lastSecondEnergy / (2.0 * rate))), -80.0) << "level of the last second of the tail";
}
