/*
 * Tests RostverkProcessor from the outside: its answers to the framework, its bus layouts and
 * latency, block processing at many sizes and rates, MIDI from the host and the on-screen
 * keyboard, host tempo, and non-finite parameter values. Most tests drive a ProcessorHarness,
 * whose runBlock returns the block's allocation count, whether every sample was finite, and the
 * peak. The tests then read the processor's public members (engine, keyboardState, rawParams and
 * the pending flags) directly. Where two harnesses are compared, both get the same warm-up block
 * and play-head values, and their left channels must match sample for sample.
 */
#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

TEST (Processor, AnswersTheFrameworksQuestions)
{
    RostverkProcessor p;
    EXPECT_EQ (p.getName(), "ROSTVERK");
    // The tail length must be positive infinity, not merely large.
    EXPECT_TRUE (std::isinf (p.getTailLengthSeconds()) && p.getTailLengthSeconds() > 0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getParameters().size(), numParams);
    // The input bus name is built from UTF-8 bytes so it is compared as the framework decodes it,
    // not as raw chars.
    EXPECT_EQ (p.getBus (true, 0)->getName(), juce::String (juce::CharPointer_UTF8 ("Ing\xc3\xa5ng")));
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // Program indices out of range on either side must give an empty name rather than fail.
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (100000), "");

    for (int i = 0; i < numParams; ++i)
        ASSERT_NE (p.rawParams[i], nullptr) << i;
}

TEST (Processor, BusLayoutRules)
{
    RostverkProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool supported; };
    // Only a stereo output is accepted, with the input stereo, mono or disabled; a mono output or
    // surround on either side is refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (Processor, ReportsTheLimiterLookaheadAsLatency)
{
    // The expected counts grow in step with the rate, 72 at 48 kHz and twice that at 96 kHz; even
    // at 300 Hz one sample is expected, never zero.
    const std::pair<double, int> cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 300.0, 1 } };
    for (const auto& [rate, latency] : cases)
    {
        RostverkProcessor p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), latency) << rate;
    }
}

TEST (Processor, TellsTheHostAboutLatencyOnlyWhenItChanges)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            if (d.latencyChanged)
                ++latencyChanges;
        }
        int latencyChanges = 0;
    } listener;

    RostverkProcessor p;
    p.addListener (&listener);
    p.prepareToPlay (48000.0, 512);
    // Same rate, new block size: this must not count as a latency change, so the count stays at
    // one until the rate changes.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (listener.latencyChanges, 1);
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (listener.latencyChanges, 2);
    p.removeListener (&listener);
}

TEST (Processor, SmallPreparedBlockStillGivesTheEngineSixteenSamples)
{
    RostverkProcessor p;
    p.prepareToPlay (48000.0, 8);
    // A prepared size of 8 is raised to 16 for the engine.
    EXPECT_EQ (p.getPreparedBlockSize(), 16);
}

TEST (Processor, OutputPeakIsZeroForAnEmptyBlock)
{
    ProcessorHarness h;
    // A zero-length block must neither allocate nor raise the output peak above zero.
    const auto check = h.runBlock (0);
    EXPECT_EQ (check.allocations, 0u);
    EXPECT_EQ (h.processor->outputPeak.load(), 0.0f);
}

// One run of ProcessorBlocks: the rate and size to prepare, the size actually passed, the input
// channel count, and whether the play head reports a position.
struct BlockCase
{
    double sampleRate;
    int preparedSize;
    int blockSize;
    int inputChannels;
    bool hasPlayHead;
};

class ProcessorBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P (ProcessorBlocks, RunWithoutAllocationOrNonFiniteOutput)
{
    const auto& c = GetParam();
    ProcessorHarness h (c.sampleRate, c.preparedSize, c.inputChannels);
    h.playHead.hasPosition = c.hasPlayHead;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // max keeps a zero-size block's note-off at sample 0 rather than -1.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), std::max (0, c.blockSize - 1));

    for (int b = 0; b < 8; ++b)
    {
        // Only the first block carries the note; the other seven get empty MIDI, so the release
        // plays out through them.
        const auto check = h.runBlock (c.blockSize, b == 0 ? midi : juce::MidiBuffer());
        EXPECT_EQ (check.allocations, 0u) << "block " << b;
        EXPECT_TRUE (check.allFinite);
        EXPECT_LE (check.peak, 0.98f);
    }
    // After eight blocks, any score or reset request the processor had queued must have been taken
    // up.
    EXPECT_FALSE (h.processor->scorePending.load());
    EXPECT_FALSE (h.processor->resetPending.load());
}

INSTANTIATE_TEST_SUITE_P (SizesRatesAndInputs, ProcessorBlocks, ::testing::Values (
    BlockCase { 48000.0, 512, 512, 2, true },
    BlockCase { 44100.0, 64, 1, 2, true },
    BlockCase { 96000.0, 256, 0, 2, true },
    BlockCase { 48000.0, 512, 2048, 2, true },   // four times the prepared size
    BlockCase { 48000.0, 100, 1000, 1, true },   // split with a short last piece, mono input
    BlockCase { 48000.0, 512, 512, 0, false },   // input disabled, no play head
    BlockCase { 22050.0, 8, 13, 2, true }));

TEST (Processor, LongBlockGivesTheSameOutputAsPreparedSizeBlocks)
{
    constexpr int prepared = 128;
    ProcessorHarness whole (48000.0, prepared);
    ProcessorHarness pieces (48000.0, prepared);
    for (auto* h : { &whole, &pieces })
    {
        h->playHead.info.setIsPlaying (true);
        h->playHead.info.setBpm (133.0);
        h->playHead.info.setPpqPosition (3.0);
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), prepared + 5);
    midi.addEvent (juce::MidiMessage::noteOff (1, 57), 3 * prepared + 1);

    // Warm both up with one prepared block so the hand-over and reset are done.
    whole.runBlock (prepared);
    pieces.runBlock (prepared);
    // The play head must continue where the warm-up block ended: 128 samples at 48 kHz are
    // 0.0026667 s, times 133/60 beats per second gives about 0.005911 quarter notes, so the start
    // is about 3.005911.
    const double startPpq = 3.0 + prepared / 48000.0 * 133.0 / 60.0;

    whole.playHead.info.setPpqPosition (startPpq);
    const auto check = whole.runBlock (4 * prepared, midi);
    EXPECT_EQ (check.allocations, 0u);
    std::vector<float> wholeLeft (whole.buffer.getReadPointer (0), whole.buffer.getReadPointer (0) + 4 * prepared);

    std::vector<float> pieceLeft;
    for (int k = 0; k < 4; ++k)
    {
        juce::MidiBuffer part;
        // Takes the events in [k*128, k*128+128) and moves them to start at 0; the note-on at 133
        // lands in piece 1 at sample 5, the note-off at 385 in piece 3 at sample 1.
        part.addEvents (midi, k * prepared, prepared, -k * prepared);
        pieces.playHead.info.setPpqPosition (startPpq + k * prepared / 48000.0 * 133.0 / 60.0);
        pieces.runBlock (prepared, part);
        pieceLeft.insert (pieceLeft.end(), pieces.buffer.getReadPointer (0), pieces.buffer.getReadPointer (0) + prepared);
    }

    // Exact float equality: splitting a long block must change no sample at all.
    EXPECT_EQ (wholeLeft, pieceLeft);
}

TEST (Processor, OnScreenKeysReachTheEngineInTheirOrder)
{
    ProcessorHarness h;
    h.runBlock (512);
    auto& keyboard = h.processor->keyboardState;
    auto& engine = h.processor->engine;

    keyboard.noteOn (1, 64, 0.8f);
    EXPECT_EQ (h.runBlock (256).allocations, 0u);
    ASSERT_EQ (engine.heldCount, 1);
    EXPECT_EQ (engine.heldKeys[0], 64);

    // A press and a release between two blocks: both arrive, the release last.
    keyboard.noteOn (1, 67, 0.8f);
    keyboard.noteOff (1, 67, 0.0f);
    keyboard.noteOff (1, 64, 0.0f);
    EXPECT_EQ (h.runBlock (256).allocations, 0u);
    EXPECT_EQ (engine.heldCount, 0);

    // Dropped when playback is prepared again, as the keyboard state drops its own.
    keyboard.noteOn (1, 70, 0.8f);
    // Preparing again drops the queued press of 70 before any block can deliver it.
    h.processor->prepareToPlay (h.sampleRate, h.blockSize);
    h.runBlock (256);
    EXPECT_EQ (engine.heldCount, 0);
}

TEST (Processor, HostNotesShowOnTheKeyboardAndAreNotPlayedTwice)
{
    ProcessorHarness h;
    h.setParameter (ParamIndex::play, 2.0f);   // "Tangent": every key press says the next syllable
    h.runBlock (512);
    auto& engine = h.processor->engine;
    const int cursor = engine.tangentCursor;

    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 10);
    // A system-exclusive message right after the note checks that non-note events pass through
    // without allocating.
    on.addEvent (juce::MidiMessage::createSysExMessage ("0123456789abcdef", 16), 11);
    EXPECT_EQ (h.runBlock (256, on).allocations, 0u);
    // The host's note on channel 3 is mirrored into the on-screen keyboard state.
    EXPECT_TRUE (h.processor->keyboardState.isNoteOn (3, 60));
    h.runBlock (256);
    EXPECT_EQ (engine.tangentCursor, cursor + 1) << "the host's key press must not come back as an on-screen one";

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (3, 60), 0);
    h.runBlock (256, off);
    EXPECT_FALSE (h.processor->keyboardState.isNoteOn (3, 60));
    EXPECT_EQ (engine.heldCount, 0);
}

namespace
{
    // Builds a system-exclusive message with dataBytes bytes of 0x11 at the given position; the
    // framework adds the start and end bytes, so 7 data bytes make the 9-byte message in the cases
    // below.
    juce::MidiBuffer sysEx (int dataBytes, int position)
    {
        std::vector<juce::uint8> data ((size_t) dataBytes, 0x11);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::createSysExMessage (data.data(), dataBytes), position);
        return midi;
    }

    juce::MidiBuffer manyNotes (int count, int span, bool withSysEx)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            // Events come in pairs on the same key: i = 0 and 1 press and release 36, i = 2 and 3
            // key 37, cycling through 48 keys from 36 to 83.
            const int note = 36 + (i / 2) % 48;   // each note on, then off
            // Spreads events evenly across span; with 1000 events over 512 samples, the last (i =
            // 999) lands at 511, inside the block, and a span of 0 puts all at sample 0.
            const int position = span > 0 ? i * span / count : 0;
            midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 90)
                                      : juce::MidiMessage::noteOff (1, note), position);
            // Every tenth event also gets a system-exclusive message, its data length cycling from
            // 40 to 239 bytes.
            if (withSysEx && i % 10 == 0)
                midi.addEvents (sysEx (40 + i % 200, position), 0, -1, 0);
        }
        return midi;
    }

    struct MidiCase
    {
        const char* what;
        int blockSize;
        // Builds the block's MIDI from its size, so the event positions scale with the block.
        std::function<juce::MidiBuffer (int blockSize)> make;
        int onScreenKeys = 0;        // key changes played on the on-screen keyboard before the block
        int heldAfter = -1;          // keys the engine holds after the block, when checked
    };
}

// The block's MIDI is the host's: whatever it holds, the block must not allocate.
TEST (ProcessorMidi, NoMidiInputMakesTheBlockAllocate)
{
    constexpr int prepared = 512;
    const MidiCase cases[] = {
        { "a system-exclusive message of 9 bytes", prepared, [] (int) { return sysEx (7, 3); } },
        { "a system-exclusive message of 100 000 bytes", prepared, [] (int) { return sysEx (100000, 100); } },
        { "1000 notes", prepared, [] (int n) { return manyNotes (1000, n, false); }, 0, 0 },
        { "1000 notes among system-exclusive messages", prepared, [] (int n) { return manyNotes (1000, n, true); }, 0, 0 },
        { "60 note-ons at one sample in a block twice the prepared size", 2 * prepared,
          [] (int)
          {
              juce::MidiBuffer midi;
              for (int i = 0; i < 60; ++i)
                  midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 30 + i, (juce::uint8) 100), prepared + 7);
              return midi;
          }, 0, maxHeldKeys },
        { "more notes at one sample than the engine's MIDI buffer holds", prepared,
          [] (int)
          {
              juce::MidiBuffer midi;
              for (int i = 0; i < 3000; ++i)
                  midi.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), 5);
              // After 3000 note-ons at sample 5, the all-notes-off at sample 6 must leave the
              // engine holding none.
              midi.addEvent (juce::MidiMessage::allNotesOff (1), 6);
              return midi;
          }, 0, 0 },
        { "5000 notes in a block four times the prepared size", 4 * prepared, [] (int n) { return manyNotes (5000, n, true); }, 0, 0 },
        { "notes and on-screen keys together", 2 * prepared, [] (int n) { return manyNotes (1000, n, true); }, 200, 0 },
        { "events beyond the block's end and before its start", prepared,
          [] (int n)
          {
              juce::MidiBuffer midi;
              midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), -5);
              midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), n + 100);
              return midi;
          }, 0, 2 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0, prepared);
        h.runBlock (prepared);
        // Even k presses key 40 + k % 40 and the next odd k releases that same key, so 200 changes
        // make 100 balanced press-release pairs.
        for (int k = 0; k < c.onScreenKeys; ++k)
        {
            if (k % 2 == 0)
                h.processor->keyboardState.noteOn (1, 40 + k % 40, 0.7f);
            else
                h.processor->keyboardState.noteOff (1, 40 + (k - 1) % 40, 0.0f);
        }

        const auto check = h.runBlock (c.blockSize, c.make (c.blockSize));
        EXPECT_EQ (check.allocations, 0u) << c.what;
        EXPECT_TRUE (check.allFinite) << c.what;
        if (c.heldAfter >= 0)
        {
            EXPECT_EQ (h.processor->engine.heldCount, c.heldAfter) << c.what;
        }
        // Running the same MIDI a second time must not allocate either.
        EXPECT_EQ (h.runBlock (c.blockSize, c.make (c.blockSize)).allocations, 0u) << c.what << ", again";
    }
}

TEST (Processor, HostValuesThatAreMissingKeepTheirDefaults)
{
    struct Case { bool hasPosition; std::optional<double> bpm; double expectedTempo; };
    const Case cases[] = {
        { true, 90.0, 90.0 },              // tempo given, no position: the tempo is taken
        { true, std::nullopt, 120.0 },     // no tempo: 120
        { false, std::nullopt, 120.0 },    // a play head that gives no position at all
        { true, 1000.0, 300.0 },           // the engine clamps what it is given
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.playHead.hasPosition = c.hasPosition;
        // Clears whatever the harness's play head held, so only this case's tempo, if any, is
        // reported.
        h.playHead.info = {};
        if (c.bpm)
            h.playHead.info.setBpm (*c.bpm);
        h.runBlock (256);
        EXPECT_DOUBLE_EQ (h.processor->engine.tempo, c.expectedTempo) << (c.bpm ? *c.bpm : -1.0);
    }
}

// The engine's MIDI buffer is reserved once; a block with more events than it holds is rendered
// in spans cut at the event where the buffer fills, and sounds as the same events do in two
// blocks that each fit (cut at an event as well, where the engine starts a new span anyway).
TEST (ProcessorMidi, MoreEventsThanTheEngineBufferHoldsPlayAsInSmallerBlocks)
{
    constexpr int prepared = 512;
    constexpr double bpm = 128.0, rate = 48000.0;
    auto midi = manyNotes (1500, prepared, false);
    // An extra key, 100, lies outside the 36 to 83 range of manyNotes and is never released, so it
    // alone is held at the end.
    midi.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), prepared / 2);
    ProcessorHarness whole (rate, prepared), halves (rate, prepared);
    for (auto* h : { &whole, &halves })
    {
        h->playHead.info.setIsPlaying (true);
        h->playHead.info.setBpm (bpm);
        h->playHead.info.setPpqPosition (0.0);
        h->runBlock (prepared);
    }
    // 512 samples at 48 kHz and 128 bpm are 512 / 48000 * 128 / 60, about 0.022756 quarter notes,
    // so both harnesses start the compared block at the same position.
    const double startPpq = prepared / rate * bpm / 60.0;

    whole.playHead.info.setPpqPosition (startPpq);
    EXPECT_EQ (whole.runBlock (prepared, midi).allocations, 0u);
    std::vector<float> wholeLeft (whole.buffer.getReadPointer (0), whole.buffer.getReadPointer (0) + prepared);

    std::vector<float> halvesLeft;
    for (int k = 0; k < 2; ++k)
    {
        juce::MidiBuffer part;
        // Half k gets events in [k*256, k*256+256), moved to start at 0.
        part.addEvents (midi, k * prepared / 2, prepared / 2, -k * prepared / 2);
        halves.playHead.info.setPpqPosition (startPpq + k * prepared / 2 / rate * bpm / 60.0);
        halves.runBlock (prepared / 2, part);
        halvesLeft.insert (halvesLeft.end(), halves.buffer.getReadPointer (0), halves.buffer.getReadPointer (0) + prepared / 2);
    }

    EXPECT_EQ (wholeLeft, halvesLeft);
    // Every pair from manyNotes is closed, so only key 100 remains held.
    EXPECT_EQ (whole.processor->engine.heldCount, 1);
}

//==============================================================================
namespace
{
    /** Automation as the framework's VST3 wrapper delivers it: the normalised value unclamped,
        then the listeners. */
    void hostAutomates (RostverkProcessor& p, int index, float normalised)
    {
        auto* parameter = p.getParameters()[index];
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }

    // NaN and both infinities, each tried on every parameter.
    const float nonFiniteValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity() };

    juce::MidiBuffer heldKey()
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        return midi;
    }
}

// A value that is not finite plays exactly as the parameter's default would, and once the value
// is valid again the output is that of a processor that never saw it: nothing keeps it.
TEST (ProcessorParameters, NonFiniteValuesPlayAsTheDefaultAndLeaveNoTrace)
{
    constexpr int block = 256;
    constexpr int blocksEach = 3;
    for (int i = 0; i < numParams; ++i)
        for (const float bad : nonFiniteValues)
        {
            const auto& row = getParamDescriptors()[i];
            ProcessorHarness hit (48000.0, block), clean (48000.0, block);
            for (auto* h : { &hit, &clean })
            {
                h->runBlock (block, heldKey());
                h->runBlock (block);
            }
            // Both raw values are written directly, past the parameter objects: the hit processor
            // gets the bad value, the clean one the descriptor's default.
            hit.processor->rawParams[i]->store (bad);
            clean.processor->rawParams[i]->store (row.defaultValue);

            // Runs both processors for three blocks and requires both channels to match byte for
            // byte with memcmp, so even a NaN would be caught as a difference.
            auto expectSameOutput = [&] (const char* phase)
            {
                for (int b = 0; b < blocksEach; ++b)
                {
                    const auto check = hit.runBlock (block);
                    clean.runBlock (block);
                    ASSERT_TRUE (check.allFinite) << row.id << " " << bad << " " << phase;
                    for (int c = 0; c < 2; ++c)
                        ASSERT_EQ (std::memcmp (hit.buffer.getReadPointer (c), clean.buffer.getReadPointer (c), block * sizeof (float)), 0)
                            << row.id << " " << bad << " " << phase;
                }
            };

            expectSameOutput ("while not finite");
            // 0.3 unless the current normalised value is already 0.3, in which case 0.6, so the
            // value sent always differs from the current one.
            const float valid = hit.processor->getParameters()[i]->getValue() == 0.3f ? 0.6f : 0.3f;
            for (auto* h : { &hit, &clean })
                hostAutomates (*h->processor, i, valid);
            expectSameOutput ("once valid again");
        }
}

// Through the framework's own path a host's NaN reaches a float parameter (infinities are
// clamped to the range's ends, and whole-step parameters turn NaN into their minimum). The output stays finite, and a state saved meanwhile still loads, with
// the parameter at its default.
TEST (ProcessorParameters, AHostsNonFiniteAutomationKeepsTheOutputFiniteAndTheStateLoadable)
{
    ProcessorHarness h;
    h.run (0.1, heldKey());
    RostverkProcessor target;
    float peak = 0.0f;

    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = getParamDescriptors()[i];
        for (const float bad : nonFiniteValues)
        {
            hostAutomates (*h.processor, i, bad);
            const auto during = h.run (0.02);
            EXPECT_TRUE (during.allFinite) << row.id << " " << bad;

            juce::MemoryBlock state;
            h.processor->getStateInformation (state);
            // A state that is accepted raises scoreGeneration by exactly one; no change means it
            // was refused.
            const int generation = target.scoreGeneration.load();
            target.setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (target.scoreGeneration.load(), generation + 1) << row.id << " " << bad << ": the state was refused";
            if (std::isnan (bad) && row.type == paramFloat)
            {
                // The tolerance scales with the range's top: a maximum of 20000 allows 0.2, and
                // anything up to 1 allows 1e-5.
                EXPECT_NEAR (target.rawParams[i]->load(), row.defaultValue, 1.0e-5f * std::max (1.0f, row.maxValue)) << row.id;
            }

            // A valid value follows each bad one, and the output after it must be finite.
            hostAutomates (*h.processor, i, 0.4f);
            const auto after = h.run (0.02);
            EXPECT_TRUE (after.allFinite) << row.id << " " << bad;
            peak = std::max (peak, after.peak);
        }
        // Puts the parameter back to its default before moving on, so each parameter is tried with
        // all the others at their defaults.
        hostAutomates (*h.processor, i, h.processor->getParameters()[i]->getDefaultValue());
    }
    // The peak is the largest across all the after-recovery runs; it must show the key held since
    // the start still sounds.
    EXPECT_GT (peak, 0.01f) << "the held key is heard";
}
