/*
 * Times every factory sound through the whole processor and reports the slowest sound and the
 * overall mean. One benchmark iteration selects each sound in turn, plays a three-note chord for
 * two seconds of blocks, then releases it. The play head tells the processor the host is playing
 * at 120 BPM, and the song position is moved on by hand after each block.
 */
#include <benchmark/benchmark.h>

#include "bank/FactoryBank.h"
#include "processor/RostverkProcessor.h"

#include <chrono>

// Real-time factor of every factory sound through the whole processor (48 kHz, 128-sample
// blocks, a held three-note chord, host playing at 120 BPM): reports the slowest sound and the
// mean. One iteration renders a few seconds of every sound.
namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int benchBlock = 128;
    constexpr double secondsPerSound = 2.0;

    // Returns whatever `info` holds at the time of the call, so the loop can move the song
    // position between blocks.
    class PlayingHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    void everyFactorySound (benchmark::State& state)
    {
        RostverkProcessor processor;
        PlayingHead head;
        head.info.setBpm (120.0);
        head.info.setIsPlaying (true);
        processor.setPlayHead (&head);
        processor.setPlayConfigDetails (2, 2, benchRate, benchBlock);
        processor.prepareToPlay (benchRate, benchBlock);

        juce::AudioBuffer<float> buffer (2, benchBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        // 2 × 48000 / 128 = 750 blocks for each sound.
        const int blocksPerSound = (int) (secondsPerSound * benchRate / benchBlock);
        const int numSounds = (int) getFactoryBank().size();

        // The factor starts far above any real value, so the first sound always replaces it.
        double slowestFactor = 1e300, totalAudio = 0.0, totalCpu = 0.0;
        int slowestSound = -1;

        for (auto _ : state)
        {
            for (int sound = 0; sound < numSounds; ++sound)
            {
                processor.selectPreset (sound);
                processor.undoHistory.clear();
                double ppq = 0.0;
                const auto start = std::chrono::steady_clock::now();
                for (int b = 0; b < blocksPerSound; ++b)
                {
                    midi.clear();
                    if (b == 0)
                        for (const int note : { 48, 55, 63 })
                            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                    head.info.setPpqPosition (ppq);
                    buffer.clear();
                    processor.processBlock (buffer, midi);
                    // At 120 BPM there are 2 beats per second, so one block moves the position on
                    // by 128 / 48000 × 2 ≈ 0.00533 quarter notes.
                    ppq += benchBlock / benchRate * 2.0;
                }
                // The release is one extra block inside the timed span; the audio total still
                // counts only the two seconds.
                midi.clear();
                for (const int note : { 48, 55, 63 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                processor.processBlock (buffer, midi);

                // Measures wall time on the steady clock from before the first block until after
                // the release block.
                const double cpu = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                const double factor = secondsPerSound / cpu;
                totalAudio += secondsPerSound;
                totalCpu += cpu;
                if (factor < slowestFactor)
                {
                    slowestFactor = factor;
                    slowestSound = sound;
                }
            }
        }

        state.counters["slowest_realtime"] = slowestFactor;
        state.counters["slowest_sound"] = slowestSound;
        // Total audio divided by total time, so slower sounds weigh more than in a plain average
        // of the per-sound factors.
        state.counters["mean_realtime"] = totalCpu > 0.0 ? totalAudio / totalCpu : 0.0;
        state.SetLabel (slowestSound >= 0 ? processor.getProgramName (slowestSound).toStdString() : std::string());
    }
}

// One iteration already renders every sound, so the run is fixed at one.
BENCHMARK (everyFactorySound)->Unit (benchmark::kSecond)->Iterations (1);
