/*
 * Tests the voice engine's key handling, melody pitches, trigger bookkeeping and MIDI routing by
 * driving it through ClockDriver. ClockDriver runs a score in blocks, delivers timed MIDI messages
 * and records each trigger. Most tests build a driver with a syllable score and set params such as
 * play mode, melody, scale, root and oct. Some also set a host position, then call run with a
 * sample count, a block size and sample-stamped messages. Assertions read back the held-key stack,
 * the running flag, per-voice state and the recorded triggers. A few tests call triggerSyllable
 * directly, which relies on the fixture pointing the engine at its score.
 */
#include <gtest/gtest.h>

#include "tests/clock/ClockDriver.h"

#include <cmath>

namespace
{
    constexpr double testRate = 32768.0;      // 120 BPM: a sixteenth is 4096 samples
    // With the host starting at 0, a run of 5 * sixteenthSamples - 1 samples covers steps at 0,
    // 4096, 8192, 12288 and 16384 and ends one sample before a sixth step would fall.
    constexpr int64_t sixteenthSamples = 4096;

    // Values passed to params.scale; the melody table below shows their shape, e.g. arp upp in
    // Moll from root 48 sings 0, 3, 7 and 12 semitones up.
    enum Scales : int32_t { moll = 0, dur = 1, pentaton = 4, kromatisk = 6 };

    class KeysFixture : public ::testing::Test
    {
    protected:
        // Every fixture test starts from a four-syllable score with bars set to 0; tests that need
        // other settings change d before running it.
        KeysFixture()
        {
            d.score = makeSyllableScore (4);
            d.params.bars = 0;
            d.engine.score = &d.score;   // for direct calls outside a block
        }

        /** One step trigger of syllable s in a cycle, without a key. */
        float pitchOfStep (int32_t syllable, int32_t cycle = 0, float semitoneOffset = 0.0f)
        {
            // Passing -1 as the key lets the pitch fall through to the held keys or the melody, as
            // the precedence test shows, and the result is read back from targetPitch.
            d.engine.triggerSyllable (syllable, 0.1f, d.params, -1.0f, semitoneOffset, 0, cycle);
            return d.engine.targetPitch;
        }

        std::vector<int32_t> heldKeys() const
        {
            // Copies only the first heldCount entries, because slots past the count can keep stale
            // values, as the all-notes-off test checks.
            return std::vector<int32_t> (d.engine.heldKeys, d.engine.heldKeys + d.engine.heldCount);
        }

        ClockDriver d { testRate, 512 };
    };
}

// The stack runs oldest to newest, so re-pressing 60 removes its old entry rather than adding a
// duplicate and leaves it last.
TEST_F (KeysFixture, PressingAHeldKeyAgainMovesItToTheTopOfTheStack)
{
    d.run (5000, 1, { { 10, noteOn (60) }, { 20, noteOn (64) }, { 30, noteOn (60) } });
    EXPECT_EQ (heldKeys(), (std::vector<int32_t> { 64, 60 }));
    ASSERT_EQ (d.triggers.size(), 2u);
    EXPECT_EQ (d.triggers[1].targetPitch, 60.0f) << "the newest held key sings the next step";
}

// Keys 60 to 75 fill all maxHeldKeys slots and 76 is dropped. Releasing 76 or keys never pressed
// (20, 127) must not remove an entry, stop the clock or release a voice.
TEST_F (KeysFixture, TheSeventeenthKeyIsNotRecordedAndItsReleaseChangesNothing)
{
    std::vector<TimedMidi> midi;
    for (int i = 0; i < 17; ++i)
        midi.push_back ({ 10 + i, noteOn (60 + i) });
    midi.push_back ({ 100, noteOff (76) });        // the 17th key
    midi.push_back ({ 110, noteOff (20) });        // never pressed
    midi.push_back ({ 120, noteOff (127) });       // never pressed
    d.run (200, 1, midi);

    EXPECT_EQ (d.engine.heldCount, maxHeldKeys);
    for (int i = 0; i < maxHeldKeys; ++i)
        EXPECT_EQ (d.engine.heldKeys[i], 60 + i);
    EXPECT_TRUE (d.engine.running);
    for (const auto& voice : d.engine.voices)
        EXPECT_FALSE (voice.released);
}

// Removing 62 shifts the later entries down one slot and keeps their order.
TEST_F (KeysFixture, ReleasingAMiddleKeyClosesTheGapInTheStack)
{
    d.run (100, 1, { { 1, noteOn (60) }, { 2, noteOn (62) }, { 3, noteOn (64) }, { 4, noteOn (65) }, { 50, noteOff (62) } });
    EXPECT_EQ (heldKeys(), (std::vector<int32_t> { 60, 64, 65 }));
}

// The -1 event is a rest. Each key press sings the next sounding event at the key's own pitch, so
// the three presses sing events 0 and 2 and then wrap to event 0.
TEST_F (KeysFixture, TangentWalksTheEventsInTextOrderAndSkipsRests)
{
    d.score = makeScore ({ { 0 }, { -1 }, { 1 } }, { 0, 1 });
    d.params.play = PlayMode::tangent;
    d.params.rytm = RhythmMode::baklanges;    // the rhythm mode plays no part in "Tangent"
    d.run (1000, 1, { { 100, noteOn (60) }, { 200, noteOff (60) }, { 300, noteOn (62) }, { 400, noteOff (62) },
                      { 500, noteOn (64) } });

    ASSERT_EQ (d.triggers.size(), 3u);
    const int32_t syllables[] = { 0, 1, 0 };
    const float pitches[] = { 60.0f, 62.0f, 64.0f };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (d.triggers[i].syllable, syllables[i]) << i;
        EXPECT_EQ (d.triggers[i].targetPitch, pitches[i]) << i;
    }
    // The cursor counts attempts, not sounds: event 0, the rest, event 2 and event 0 again make
    // four.
    EXPECT_EQ (d.engine.tangentCursor, 4) << "the rest took one attempt";
}

// An all-rest score and an empty Score: a press tries each event once and then gives up without a
// trigger, so the cursor ends at numEvents.
TEST_F (KeysFixture, TangentOnAScoreOfRestsOrNothingSoundsNothing)
{
    for (const Score& score : { makeScore ({ { -1 }, { -1 } }, {}), Score {} })
    {
        ClockDriver driver (testRate, 512);
        driver.score = score;
        driver.params.play = PlayMode::tangent;
        driver.run (100, 1, { { 10, noteOn (60) } });
        EXPECT_TRUE (driver.triggers.empty());
        EXPECT_EQ (driver.engine.tangentCursor, score.numEvents) << "every event was attempted once";
    }
}

// Releasing 60 while 62 is down must not end the held vowel; only the release at 150 empties the
// stack.
TEST_F (KeysFixture, TangentHoldsTheVowelUntilTheLastKeyIsReleased)
{
    d.params.play = PlayMode::tangent;
    d.run (100, 1, { { 10, noteOn (60) }, { 20, noteOn (62) }, { 50, noteOff (60) } });
    for (const auto& voice : d.engine.voices)
    {
        EXPECT_TRUE (voice.holdMode) << "a key speaks with no duration";
        EXPECT_FALSE (voice.released) << "one key is still down";
    }

    // Event times count samples from the driver's start across successive run calls, so 150 falls
    // 50 samples into this second run.
    d.run (100, 1, { { 150, noteOff (62) } });
    for (const auto& voice : d.engine.voices)
        EXPECT_TRUE (voice.released);
}

// Each case releases the only key after about 2000 samples. The clock always stops, but with the
// host playing "Takt" leaves the voices sounding, while "Fras" releases them either way.
TEST_F (KeysFixture, ReleasingTheLastKeyStopsTheClockAndReleasesTheVoicesUnlessTheHostLeads)
{
    struct Case { int32_t play; bool hostPlaying; bool voicesReleased; };
    const Case cases[] = {
        { PlayMode::takt, false, true },
        { PlayMode::fras, false, true },
        { PlayMode::takt, true, false },
        { PlayMode::fras, true, true },    // "Fras" never follows the host
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "play " << c.play << (c.hostPlaying ? ", host playing" : ", host stopped"));
        ClockDriver driver (testRate, 512);
        driver.score = makeSyllableScore (4);
        driver.params.play = c.play;
        if (c.hostPlaying)
            driver.setHostPosition (0.0);
        driver.run (2000, 64, { { 10, noteOn (60) } });
        ASSERT_TRUE (driver.engine.running);
        for (const auto& voice : driver.engine.voices)
            ASSERT_FALSE (voice.released);

        // 2050 is absolute, 50 samples into this run, which uses 64-sample blocks.
        driver.run (100, 64, { { 2050, noteOff (60) } });
        EXPECT_FALSE (driver.engine.running);
        for (const auto& voice : driver.engine.voices)
            EXPECT_EQ (voice.released, c.voicesReleased);
    }
}

// Controllers 120 and 123 on channel 3 must both act as a panic. The count drops to zero and the
// clock stops, and every voice is released with gate 0 and no segments.
TEST_F (KeysFixture, AllSoundOffAndAllNotesOffSilenceTheVoicesAndEmptyTheStack)
{
    for (int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        ClockDriver driver (testRate, 512);
        driver.score = makeSyllableScore (4);
        driver.params.play = PlayMode::tangent;
        driver.run (100, 1, { { 10, noteOn (60) }, { 20, noteOn (62) } });
        ASSERT_EQ (driver.engine.heldCount, 2);

        driver.run (100, 1, { { 150, juce::MidiMessage::controllerEvent (3, controller, 0) } });
        EXPECT_EQ (driver.engine.heldCount, 0);
        EXPECT_FALSE (driver.engine.running);
        // Only heldCount is reset; slot 0 still reads 60, so readers must bound by the count.
        EXPECT_EQ (driver.engine.heldKeys[0], 60) << "the entries stay as they were";
        for (const auto& voice : driver.engine.voices)
        {
            EXPECT_TRUE (voice.released);
            EXPECT_EQ (voice.gate, 0.0f);
            EXPECT_EQ (voice.numSegments, 0);
        }

        driver.run (100, 1, { { 250, noteOn (64) } });
        // Two triggers from the first run plus one from this key; the panic leaves nothing that
        // blocks a new press.
        ASSERT_EQ (driver.triggers.size(), 3u) << "the next key sounds normally";
        EXPECT_EQ (driver.triggers.back().targetPitch, 64.0f);
        EXPECT_EQ (driver.engine.heldCount, 1);
    }
}

// Each case sings five host-led steps with no key. Every pattern repeats after four steps, so the
// fifth pitch equals the first. Out-of-range values fall back: scale 17 reads Moll, and melody 99
// reads Rak, which sings root plus 12 * oct (50 + 24 = 74). Arp ner starts an octave above the
// root and descends (72, 67, 63, 60).
TEST_F (KeysFixture, MelodyModesWalkTheirDegreesOnTheScale)
{
    struct Case
    {
        const char* name;
        int32_t melody, scale, root, oct;
        std::vector<float> pitches;
    };

    const Case cases[] = {
        { "Rak", MelodyMode::rak, moll, 48, 0, { 48, 48, 48, 48, 48 } },
        { "Arp upp in Moll", MelodyMode::arpUpp, moll, 48, 0, { 48, 51, 55, 60, 48 } },
        { "Arp upp in Pentaton", MelodyMode::arpUpp, pentaton, 48, 0, { 48, 53, 58, 65, 48 } },
        { "Arp upp in Kromatisk", MelodyMode::arpUpp, kromatisk, 48, 0, { 48, 50, 52, 55, 48 } },
        { "Arp upp an octave down", MelodyMode::arpUpp, moll, 48, -1, { 36, 39, 43, 48, 36 } },
        { "Arp upp on a scale outside the table reads Moll", MelodyMode::arpUpp, 17, 48, 0, { 48, 51, 55, 60, 48 } },
        { "Arp ner in Moll", MelodyMode::arpNer, moll, 60, 0, { 72, 67, 63, 60, 72 } },
        { "Studs in Dur", MelodyMode::studs, dur, 48, 0, { 48, 60, 48, 60, 48 } },
        { "a melody outside the table reads Rak", 99, dur, 50, 2, { 74, 74, 74, 74, 74 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockDriver driver (testRate, 512);
        driver.score = makeSyllableScore (4);
        driver.params.bars = 0;
        driver.params.melody = c.melody;
        driver.params.scale = c.scale;
        driver.params.root = c.root;
        driver.params.oct = c.oct;
        driver.setHostPosition (0.0);
        driver.run (5 * sixteenthSamples - 1);

        std::vector<float> pitches;
        for (const auto& t : driver.triggers)
            pitches.push_back (t.targetPitch);
        EXPECT_EQ (pitches, c.pitches);
    }
}

// Key 70 is down for the first two steps, which sing 70. The next steps sing 55 and 60, the third
// and fourth arp upp pitches in Moll from 48, so the keyed steps still advanced the arpeggio.
TEST_F (KeysFixture, TheArpeggioCountsStepsSungAtAHeldKeyToo)
{
    d.params.melody = MelodyMode::arpUpp;
    d.setHostPosition (0.0);
    d.run (4 * sixteenthSamples, 1, { { 0, noteOn (70) }, { 2 * sixteenthSamples - 10, noteOff (70) } });

    std::vector<float> pitches;
    for (const auto& t : d.triggers)
        pitches.push_back (t.targetPitch);
    EXPECT_EQ (pitches, (std::vector<float> { 70, 70, 55, 60 }));
}

TEST_F (KeysFixture, SlumpMelodyDrawsARepeatableDegreePerSyllableAndCycle)
{
    d.params.melody = MelodyMode::slump;
    struct Case { int32_t syllable, cycle; float pitch; };
    const Case cases[] = {
        { 0, 0, 50.0f },   // hash32(5) mod 9 = 4: degree 1
        { 6, 2, 43.0f },   // mod 9 = 0: degree -3, S[4] - 12 = 5 below the root
        { 7, 3, 43.0f },
    };

    // Eight syllables so that indices 6 and 7 exist. Each case is asked twice to show that the
    // draw depends only on syllable and cycle, not on call count.
    d.score = makeSyllableScore (8);
    for (const auto& c : cases)
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ (pitchOfStep (c.syllable, c.cycle), c.pitch) << c.syllable << " in cycle " << c.cycle;
}

TEST_F (KeysFixture, PratRisesOnWordStartsQuestionsAndAccentsAndFallsThroughTheWord)
{
    // Words: [0 1] [2 3] [4?] [5!] — the third word ends a question, the fourth is accented.
    d.score = makeScore ({ { 0 }, { 1 }, { 2 }, { 3 }, { 4 }, { 5 } }, { 0, 2, 4, 5 });
    // The question and accent flags live on the syllable records and feed the rises that "Prat"
    // adds to a word's degree.
    d.score.syllables[4].questionEnd = 1;
    d.score.syllables[5].accent = 1;
    d.params.melody = MelodyMode::prat;
    d.params.scale = kromatisk;     // degree = semitone, to read degrees off the pitch
    d.params.root = 48;

    struct Case { int32_t syllable; int degree; };
    const Case cases[] = {
        { 0, 1 }, { 1, 0 },     // first word: 1 at its start, one lower on its second syllable
        { 2, 2 }, { 3, 1 },     // word index 1 (mod 3 is 1): one higher
        { 4, 4 },               // a one-syllable word ending a question: 1 + 3
        { 5, 3 },               // word index 3 (mod 3 is 0), accented: 1 + 2
    };

    for (const auto& c : cases)
        EXPECT_EQ (pitchOfStep (c.syllable), 48.0f + (float) c.degree) << "syllable " << c.syllable;
}

TEST_F (KeysFixture, ANegativeDegreeReachesBelowTheRoot)
{
    // "Prat" on the fourth syllable of one word: 1 - 3 = -2, in "Moll" S[5] - 12 = -4.
    d.score = makeScore ({ { 0 }, { 1 }, { 2 }, { 3 } }, { 0 });
    d.params.melody = MelodyMode::prat;
    d.params.root = 48;
    // With one word of four syllables, the fourth step falls three degrees below the word's start
    // at 1; -2 maps to S[5] - 12 = -4, so 48 - 4 = 44.
    EXPECT_EQ (pitchOfStep (3), 44.0f);
}

TEST_F (KeysFixture, TheSungPitchComesFromTheKeyThenTheNewestHeldKeyThenTheMelody)
{
    d.params.melody = MelodyMode::studs;
    d.params.oct = -1;

    // The oct shift applies to keys as well: 66 - 12 = 54.
    d.engine.triggerSyllable (0, 0.1f, d.params, 66.0f, 0.0f, 0, 0);
    EXPECT_EQ (d.engine.targetPitch, 54.0f) << "the triggering key";

    d.engine.heldKeys[0] = 61;
    d.engine.heldKeys[1] = 63;
    d.engine.heldCount = 2;
    // Slot 1 (63) is newest, so 63 - 12 = 51, not 61 - 12.
    EXPECT_EQ (pitchOfStep (0), 51.0f) << "the newest held key";

    d.engine.heldCount = 0;
    // With no keys held, the melody counter picks the second "Studs" step, root + 12.
    d.engine.melodyCounter = 1;
    EXPECT_EQ (pitchOfStep (0, 1, 5.0f), 48.0f - 12.0f + 12.0f + 5.0f) << "an odd cycle of Fråga/svar an octave down: p - 12 + 5";
}

TEST_F (KeysFixture, ATriggerPublishesItsOwnIndexAndReadsTheNearestRecord)
{
    d.score.syllables[maxSyllables - 1].questionEnd = 1;
    // Out-of-range indices are published as given but read the nearest record. 500 reads the last
    // record, whose questionEnd is set; -7 reads the first, which has no flag set.
    d.engine.triggerSyllable (500, 0.1f, d.params, 60.0f, 0.0f, 0, 0);
    EXPECT_EQ (d.engine.currentSyllable.load(), 500);
    EXPECT_TRUE (d.engine.questionPending) << "index 500 reads record 191";

    d.engine.triggerSyllable (-7, 0.1f, d.params, 60.0f, 0.0f, 0, 0);
    EXPECT_EQ (d.engine.currentSyllable.load(), -7);
    EXPECT_FALSE (d.engine.questionPending);
    EXPECT_EQ (d.engine.timeSinceTrigger, 0.0f);
}

TEST_F (KeysFixture, VoiceSettingsTakeEveryFieldFromTheSnapshot)
{
    ParamSnapshot p;
    p.source = 2;
    p.formant = 12.0f;
    p.sharp = 0.25f;
    p.breath = 0.3f;
    p.bright = 0.9f;
    p.taltempo = 1.5f;
    p.width = 0.7f;
    p.spread = 33.0f;

    // makeVoiceSettings is static and reads only the snapshot. The formant ratios checked here
    // match 2^(formant / 12): +12 gives 2 and -12 gives 0.5.
    const VoiceSettings s = VoiceEngine::makeVoiceSettings (p);
    EXPECT_EQ (s.carrierSource, 2);
    EXPECT_FLOAT_EQ (s.formantRatio, 2.0f);
    EXPECT_FLOAT_EQ (s.bandwidthFactor, 1.6f);
    EXPECT_EQ (s.breathLevel, 0.3f);
    EXPECT_EQ (s.brightness, 0.9f);
    EXPECT_EQ (s.speakingRate, 1.5f);
    EXPECT_EQ (s.stereoWidth, 0.7f);
    EXPECT_EQ (s.detuneCents, 33.0f);

    p.formant = -12.0f;
    EXPECT_FLOAT_EQ (VoiceEngine::makeVoiceSettings (p).formantRatio, 0.5f);
}

// Every message that is neither a note nor controller 120 or 123 must reach otherMidi unchanged
// and in arrival order. The note on, note off and CC 123 sent here are not forwarded, so received
// must match others exactly.
TEST_F (KeysFixture, EveryOtherMessageGoesToTheOtherMidiTargetInOrder)
{
    std::vector<juce::MidiMessage> received;
    d.otherMidi = [&received] (const juce::MidiMessage& m) { received.push_back (m); };

    const uint8_t sysexBody[40] = { 0x7D, 1, 2, 3 };
    const std::vector<juce::MidiMessage> others = {
        juce::MidiMessage::pitchWheel (1, 9000),
        juce::MidiMessage::programChange (2, 5),
        juce::MidiMessage::controllerEvent (1, 7, 100),
        juce::MidiMessage::channelPressureChange (1, 30),
        juce::MidiMessage::aftertouchChange (1, 60, 20),
        juce::MidiMessage::midiClock(),
        juce::MidiMessage::createSysExMessage (sysexBody, (int) sizeof (sysexBody)),
    };

    std::vector<TimedMidi> midi { { 5, noteOn (60) } };
    for (size_t i = 0; i < others.size(); ++i)
        midi.push_back ({ 10 + (int64_t) i, others[i] });
    midi.push_back ({ 30, juce::MidiMessage::controllerEvent (1, 123, 0) });
    midi.push_back ({ 31, noteOff (60) });
    // 16-sample blocks place the messages at samples 10 to 16 across a block boundary.
    d.run (100, 16, midi);

    ASSERT_EQ (received.size(), others.size());
    for (size_t i = 0; i < others.size(); ++i)
    {
        EXPECT_EQ (received[i].getRawDataSize(), others[i].getRawDataSize()) << i;
        EXPECT_EQ (std::memcmp (received[i].getRawData(), others[i].getRawData(), (size_t) others[i].getRawDataSize()), 0) << i;
        // Samples 10 to 15 sit in the first block and 16 starts the next, so the stamps run 10 to
        // 15 and then 0.
        EXPECT_EQ (received[i].getTimeStamp(), (double) ((10 + i) % 16)) << "time stamp = sample in the block";
    }
}

TEST_F (KeysFixture, MidiOfEveryStatusByteIsHarmlessAndAllocatesNothing)
{
    std::vector<juce::MidiMessage> messages;
    // Every status byte from 0x80 to 0xFF with data bytes below 128, cut to the length the status
    // implies and clamped to 1 to 3 bytes.
    for (int status = 0x80; status <= 0xFF; ++status)
    {
        const int length = juce::MidiMessage::getMessageLengthFromFirstByte ((juce::uint8) status);
        const uint8_t bytes[3] = { (uint8_t) status, (uint8_t) (status * 7 % 128), (uint8_t) (status * 13 % 128) };
        messages.emplace_back (bytes, std::max (1, std::min (length, 3)));
    }
    uint8_t longSysex[300];
    std::fill (std::begin (longSysex), std::end (longSysex), (uint8_t) 0x11);
    // A 300-byte sysex, a meta event and a note on missing its velocity add malformed and
    // oversized input.
    messages.push_back (juce::MidiMessage::createSysExMessage (longSysex, (int) sizeof (longSysex)));
    const uint8_t meta[] = { 0xFF, 0x01, 0x0C, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l' };
    messages.emplace_back (meta, (int) sizeof (meta));
    const uint8_t truncatedNoteOn[] = { 0x92, 61 };
    messages.emplace_back (truncatedNoteOn, (int) sizeof (truncatedNoteOn));
    // Notes every fifth key, alternating on and off, press more keys than the stack holds.
    for (int note = 0; note < 128; note += 5)
        messages.push_back (note % 2 == 0 ? noteOn (note) : noteOff (note));

    // Play value 7 lies outside the named modes, and each mode is run with and without the host
    // leading.
    for (int32_t play : { (int32_t) PlayMode::takt, (int32_t) PlayMode::fras, (int32_t) PlayMode::tangent, 7 })
        for (bool hostPlaying : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "play " << play << (hostPlaying ? ", host playing" : ""));
            ClockDriver driver (testRate, 512);
            driver.score = makeSyllableScore (3);
            driver.params.play = play;
            if (hostPlaying)
                driver.setHostPosition (0.0);

            std::vector<TimedMidi> midi;
            for (size_t i = 0; i < messages.size(); ++i)
                midi.push_back ({ (int64_t) (i * 37 % 4000), messages[i] });
            driver.run (5000, 128, midi);

            // No allocation, only finite output, and heldCount within 0 to maxHeldKeys for every
            // mode.
            EXPECT_EQ (driver.allocations, 0u);
            EXPECT_TRUE (driver.allFinite);
            EXPECT_LE (driver.engine.heldCount, maxHeldKeys);
            EXPECT_GE (driver.engine.heldCount, 0);
        }
}
