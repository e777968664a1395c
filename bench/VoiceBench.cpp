#include <benchmark/benchmark.h>

#include "engine/text/PhonemeTable.h"
#include "engine/clock/VoiceEngine.h"
#include "processor/RostverkProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

// Real-time factor of the voice: seconds of audio rendered per CPU second at 48 kHz in blocks of
// 128 samples, reported as the counter "realtime". The voice benchmarks run the engine's render
// alone (a held vowel on both voices, so the voice sounds through every block); the processor
// benchmarks run whole blocks with the clock, the text and the effect chain.
namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int benchBlock = 128;

    enum class Path
    {
        direct,
        vocoder,       // 40 bands, 4-note supersaw chord, mouth LFO on
        audioInput     // "Mik / spår": a sung input as modulator and pitch source, same carrier
    };

    ParamSnapshot settingsFor (Path path)
    {
        ParamSnapshot p;
        if (path == Path::direct)
            return p;
        p.route = 1;
        p.source = CarrierSource::supersaw;
        p.kor = 6;          // "Moll 7": four notes
        p.bands = 40;
        p.flfo = 0.5f;
        p.bandrytm = 0.5f;
        if (path == Path::audioInput)
            p.input = InputMode::micTrack;
        return p;
    }

    /** A sung input: a sawtooth at 196 Hz with a slow vibrato, low-passed by one pole. */
    std::vector<float> sungInput (int samples)
    {
        std::vector<float> x ((size_t) samples);
        double phase = 0.0, lp = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            const double hz = 196.0 * std::pow (2.0, 0.3 / 12.0 * std::sin (2.0 * 3.14159265 * 5.0 * i / benchRate));
            phase = std::fmod (phase + hz / benchRate, 1.0);
            lp += 0.2 * ((2.0 * phase - 1.0) - lp);
            x[(size_t) i] = (float) (0.3 * lp);
        }
        return x;
    }

    void voiceRender (benchmark::State& state, Path path)
    {
        auto engine = std::make_unique<VoiceEngine>();
        engine->prepare (benchRate, benchBlock);
        const ParamSnapshot params = settingsFor (path);

        SyllableRecord vowel;
        vowel.phonemes[0] = Phoneme::a;
        vowel.numPhonemes = 1;
        const VoiceSettings settings = VoiceEngine::makeVoiceSettings (params);
        for (auto& voice : engine->voices)
            voice.trigger (vowel, 0.0f, settings, false);   // held: the vowel sounds until released

        const auto input = sungInput ((int) benchRate);
        std::vector<float> left (benchBlock), right (benchBlock);
        size_t inputPos = 0;
        for (auto _ : state)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            const float* in = path == Path::audioInput ? input.data() + inputPos : nullptr;
            engine->render (left.data(), right.data(), in, 0, benchBlock, params);
            inputPos = (inputPos + benchBlock) % (input.size() - benchBlock);
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
        }
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * benchBlock / benchRate, benchmark::Counter::kIsRate);
    }

    void processorBlocks (benchmark::State& state, Path path)
    {
        auto processor = std::make_unique<RostverkProcessor>();
        processor->setText ("hej hopp tralala", false);
        const auto* rows = getParamDescriptors();
        auto set = [&] (int index, float value)
        {
            auto* parameter = processor->apvts.getParameter (rows[index].id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };
        const ParamSnapshot p = settingsFor (path);
        set (ParamIndex::bars, 0.0f);   // "Fri": the text loops without rests, so the voice always sounds
        set (ParamIndex::route, (float) p.route);
        set (ParamIndex::source, (float) p.source);
        set (ParamIndex::kor, (float) p.kor);
        set (ParamIndex::bands, (float) p.bands);
        set (ParamIndex::flfo, p.flfo);
        set (ParamIndex::bandrytm, p.bandrytm);
        set (ParamIndex::input, (float) p.input);

        processor->setPlayConfigDetails (2, 2, benchRate, benchBlock);
        processor->prepareToPlay (benchRate, benchBlock);

        const auto input = sungInput ((int) benchRate);
        juce::AudioBuffer<float> buffer (2, benchBlock);
        juce::MidiBuffer keyDown, none;
        keyDown.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        bool first = true;
        size_t inputPos = 0;
        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + inputPos, benchBlock);
            processor->processBlock (buffer, first ? keyDown : none);
            first = false;
            inputPos = (inputPos + benchBlock) % (input.size() - benchBlock);
            benchmark::ClobberMemory();
        }
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * benchBlock / benchRate, benchmark::Counter::kIsRate);
    }
}

BENCHMARK_CAPTURE (voiceRender, direct, Path::direct);
BENCHMARK_CAPTURE (voiceRender, vocoder40BandsSupersawChordMouthLfo, Path::vocoder);
BENCHMARK_CAPTURE (voiceRender, audioInputVocoder40Bands, Path::audioInput);
BENCHMARK_CAPTURE (processorBlocks, direct, Path::direct);
BENCHMARK_CAPTURE (processorBlocks, vocoder40BandsSupersawChordMouthLfo, Path::vocoder);
BENCHMARK_CAPTURE (processorBlocks, audioInputVocoder40Bands, Path::audioInput);
