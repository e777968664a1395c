/*
 * Measures how fast the effect chain runs, one effect at a time and with everything on, plus the
 * whole processor and one reverb against the framework's. Every chain case starts from the same
 * all-off snapshot, turns on its one effect and then times `processEffects` on a fixed block of
 * noise. The processor case sets its parameters through the host path before `prepareToPlay` and
 * holds one key for the whole run. The two reverb cases share one set of settings and one noise
 * seed so their timings compare like for like.
 */
#include <benchmark/benchmark.h>

#include "engine/clock/VoiceEngine.h"
#include "processor/RostverkProcessor.h"

#include <memory>
#include <vector>

// Real-time factor of the effect chain, effect by effect and whole, and of the processor with the
// default sound and with the heaviest configuration. The "realtime" counter is seconds of audio
// rendered per second of CPU time on one core.

namespace
{
    // Shared by the chain and reverb cases: each iteration processes 512 samples, which is 512 /
    // 48000 ≈ 10.7 ms of audio, and that figure feeds the realtime counter.
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    // The baseline for every chain case. Only room mix, width and horn are set here; every other
    // field keeps the default value a `ParamSnapshot` is built with.
    ParamSnapshot everyEffectOff()
    {
        ParamSnapshot p;
        p.rummix = 0.0f;
        p.width = 0.0f;
        p.tone = HornFilter::off;
        return p;
    }

    namespace P = ParamIndex;

    // The heaviest chain: every effect on, grains and shimmer included (plain parameter values).
    const std::pair<int, float> everyEffect[] = {
        { P::drive, 0.5f }, { P::ring, 0.5f }, { P::crush, 0.3f }, { P::tone, 4.0f }, { P::tonemix, 0.8f },
        { P::korn, 0.8f }, { P::ekomix, 0.5f }, { P::ekofb, 0.7f }, { P::rummix, 0.6f }, { P::rumsize, 0.8f },
        { P::shimmer, 0.6f }, { P::plat, 0.6f }, { P::width, 0.6f },
    };

    // Builds the snapshot from the parameter descriptors' defaults, not from the snapshot's own
    // defaults, and then overwrites the listed effects. Because `p` is replaced whole, the
    // `everyEffectOff` baseline applied before it does not survive. Every index in `everyEffect`
    // must be below `numParams`, or the write goes past `raw`.
    void everyEffectOn (ParamSnapshot& p)
    {
        float raw[numParams];
        for (int i = 0; i < numParams; ++i)
            raw[i] = getParamDescriptors()[i].defaultValue;
        for (const auto& [index, value] : everyEffect)
            raw[index] = value;
        p = makeParamSnapshot (raw);
    }

    // One benchmark case: its label and the change it makes to the baseline snapshot.
    struct ChainSetting
    {
        const char* name;
        void (*apply) (ParamSnapshot&);
    };

    // The benchmark argument indexes this table, so the order here fixes which label goes with
    // which run. Entry 0 changes nothing and times only what runs with every effect off.
    const ChainSetting chainSettings[] = {
        { "stages always on: DC blocker, volume, limiter", [] (ParamSnapshot&) {} },
        { "drive", [] (ParamSnapshot& p) { p.drive = 0.5f; } },
        { "ring", [] (ParamSnapshot& p) { p.ring = 0.5f; } },
        { "crush", [] (ParamSnapshot& p) { p.crush = 0.5f; } },
        { "horn Megafon", [] (ParamSnapshot& p) { p.tone = HornFilter::megaphone; } },
        { "horn Radio", [] (ParamSnapshot& p) { p.tone = HornFilter::radio; } },
        { "horn Plåtrör", [] (ParamSnapshot& p) { p.tone = HornFilter::tinPipe; } },
        { "grains", [] (ParamSnapshot& p) { p.korn = 1.0f; } },
        { "echo", [] (ParamSnapshot& p) { p.ekomix = 0.5f; } },
        { "room", [] (ParamSnapshot& p) { p.rummix = 0.5f; } },
        { "room with shimmer", [] (ParamSnapshot& p) { p.rummix = 0.5f; p.shimmer = 1.0f; } },
        { "room with plate", [] (ParamSnapshot& p) { p.rummix = 0.5f; p.plat = 1.0f; } },
        { "width", [] (ParamSnapshot& p) { p.width = 1.0f; } },
        { "full chain", everyEffectOn },
    };

    /** Times a stereo process of one block, fed the same noise on both sides at every iteration. */
    template <typename Process>
    void timeOnNoise (benchmark::State& state, uint32_t seed, Process&& process)
    {
        // The noise is made once, before timing starts, so its cost is left out. The fixed seed
        // gives every case the same input.
        std::vector<float> input ((size_t) block), left ((size_t) block), right ((size_t) block);
        for (auto& s : input)
            s = 0.5f * bipolarNoise (seed);

        for (auto _ : state)
        {
            // The processing works in place, so both channels are refilled from the untouched
            // input on each iteration. These copies fall inside the timed loop.
            std::copy (input.begin(), input.end(), left.begin());
            std::copy (input.begin(), input.end(), right.begin());
            process (left.data(), right.data());
            // Forces the written buffers to count as used, so the compiler cannot drop the
            // processing as dead code.
            benchmark::ClobberMemory();
        }
        // `kIsIterationInvariantRate` multiplies 512 / 48000 s by the iteration count and divides
        // by the elapsed time.
        state.counters["realtime"] = benchmark::Counter (block / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void effectChain (benchmark::State& state)
    {
        // `DenseRange` at the registration passes each index from 0 to the last entry exactly
        // once.
        const auto& setting = chainSettings[state.range (0)];
        auto engine = std::make_unique<VoiceEngine>();
        engine->prepare (rate, block);
        ParamSnapshot p = everyEffectOff();
        setting.apply (p);

        // The return value goes to `DoNotOptimize` so the call cannot be removed.
        timeOnNoise (state, 12345, [&] (float* left, float* right)
                     { benchmark::DoNotOptimize (engine->processEffects (left, right, block, p, 120.0)); });
        state.SetLabel (setting.name);
    }

    // The range follows the table's size, so adding a setting adds a case without further changes.
    BENCHMARK (effectChain)->DenseRange (0, (int) std::size (chainSettings) - 1);

    // ---------------------------------------------------------------------------------------------

    void setParameter (RostverkProcessor& processor, int index, float value)
    {
        // Looks the parameter up by its descriptor's id, converts the plain value into 0..1 with
        // the parameter's own range, and sets it through the host-notifying path, the way an
        // automated host change would arrive.
        auto* parameter = processor.apvts.getParameter (getParamDescriptors()[index].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The whole processor with a key held: the default sound as loaded, or the heaviest
        configuration (vocoder, 4-note supersaw, every effect with grains and shimmer) speaking
        its text without rests. */
    void processorWithChain (benchmark::State& state)
    {
        // Smaller than the chain cases' 512, so each iteration here renders 128 / 48000 ≈ 2.7 ms
        // of audio.
        constexpr int processorBlock = 128;
        const bool heaviest = state.range (0) != 0;
        auto processor = std::make_unique<RostverkProcessor>();
        if (heaviest)
        {
            const std::pair<int, float> vocoderChord[] = {
                { P::bars, 0.0f }, { P::route, 1.0f }, { P::source, 2.0f }, { P::kor, 6.0f }, { P::bands, 40.0f },
                { P::flfo, 0.5f }, { P::bandrytm, 0.5f },
            };
            // The vocoder settings go in first and the effect list second; the two lists touch
            // different parameters.
            for (const auto& [index, value] : vocoderChord)
                setParameter (*processor, index, value);
            for (const auto& [index, value] : everyEffect)
                setParameter (*processor, index, value);
        }
        // All parameters are set before `prepareToPlay`, so preparation already sees the final
        // configuration.
        processor->setPlayConfigDetails (2, 2, rate, processorBlock);
        processor->prepareToPlay (rate, processorBlock);

        juce::AudioBuffer<float> buffer (2, processorBlock);
        juce::MidiBuffer keyDown, none;
        // The note-on goes only with the first block; every later block gets the empty buffer. No
        // note-off is ever sent, so the key stays held for the whole run.
        keyDown.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        bool first = true;
        for (auto _ : state)
        {
            // Each block starts from silent input, so what sounds comes from the processor alone.
            buffer.clear();
            processor->processBlock (buffer, first ? keyDown : none);
            first = false;
            benchmark::ClobberMemory();
        }

        state.SetLabel (heaviest ? "heaviest: vocoder, 4-note supersaw, every effect, grains, shimmer" : "default sound");
        state.counters["realtime"] = benchmark::Counter (processorBlock / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    BENCHMARK (processorWithChain)->Arg (0)->Arg (1);
}

namespace
{
    // The room alone, ours against the framework's reverb that it matches to the bit.
    RoomReverb::Parameters roomSettings()
    {
        // Fully wet with no dry signal, so the output is the reverb alone. Both reverb cases use
        // these same settings.
        RoomReverb::Parameters p;
        p.roomSize = 0.8f;
        p.damping = 0.35f;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        return p;
    }

    void roomReverb (benchmark::State& state)
    {
        RoomReverb room;
        room.prepare (rate);
        room.setParameters (roomSettings());
        // Uses the same seed as the framework case, so both reverbs process identical noise.
        timeOnNoise (state, 999, [&room] (float* left, float* right) { room.process (left, right, block); });
    }

    void frameworkReverb (benchmark::State& state)
    {
        juce::Reverb room;
        room.setSampleRate (rate);
        room.setParameters (roomSettings());
        timeOnNoise (state, 999, [&room] (float* left, float* right) { room.processStereo (left, right, block); });
    }

    // No realtime counter is set in these two cases; compare them by their time per iteration.
    BENCHMARK (roomReverb);
    BENCHMARK (frameworkReverb);
}
