/*
 * Renders the voice processor block by block through a harness and checks what comes out. It
 * checks formant peaks against the phoneme table, the sung pitch against the held key or the
 * melody mode, carrier spectra seen through a noise-fed vocoder, both routes and the audio input,
 * bit-exact repeat runs, and finite output with no allocation across rates and block sizes.
 * VoiceRig drives the full processor with timed key events and an optional input function.
 * EngineRender drives VoiceEngine::render alone and reads its control-rate state (gate levels, LFO
 * phase, formant ratio) directly.
 */
#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"
#include "tests/VoiceRenderSignal.h"

#include "engine/text/PhonemeTable.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <functional>
#include <string>
#include <vector>

// The voice heard through a real processor: formants, sung pitch, carriers, both routes, the
// audio input, determinism, and finite output without allocation in every block.
namespace
{
    namespace P = ParamIndex;

    constexpr int routeDirect = 0;
    constexpr int routeVocoder = 1;
    constexpr int inputText = 0;
    constexpr int inputMic = 1;
    constexpr int playTakt = 0;
    constexpr int playTangent = 2;

    // One render's stereo output, the heap allocations counted inside processBlock over all of its
    // blocks, and whether every sample was finite.
    struct Take
    {
        std::vector<float> left, right;
        size_t allocations = 0;
        bool finite = true;
    };

    // A note on or off at a time in seconds, counted from the start of the render call that
    // receives it.
    struct KeyEvent
    {
        double seconds;
        int note;
        bool on;
    };

    // A processor with every parameter at its table default (the factory sound it loads is set
    // aside) and the effects dry, played by keys at given times, optionally with an input signal.
    class VoiceRig
    {
    public:
        // Every parameter is first set to its descriptor default, so each test starts from the
        // same known state. Reverb mix is then set to zero and glide to 0.002, so measurements see
        // the voice without room tail and with nearly instant pitch moves.
        explicit VoiceRig (double rate = 48000.0, int block = 512, int inputChannels = 2)
            : harness (rate, block, inputChannels)
        {
            const auto* rows = getParamDescriptors();
            for (int i = 0; i < numParams; ++i)
                set (i, rows[i].defaultValue);
            set (P::rummix, 0.0f);
            set (P::glide, 0.002f);
        }

        void set (int index, float value) { harness.setParameter (index, value); }
        void text (const char* utf8Text) { harness.processor->setText (juce::String::fromUTF8 (utf8Text), false); }
        void hostPlaying (bool playing) { harness.playHead.info.setIsPlaying (playing); }

        /** Renders seconds of audio; key events are relative to the start of this call. */
        Take render (double seconds, std::vector<KeyEvent> keys = {}, std::function<float (int64_t)> input = {})
        {
            Take take;
            const double rate = harness.sampleRate;
            const int block = harness.blockSize;
            // The length is rounded to whole samples. For example, 2.5 s at 48 kHz gives 120000
            // samples, which is 234 full blocks of 512 and a last block of 192.
            const int64_t total = (int64_t) std::llround (seconds * rate);
            take.left.reserve ((size_t) total);
            take.right.reserve ((size_t) total);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            for (int64_t pos = 0; pos < total; pos += block)
            {
                const int n = (int) std::min<int64_t> (block, total - pos);
                // Wraps the first two channels of the harness buffer for just n samples, so a
                // short last block is processed at its true length. Its contents are overwritten
                // with the input signal before each block.
                juce::AudioBuffer<float> view (harness.buffer.getArrayOfWritePointers(), 2, 0, n);
                for (int i = 0; i < n; ++i)
                {
                    // inputClock carries on across render calls, so a sine or noise input
                    // continues where the previous render stopped instead of restarting at sample
                    // zero.
                    const float x = input ? input (inputClock + pos + i) : 0.0f;
                    view.setSample (0, i, x);
                    view.setSample (1, i, x);
                }
                midi.clear();
                for (const auto& k : keys)
                {
                    // A key is sent only in the block that holds its rounded sample, at its offset
                    // within that block. Keys at or beyond the end of this render are dropped. For
                    // example, 0.8 s becomes sample 38400, which is offset 0 of the block starting
                    // at 38400.
                    const auto at = (int64_t) std::llround (k.seconds * rate);
                    if (at >= pos && at < pos + n)
                        midi.addEvent (k.on ? juce::MidiMessage::noteOn (1, k.note, (juce::uint8) 100)
                                            : juce::MidiMessage::noteOff (1, k.note), (int) (at - pos));
                }
                {
                    // Only processBlock runs inside the counter's scope. The test's own push_back
                    // calls come after the scope closes and are not counted.
                    AllocationCounter counter;
                    harness.processor->processBlock (view, midi);
                    take.allocations += counter.count();
                }
                for (int i = 0; i < n; ++i)
                {
                    const float l = view.getSample (0, i), r = view.getSample (1, i);
                    // Once any sample in any block is NaN or infinite, the flag stays false for
                    // the rest of the take.
                    take.finite = take.finite && std::isfinite (l) && std::isfinite (r);
                    take.left.push_back (l);
                    take.right.push_back (r);
                }
                // While the host plays, the song position moves on by n / rate * 2 quarter notes
                // per block, which is 2 quarters a second, or 120 BPM.
                if (harness.playHead.info.getIsPlaying())
                    harness.playHead.info.setPpqPosition (*harness.playHead.info.getPpqPosition() + n / rate * 2.0);
            }
            inputClock += total;
            return take;
        }

        /** The first vowel of the first syllable the processor parsed. */
        uint8_t firstVowel() const
        {
            // Reads the processor's parsed score, so the text must have been taken in by at least
            // one rendered block before this is called. Returns 0 when the first syllable has no
            // vowel.
            const auto& s = harness.processor->parseScore->syllables[0];
            for (int i = 0; i < s.numPhonemes; ++i)
                if (isVowelPhoneme (s.phonemes[i]))
                    return s.phonemes[i];
            return 0;
        }

        ProcessorHarness harness;
        int64_t inputClock = 0;
    };

    // Pass the rig's rate when it differs from 48 kHz so the tone stays at hz.
    std::function<float (int64_t)> sineInput (double hz, double amplitude, double rate = 48000.0)
    {
        return [=] (int64_t i) { return (float) (amplitude * std::sin (2.0 * measure::pi * hz * (double) i / rate)); };
    }

    std::function<float (int64_t)> noiseInput (double amplitude)
    {
        // Hashes the sample index, so the same index always gives the same value and two runs get
        // identical noise. The low 24 bits run from 0 to 16777215; dividing by 8388608 and
        // subtracting 1 maps them to [-1, 1) before scaling.
        return [=] (int64_t i)
        {
            uint32_t x = (uint32_t) i * 2654435761u + 12345u;
            x ^= x >> 15;
            x *= 0x2C1B3C6Du;
            x ^= x >> 12;
            return (float) (amplitude * ((double) (x & 0xFFFFFF) / 8388608.0 - 1.0));
        };
    }
}

TEST (VoiceRenderFormants, ASustainedVowelPeaksAtItsFirstTwoFormantsAndTheShiftMovesThemByItsRatio)
{
    // Ratios are 2^(s/12): +5 semitones moves each formant up by about 1.335, and -4 moves it down
    // by about 0.794.
    for (float semitones : { 0.0f, 5.0f, -4.0f })
    {
        VoiceRig rig;
        rig.text ("aaa");
        rig.set (P::play, playTangent);   // a key speaks the syllable and holds its vowel
        rig.set (P::source, 3);           // noise: a continuous spectrum shaped by the formants
        rig.set (P::formant, semitones);
        rig.set (P::width, 0.0f);
        // This short render lets the processor take in the text, so firstVowel can read the parsed
        // syllable.
        rig.render (0.05);
        const uint8_t vowel = rig.firstVowel();
        ASSERT_NE (vowel, 0) << "the text has a vowel";
        const auto take = rig.render (2.5, { { 0.0, 57, true } });
        const measure::Spectrum spectrum (take.left, 48000.0, 4096, 24000);
        const auto& row = phonemeRow (vowel);
        const double ratio = std::pow (2.0, semitones / 12.0);
        const double f1 = row.f1 * ratio, f2 = row.f2 * ratio, f3 = row.f3 * ratio;
        // F1 is searched from 0.6 F1 up to the midpoint of F1 and F2, and F2 between the F1/F2 and
        // F2/F3 midpoints, so each search window holds only one formant. Each peak must lie within
        // 7 % of the shifted table value.
        EXPECT_NEAR (spectrum.peakHz (0.6 * f1, 0.5 * (f1 + f2), 3), f1, 0.07 * f1) << "shift " << semitones;
        EXPECT_NEAR (spectrum.peakHz (0.5 * (f1 + f2), 0.5 * (f2 + f3), 3), f2, 0.07 * f2) << "shift " << semitones;
    }
}

TEST (VoiceRenderPitch, TheSungPitchIsTheHeldKeyMovedByTheOctave)
{
    struct Case { int key; int oct; };
    for (const auto& c : { Case { 57, 0 }, Case { 45, 1 }, Case { 62, -1 }, Case { 50, 2 } })
    {
        VoiceRig rig;
        rig.text ("aaa");
        rig.set (P::play, playTangent);
        rig.set (P::oct, (float) c.oct);
        const auto take = rig.render (1.0, { { 0.0, c.key, true } });
        // The sung note is the key plus 12 per octave step: key 45 at oct 1 sings note 57, key 62
        // at oct -1 sings 50, and key 50 at oct 2 sings 74.
        const double expected = measure::noteHz (c.key + 12 * c.oct);
        const double hz = measure::pitchHz (take.left, 48000.0, 50.0, 1000.0, 24000, 12000);
        EXPECT_NEAR (measure::centsBetween (hz, expected), 0.0, 5.0) << "key " << c.key << " oct " << c.oct;
    }
}

TEST (VoiceRenderPitch, WithoutKeysTheMelodyModeChoosesTheNotesOnTheScale)
{
    // The host plays; each step of 1/8 (a quarter of a second at 120 BPM) sings one syllable.
    struct Case { const char* name; int melody; int scale; int root; int oct; std::vector<int> notes; };
    const Case cases[] = {
        { "Rak", 0, 0, 50, 0, { 50, 50, 50, 50 } },
        { "Studs in Dur", 4, 1, 48, 0, { 48, 60, 48, 60 } },
        { "Arp upp in Moll, an octave up", 2, 0, 48, 1, { 60, 63, 67, 72 } },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.text ("a a a a");
        rig.set (P::div, 0.0f);      // "1/8"
        rig.set (P::bars, 0.0f);     // "Fri"
        rig.set (P::melody, (float) c.melody);
        rig.set (P::scale, (float) c.scale);
        rig.set (P::root, (float) c.root);
        rig.set (P::oct, (float) c.oct);
        rig.render (0.05);
        // The song position is reset to 0 just before play starts, so step boundaries fall at 0,
        // 0.25, 0.5 and 0.75 s of the next render.
        rig.harness.playHead.info.setPpqPosition (0.0);
        rig.hostPlaying (true);
        const auto take = rig.render (1.0);
        for (size_t step = 0; step < c.notes.size(); ++step)
        {
            // Each window starts 60 ms into its step and lasts 4800 samples (0.1 s), so it ends at
            // 0.16 s into the step, before the next step at 0.25 s. For step 2 the window starts
            // at 0.56 s, which is sample 26880.
            const auto begin = (size_t) ((0.25 * (double) step + 0.06) * 48000.0);
            const double hz = measure::pitchHz (take.left, 48000.0, 50.0, 1000.0, begin, 4800);
            EXPECT_NEAR (measure::centsBetween (hz, measure::noteHz (c.notes[step])), 0.0, 10.0) << c.name << " step " << step;
        }
    }
}

TEST (VoiceRenderCarriers, EachSourceHasTheSpectrumOfItsWaveform)
{
    // White noise on the input opens every vocoder band, so the output shows the carrier. Bands of
    // constant Q take in noise in proportion to their width, which tilts the output up by 3 dB per
    // octave; the saw, measured through the same rig, is the reference for the other shapes.
    constexpr int key = 57;
    constexpr int harmonics = 8;
    const double rate = 48000.0;
    // The analysis skips the first 0.5 s and then covers 4 s, so it ends exactly at the 4.5 s
    // rendered: 24000 + 192000 = 216000 samples.
    const size_t begin = 24000, length = 4 * 48000;
    // buildChord detunes the left channel down by a quarter of the spread.
    const double left = measure::noteHz (key) * std::pow (2.0, -0.25 * 20.0 / 1200.0);

    auto renderSource = [&] (int source)
    {
        VoiceRig rig;
        rig.set (P::input, inputMic);
        rig.set (P::bands, 40.0f);
        rig.set (P::sharp, 0.0f);
        rig.set (P::sibilans, 0.0f);
        rig.set (P::source, (float) source);
        rig.set (P::spread, 20.0f);
        rig.set (P::width, 0.0f);
        return rig.render (4.5, { { 0.0, key, true } }, noiseInput (0.1)).left;
    };
    auto levelDb = [&] (const std::vector<float>& x, double hz) { return measure::toDb (measure::amplitudeAt (x, hz, rate, begin, length)); };

    // A saw's harmonics fall as 1/k, which is -20 log10 k dB. The +10 log10 k band tilt leaves -10
    // log10 k, so harmonic 4 should sit about 6 dB below the fundamental.
    const auto saw = renderSource (0);
    double sawDb[harmonics + 1];
    for (int k = 1; k <= harmonics; ++k)
    {
        sawDb[k] = levelDb (saw, left * k);
        EXPECT_NEAR (sawDb[k] - sawDb[1], -10.0 * std::log10 ((double) k), 3.0) << "saw harmonic " << k;
    }

    // Harmonic k relative to the fundamental, against the same ratio of the saw.
    auto relativeToSaw = [&] (const std::vector<float>& x, int k) { return levelDb (x, left * k) - levelDb (x, left) - (sawDb[k] - sawDb[1]); };

    const auto square = renderSource (1);
    for (int k = 2; k <= harmonics; ++k)
    {
        // Odd harmonics of a square fall as 1/k like the saw's, so they match the saw's ratios.
        // Even harmonics must be at least 20 dB below the odd harmonic just beneath them.
        if (k % 2 == 1)
            EXPECT_NEAR (relativeToSaw (square, k), 0.0, 1.5) << "square harmonic " << k;
        else
            EXPECT_LT (levelDb (square, left * k), levelDb (square, left * (k - 1)) - 20.0) << "square: no harmonic " << k;
    }

    const auto pulse = renderSource (4);
    for (int k = 2; k <= 6; ++k)
    {
        // A pulse of duty d has harmonics proportional to |sin(pi k d)| / k. Relative to the saw,
        // the 1/k cancels and leaves the sine term, normalised to the fundamental.
        const double shape = 20.0 * std::log10 (std::abs (std::sin (measure::pi * k * 0.12)) / std::sin (measure::pi * 0.12));
        EXPECT_NEAR (relativeToSaw (pulse, k), shape, 1.5) << "12 % pulse harmonic " << k;
    }
    // At k = 8, sin(0.96 pi) / sin(0.12 pi) is about 0.125 / 0.368, roughly -9.4 dB, because the
    // null at 1/0.12 falls near 8.33.
    EXPECT_LT (relativeToSaw (pulse, 8), -8.0) << "12 % pulse: the null near the eighth harmonic";

    const auto supersaw = renderSource (2);
    const double centre = levelDb (supersaw, left);
    // With 20 cents of spread, the detuned saws at plus or minus 12 and 24 cents should each sound
    // as loud as the centre saw, while plus or minus 45 cents should hold no tone.
    for (double cents : { -24.0, -12.0, 12.0, 24.0 })
        EXPECT_NEAR (levelDb (supersaw, left * std::pow (2.0, cents / 1200.0)), centre, 3.0) << "supersaw saw at " << cents << " cents";
    for (double cents : { -45.0, 45.0 })
        EXPECT_LT (levelDb (supersaw, left * std::pow (2.0, cents / 1200.0)), centre - 15.0) << "supersaw: nothing beyond the outer saws";

    const auto noise = renderSource (3);
    const measure::Spectrum spectrum (noise, rate, 8192, begin, length);
    for (int k = 1; k <= 6; ++k)
    {
        // Noise has no harmonic series, so the smoothed level on each harmonic frequency must
        // equal, within 3 dB, the level halfway to the next harmonic.
        const double on = spectrum.smoothed ((size_t) std::lround (left * k / spectrum.binHz), 2);
        const double between = spectrum.smoothed ((size_t) std::lround (left * (k + 0.5) / spectrum.binHz), 2);
        EXPECT_NEAR (10.0 * std::log10 (on / between), 0.0, 3.0) << "noise: no harmonic " << k;
    }
}

TEST (VoiceRenderVocoder, TextThroughTheVocoderSoundsWhileTheSyllableSoundsAndFallsSilentAfter)
{
    VoiceRig rig;
    rig.text ("aaa");
    rig.set (P::play, playTangent);
    rig.set (P::route, routeVocoder);
    const auto held = rig.render (1.0, { { 0.0, 57, true }, { 0.8, 57, false } });
    const auto after = rig.render (1.0);
    // The held take is measured over samples 12000 to 24000, while the key is still down. The key
    // is released at 0.8 s.
    EXPECT_GT (measure::rms (held.left, 12000, 24000), 0.01);
    // From 0.5 s into the following render, which is 0.7 s after the key release, both channels
    // must be below 1e-4.
    EXPECT_LT (measure::peak (after.left, 24000), 1.0e-4);
    EXPECT_LT (measure::peak (after.right, 24000), 1.0e-4);
}

TEST (VoiceRenderVocoder, ASungInputThroughTheVocoderComesOutAtTheHeldKeysPitch)
{
    // The loop checks that the input gives the same result on the direct route as on the vocoder
    // route.
    for (int route : { routeDirect, routeVocoder })
    {
        VoiceRig rig;
        rig.set (P::input, inputMic);
        rig.set (P::route, (float) route);   // the input takes the vocoder path on either route
        rig.set (P::sibilans, 0.0f);
        rig.set (P::width, 0.0f);
        const auto take = rig.render (1.5, { { 0.0, 57, true } }, sineInput (300.0, 0.3));
        const double key = measure::noteHz (57);
        const double hz = measure::pitchHz (take.left, 48000.0, 80.0, 1000.0, 24000, 24000);
        EXPECT_NEAR (measure::centsBetween (hz, key), 0.0, 10.0) << "route " << route;
        // The output must carry the key's pitch: its fundamental or second harmonic, whichever is
        // stronger, must be at least 20 dB above the 300 Hz of the sung input. Both are measured
        // from 0.5 s to 1.5 s.
        const double atKeyHarmonics = std::max (measure::amplitudeAt (take.left, key, 48000.0, 24000, 48000),
                                                measure::amplitudeAt (take.left, 2.0 * key, 48000.0, 24000, 48000));
        EXPECT_GT (measure::toDb (atKeyHarmonics / measure::amplitudeAt (take.left, 300.0, 48000.0, 24000, 48000)), 20.0)
            << "the input's own tone does not pass";
    }
}

TEST (VoiceRenderVocoder, ASilentInputKeepsTheCarriersSilent)
{
    VoiceRig rig;
    rig.set (P::input, inputMic);
    const auto take = rig.render (1.0, { { 0.0, 57, true } });
    // The expected peak is exactly zero, so a held key with no input may not leak even a trace of
    // carrier.
    EXPECT_EQ (measure::peak (take.left), 0.0);
    EXPECT_EQ (measure::peak (take.right), 0.0);
}

TEST (VoiceRenderDeterminism, TheSameInputGivesBitIdenticalOutputOnTwoRuns)
{
    auto run = []
    {
        VoiceRig rig;
        rig.text ("hej hopp, tralala");
        rig.set (P::bars, 0.0f);
        rig.set (P::route, routeVocoder);
        rig.set (P::source, 2.0f);
        rig.set (P::kor, 6.0f);
        rig.set (P::flfo, 0.6f);
        rig.set (P::bandrytm, 0.7f);
        rig.set (P::breath, 0.3f);
        rig.set (P::rummix, 0.3f);
        // This take uses several keys, a chorus, band rhythm, breath and reverb. The second render
        // continues with noise input and no keys.
        auto take = rig.render (1.5, { { 0.01, 48, true }, { 0.7, 55, true }, { 1.2, 48, false } });
        auto more = rig.render (0.5, {}, noiseInput (0.2));
        take.left.insert (take.left.end(), more.left.begin(), more.left.end());
        take.right.insert (take.right.end(), more.right.begin(), more.right.end());
        return take;
    };
    const auto a = run();
    const auto b = run();
    // Requiring some signal keeps two silent runs from passing as identical.
    ASSERT_GT (measure::rms (a.left), 0.001);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (VoiceRenderSafety, EverySourceRouteAndFreezeStaysFiniteWithoutAllocatingAtAnyRateAndBlockSize)
{
    // Both routes with text, and the audio input, for every source with freeze off and on.
    struct Path { const char* name; int route; int input; };
    // This covers 3 rates, 5 block sizes, 3 paths, 5 sources and 2 freeze states, which is 450
    // renders. One rig per rate and block size carries its state from one path, source and freeze
    // setting to the next.
    const Path paths[] = { { "direct", routeDirect, inputText }, { "vocoder", routeVocoder, inputText }, { "input", routeDirect, inputMic } };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 16, 64, 512, 4096 })
        {
            VoiceRig rig (rate, block);
            rig.text ("skrik ut, tystnad!");
            rig.set (P::bars, 0.0f);
            rig.set (P::flfo, 0.5f);
            rig.set (P::bandrytm, 0.5f);
            rig.set (P::kor, 6.0f);
            rig.render (0.02);   // the first block takes the parsed text
            for (const auto& path : paths)
                for (int source = 0; source < 5; ++source)
                    for (bool freeze : { false, true })
                    {
                        rig.set (P::route, (float) path.route);
                        rig.set (P::input, (float) path.input);
                        rig.set (P::source, (float) source);
                        rig.set (P::frys, freeze ? 1.0f : 0.0f);
                        const auto take = rig.render (0.2, { { 0.0, 50, true }, { 0.15, 50, false } },
                                                      path.input == inputMic ? sineInput (220.0, 0.4, rate) : std::function<float (int64_t)> {});
                        const std::string where = std::string (path.name) + " source " + std::to_string (source) + (freeze ? " frozen" : "")
                                                + " at " + std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (block);
                        EXPECT_TRUE (take.finite) << where;
                        EXPECT_EQ (take.allocations, 0u) << where;
                        EXPECT_LE (measure::peak (take.left), 1.0) << where;
                    }
        }
}

namespace
{
    // The engine's render alone, without the clock or the effects, for the control-rate parts.
    class EngineRender : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each engine starts fresh with a maximum block of 4096. The route defaults to vocoder
            // unless a test sets it.
            engine = std::make_unique<VoiceEngine>();
            engine->prepare (rate, 4096);
            params.route = routeVocoder;
        }

        // Builds one syllable from the given phonemes and triggers every voice with it, all with
        // the same settings made from the current params. Set params before calling this.
        void trigger (std::initializer_list<uint8_t> phonemes)
        {
            SyllableRecord s;
            for (auto p : phonemes)
                s.phonemes[s.numPhonemes++] = p;
            const auto settings = VoiceEngine::makeVoiceSettings (params);
            for (auto& voice : engine->voices)
                voice.trigger (s, 0.0f, settings, false);
        }

        /** Renders samples in spans of span samples; input, when given, is indexed like the output. */
        std::vector<float> render (int samples, int span = 512, const std::vector<float>* input = nullptr)
        {
            // Render writes samples from pos up to the end of the span into these whole-length
            // buffers, so spans fill one shared buffer in place. Only the left channel is
            // returned.
            std::vector<float> left ((size_t) samples, 0.0f), right ((size_t) samples, 0.0f);
            for (int pos = 0; pos < samples; pos += span)
                engine->render (left.data(), right.data(), input != nullptr ? input->data() : nullptr, pos,
                                std::min (samples, pos + span), params);
            return left;
        }

        static constexpr double rate = 48000.0;
        std::unique_ptr<VoiceEngine> engine;
        ParamSnapshot params;
    };
}

TEST_F (EngineRender, ASpanIsCutIntoChunksOfThirtyTwoThatAdvanceByTheirOwnLength)
{
    for (int route : { routeDirect, routeVocoder })
    {
        params.route = route;
        params.flfo = 0.7f;
        engine = std::make_unique<VoiceEngine>();
        engine->prepare (rate, 4096);
        trigger ({ Phoneme::s, Phoneme::a });
        // The whole 70 samples are rendered in one span. A fresh engine then renders the same 70
        // samples as 32, 32 and 6, and the two outputs must match bit for bit.
        const auto whole = render (70, 70);

        engine = std::make_unique<VoiceEngine>();
        engine->prepare (rate, 4096);
        trigger ({ Phoneme::s, Phoneme::a });
        std::vector<float> left (70, 0.0f), right (70, 0.0f);
        for (auto [from, to] : { std::pair { 0, 32 }, std::pair { 32, 64 }, std::pair { 64, 70 } })
            engine->render (left.data(), right.data(), nullptr, from, to, params);
        EXPECT_EQ (whole, left) << "route " << route;
        EXPECT_FLOAT_EQ (engine->timeSinceTrigger, 70.0f / (float) rate);
        // A span from 50 to 50 holds no samples, so the trigger clock must stay at 70 samples.
        engine->render (left.data(), right.data(), nullptr, 50, 50, params);
        EXPECT_FLOAT_EQ (engine->timeSinceTrigger, 70.0f / (float) rate) << "an empty span does nothing";
    }
}

TEST_F (EngineRender, BandGatesFollowAEuclideanRhythmShiftedThreeSixteenthsPerBand)
{
    params.bandrytm = 1.0f;
    params.bandhits = 5;
    trigger ({ Phoneme::a });
    // Open sixteenths of bands 0, 1 and 2 for 5 hits.
    const std::vector<std::vector<int>> open = { { 0, 4, 7, 10, 13 }, { 1, 4, 7, 10, 13 }, { 1, 4, 7, 10, 14 } };
    // The open lists hold 5 of 16 sixteenths per band. Each step renders 50 ms at a fixed step
    // number and then reads the settled gate level of bands 0 to 2.
    for (int step = 0; step < 16; ++step)
    {
        // Adding 32, two whole bars of 16, keeps the position in the bar equal to step, so the
        // count is shown to wrap across bars.
        engine->sixteenthStep = step + 32;   // counts on across bars
        render (2400);                       // 50 ms: the 4 ms gate smoothing has settled
        for (int band = 0; band < 3; ++band)
        {
            const bool isOpen = std::find (open[(size_t) band].begin(), open[(size_t) band].end(), step) != open[(size_t) band].end();
            EXPECT_NEAR (engine->vocoder.gateLevels[band], isOpen ? 1.0f : 0.0f, 1.0e-3) << "band " << band << " sixteenth " << step;
        }
    }

    params.bandrytm = 0.4f;
    engine->sixteenthStep = 2;
    render (2400);
    // Sixteenth 2 is closed for band 0. With depth 0.4 its gate stays at 1 - 0.4 = 0.6.
    EXPECT_NEAR (engine->vocoder.gateLevels[0], 0.6f, 1.0e-3) << "a closed band keeps 1 - depth";

    params.bandrytm = 0.001f;
    render (2400);
    for (int band = 0; band < engine->vocoder.numBands; ++band)
        EXPECT_NEAR (engine->vocoder.gateLevels[band], 1.0f, 1.0e-3) << "no band rhythm: every band open";
}

TEST_F (EngineRender, TheMouthLfoSwingsTheVocodersFormantRatioAtItsTempoDivision)
{
    struct Case { float depth; float beats; float formant; double seconds; double phase; };
    const Case cases[] = {
        { 1.0f, 1.0f, 0.0f, 0.75, 0.5 },      // 120 BPM: two cycles a second
        { 0.5f, 4.0f, 3.0f, 0.5, 0.25 },
        { 0.3f, 0.01f, 0.0f, 0.02, 0.64 },    // the period stops at a sixteenth of a beat
        { 0.001f, 1.0f, 2.0f, 0.5, 0.0 },     // at 0.001 the LFO stands still
    };
    for (const auto& c : cases)
    {
        engine = std::make_unique<VoiceEngine>();
        engine->prepare (rate, 4096);
        params.flfo = c.depth;
        params.flfodivBeats = c.beats;
        params.formant = c.formant;
        trigger ({ Phoneme::a });
        // Each case is rendered in 10 ms spans of 480 samples. Every duration is a whole number of
        // spans: 36000, 24000, 960 and 24000 samples.
        render ((int) std::lround (c.seconds * rate), 480);
        EXPECT_NEAR (engine->mouthLfoPhase, c.phase, 1.0e-3) << "depth " << c.depth << " beats " << c.beats;
        // The LFO adds 0.8 times the depth times the sine of its phase, in octaves, on top of the
        // formant shift. At depth 0.001 or below it adds nothing.
        const double lfo = c.depth > 0.001f ? 0.8 * c.depth * std::sin (2.0 * measure::pi * engine->mouthLfoPhase) : 0.0;
        EXPECT_NEAR (engine->vocoder.formantRatio, std::pow (2.0, c.formant / 12.0 + lfo), 1.0e-4) << "depth " << c.depth;
    }
}

TEST_F (EngineRender, SibilanceAddsTheModulatorAbove4500HzToBothOutputs)
{
    // The audio input as modulator: a 12 kHz tone. Runs with and without sibilance differ by the
    // sibilance alone, since everything else is the same.
    const int n = 24000;
    std::vector<float> input ((size_t) n);
    for (int i = 0; i < n; ++i)
        input[(size_t) i] = (float) (0.2 * std::sin (2.0 * measure::pi * 12000.0 * i / rate));
    auto run = [&] (float sibilans)
    {
        engine = std::make_unique<VoiceEngine>();
        engine->prepare (rate, 4096);
        // Each run starts a new engine with the same input and params apart from sibilans, so the
        // dry run can be subtracted from the wet one.
        params.sibilans = sibilans;
        return render (n, 512, &input);
    };
    const auto dry = run (0.0f);
    for (float sibilans : { 1.0f, 0.5f, 0.001f })
    {
        const auto wet = run (sibilans);
        std::vector<float> difference ((size_t) n);
        for (int i = 0; i < n; ++i)
            difference[(size_t) i] = wet[(size_t) i] - dry[(size_t) i];
        // One-pole split at 4500 Hz: the high part is 1 - (1 - c) / (1 - c e^-jw).
        const double c = std::exp (-2.0 * measure::pi * 4500.0 / rate);
        const std::complex<double> z = std::polar (1.0, -2.0 * measure::pi * 12000.0 / rate);
        const double high = std::abs (1.0 - (1.0 - c) / (1.0 - c * z));
        // 0.2 is the input tone's amplitude. At sibilans 0.001 or below the path adds nothing, so
        // the expected value is zero.
        const double expected = sibilans > 0.001f ? 0.8 * sibilans * 2.0 * 0.2 * high : 0.0;
        // The difference is measured from sample 4800 for 19200 samples, which is 0.1 s to 0.5 s.
        // The 1e-6 gives the zero case a floor.
        EXPECT_NEAR (measure::amplitudeAt (difference, 12000.0, rate, 4800, 19200), expected, 0.01 * expected + 1.0e-6) << sibilans;
    }
}
