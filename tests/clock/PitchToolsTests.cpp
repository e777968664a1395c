/*
 * Tests the pitch path of the voice engine: the free functions quantiseToScale and scaleFor with
 * the scale table they read, the per-note frequencies and gains that buildChord writes, and
 * VoiceEngine::updatePitch advanced one millisecond at a time through the fixture. Each test
 * writes ParamSnapshot fields and the engine's public state (currentPitch, targetPitch,
 * timeSinceTrigger, questionPending, held keys, pitch detector) directly, then reads the pitch
 * back. It compares that pitch with closed-form values such as one-pole exponential glides. Cases
 * in a loop share one engine, so each case first resets the fields it depends on.
 */
#include <gtest/gtest.h>

#include "tests/clock/ClockDriver.h"
#include "engine/clock/ScaleTable.h"

#include <cmath>

namespace
{
    // Indices into the scale table in its stored order; the ScaleTable test pins their sizes, so
    // pentaton is the five-degree entry and kromatisk the twelve-degree one.
    enum Scales : int32_t { moll = 0, dur = 1, frygisk = 2, dorisk = 3, pentaton = 4, harmonisk = 5, kromatisk = 6 };

    // Converts a frequency to a note number: 440 Hz gives 69, 220 Hz gives 57, and each doubling
    // adds 12. This lets frequencies written by buildChord be compared in semitones.
    float hzToPitch (float hz) { return 69.0f + 12.0f * std::log2 (hz / 440.0f); }

    // With this rate, runMs (n) covers exactly n milliseconds, so glide and contour times can be
    // written directly in milliseconds.
    constexpr double chunkRate = 32000.0;   // a 32-sample chunk is exactly one millisecond
    constexpr int chunk = 32;

    // An engine whose pitch is advanced chunk by chunk as the voice rendering does.
    class PitchFixture : public ::testing::Test
    {
    protected:
        PitchFixture() { engine.prepare (chunkRate, 512); }

        /** Runs updatePitch for the given milliseconds; returns every chunk's pitch. */
        std::vector<float> runMs (int ms)
        {
            // State carries over between calls, so a second runMs continues where the first
            // stopped rather than restarting from the trigger.
            std::vector<float> pitches;
            for (int i = 0; i < ms; ++i)
                pitches.push_back (engine.updatePitch (params, chunk));
            return pitches;
        }

        VoiceEngine engine;
        ParamSnapshot params;
    };
}

// quantiseToScale reduces the pitch to an octave and a position from the root, picks the nearest
// scale degree, and breaks ties toward the lower degree; scale indices outside the table fall back
// to entry 0.
TEST (QuantiseToScale, SnapsToTheNearestDegreeAndTheLowerOfTwo)
{
    struct Case { float pitch; int root; int scale; float expected; };
    const Case cases[] = {
        { 62.5f, 0, moll, 62.0f },          // 2 and 3 equally near: the lower wins
        { 71.6f, 0, dur, 72.0f },           // the next octave's root counts as a degree
        { 58.9f, 0, pentaton, 58.0f },      // degree 10 of octave 48
        { 61.0f, 0, moll, 60.0f },
        { 60.5f, 0, kromatisk, 60.0f },
        { 60.51f, 0, kromatisk, 61.0f },
        { -0.4f, 0, dur, 0.0f },            // below 0: octave -1, its top root
        { 66.0f, 7, dur, 66.0f },           // G major: F sharp is a degree
        { 65.0f, 7, dur, 64.0f },           // F natural: E and F sharp are equally near, E wins
        { 69.2f, 9, moll, 69.0f },
        { 61.4f, 0, 20, 62.0f },            // a scale outside the table reads "Moll"
        { 61.4f, 0, -1, 62.0f },
        { 63.6f, 0, frygisk, 63.0f },
        { 68.6f, 0, dorisk, 69.0f },
        { 70.0f, 0, harmonisk, 71.0f },     // 10 lies between 8 and 11: 11 is nearer
    };

    // The streamed pitch, root and scale identify the failing row, since the cases carry no names.
    for (const auto& c : cases)
        EXPECT_EQ (quantiseToScale (c.pitch, c.root, c.scale), c.expected) << c.pitch << " root " << c.root << " scale " << c.scale;
}

// Every scale must start on degree 0 and rise strictly; otherwise the nearest-degree search in
// quantiseToScale could not assume an ordered list.
TEST (ScaleTable, HoldsTheSevenScalesAndReadsMollOutsideIt)
{
    EXPECT_EQ (numScales, 7);
    const int sizes[] = { 7, 7, 7, 7, 5, 7, 12 };
    for (int i = 0; i < numScales; ++i)
    {
        EXPECT_EQ (scaleFor (i).numDegrees, sizes[i]);
        EXPECT_EQ (scaleFor (i).degrees[0], 0);
        for (int j = 1; j < scaleFor (i).numDegrees; ++j)
            EXPECT_LT (scaleFor (i).degrees[j - 1], scaleFor (i).degrees[j]);
    }
    // This compares addresses, so an out-of-range index must return a reference to entry 0 itself,
    // not an equal copy.
    EXPECT_EQ (&scaleFor (7), &scaleFor (0));
    EXPECT_EQ (&scaleFor (-3), &scaleFor (0));
}

TEST_F (PitchFixture, ChordModesGiveTheirNotesDetunedAndNormalised)
{
    struct Case
    {
        const char* name;
        int32_t kor;
        float kormix;
        std::vector<int32_t> heldKeys;
        std::vector<float> offsets;
        std::vector<float> amps;
    };

    // Gains are the raw levels divided by the square root of their sum: the first note has level 1
    // and each added note has level kormix. Three notes at 0.6 sum to 1 + 0.6 + 0.6 = 2.2. Four
    // notes at kormix 1 sum to 4, so each gain is 0.5.
    const float mixDur = 1.0f / std::sqrt (2.2f);
    const Case cases[] = {
        { "Av", 0, 0.6f, {}, { 0 }, { 1.0f } },
        { "Oktav", 1, 0.6f, {}, { 0, 12 }, { 1.0f / std::sqrt (1.6f), 0.6f / std::sqrt (1.6f) } },
        { "Dur", 4, 0.6f, {}, { 0, 4, 7 }, { mixDur, 0.6f * mixDur, 0.6f * mixDur } },
        { "Dur without the chord level", 4, 0.0f, {}, { 0, 4, 7 }, { 1.0f, 0.0f, 0.0f } },
        { "Moll 7", 6, 1.0f, {}, { 0, 3, 7, 10 }, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "Oktaver", 8, 0.6f, {}, { -12, 0, 12 }, { mixDur, 0.6f * mixDur, 0.6f * mixDur } },
        { "Tangenter with three keys", 9, 0.6f, { 60, 64, 67 }, { 0, -3, -7 }, { mixDur, 0.6f * mixDur, 0.6f * mixDur } },
        { "Tangenter with one key", 9, 0.6f, { 60 }, { 0 }, { 1.0f } },
        { "Tangenter with six keys takes the newest four", 9, 1.0f, { 50, 52, 60, 62, 64, 67 }, { 0, -3, -5, -7 }, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "a mode outside the table", 42, 0.6f, {}, { 0 }, { 1.0f } },
        { "a negative mode", -1, 0.6f, {}, { 0 }, { 1.0f } },
    };

    // Ten cents is 0.1 semitone and forty cents is 0.4 semitone. Those are the detune values
    // checked per note below.
    params.spread = 40.0f;   // cents: the sung note 10 apart each way, the added notes 40
    const float sung = 57.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        params.kor = c.kor;
        params.kormix = c.kormix;
        // heldCount is set from the vector even when the vector is empty, so keys from a previous
        // case do not leak into a non-key mode.
        engine.heldCount = (int32_t) c.heldKeys.size();
        std::copy (c.heldKeys.begin(), c.heldKeys.end(), engine.heldKeys);

        // count starts at -1 so that a buildChord which never writes it fails the ASSERT instead
        // of passing with zero notes.
        float freqsL[maxChordNotes] {}, freqsR[maxChordNotes] {}, amps[maxChordNotes] {};
        int count = -1;
        buildChord (engine, params, sung, freqsL, freqsR, amps, count);

        ASSERT_EQ (count, (int) c.offsets.size());
        for (int i = 0; i < count; ++i)
        {
            // The left channel is lowered and the right raised by the same amount. For Tangenter,
            // the added offsets are each held key minus the newest key: with keys 60, 64 and 67
            // the offsets are 64 - 67 = -3 and 60 - 67 = -7.
            const float detune = i == 0 ? 0.1f : 0.4f;
            EXPECT_NEAR (hzToPitch (freqsL[i]), sung + c.offsets[(size_t) i] - detune, 1e-4f) << "note " << i;
            EXPECT_NEAR (hzToPitch (freqsR[i]), sung + c.offsets[(size_t) i] + detune, 1e-4f) << "note " << i;
            EXPECT_NEAR (amps[i], c.amps[(size_t) i], 1e-6f) << "note " << i;
        }
    }
}

TEST_F (PitchFixture, TheGlideIsTwentyTimesFasterAtFullAutotune)
{
    struct Case { float autotune; float seconds; };   // the glide's time constant
    const Case cases[] = { { 0.0f, 0.2f }, { 1.0f, 0.01f }, { 0.5f, 0.105f } };

    params.glide = 0.2f;
    // Kromatisk has all twelve degrees, so snapping at nonzero autotune leaves the integer target
    // 60 unchanged and only the glide speed is measured.
    params.scale = kromatisk;
    for (const auto& c : cases)
    {
        params.autotune = c.autotune;
        engine.currentPitch = 48.0f;
        engine.targetPitch = 60.0f;
        engine.timeSinceTrigger = 0.0f;
        const auto pitches = runMs (10);   // the contour is still under a twentieth of a semitone
        // This is a one-pole approach with time constant tau after 10 ms. At full autotune, tau is
        // 0.01 s, giving 48 + 12 × (1 − e^−1) ≈ 55.59. The half-autotune tau of 0.105 s lies
        // midway between 0.2 s and 0.01 s.
        const float expected = 48.0f + 12.0f * (1.0f - std::exp (-0.01f / c.seconds));
        EXPECT_NEAR (pitches.back(), expected, 2e-3f) << "autotune " << c.autotune;
    }
}

TEST_F (PitchFixture, TheGlideNeverTakesLessThanTwoMilliseconds)
{
    // A zero glide does not jump straight to the target; its time constant is raised to 2 ms.
    params.glide = 0.0f;
    engine.currentPitch = 48.0f;
    engine.targetPitch = 60.0f;
    const float first = engine.updatePitch (params, 2);   // 1/16 ms: one thirty-second of 2 ms
    EXPECT_NEAR (first, 48.0f + 12.0f * (1.0f - std::exp (-1.0f / 32.0f)), 1e-4f);
}

TEST_F (PitchFixture, QuestionsRiseAndStatementsFallOverAQuarterSecond)
{
    struct Case
    {
        const char* name;
        int32_t melody;
        float autotune;
        bool question;
        float afterEighth;     // offset from the target 1/8 s after the trigger
        float afterQuarter;
    };

    const Case cases[] = {
        { "Prat question", MelodyMode::prat, 0.0f, true, 1.25f, 2.5f },
        { "Prat statement", MelodyMode::prat, 0.0f, false, -0.6f, -1.2f },
        { "Rak without autotune", MelodyMode::rak, 0.0f, true, 0.0f, 0.0f },
        { "Rak with full autotune, snapped to Kromatisk", MelodyMode::rak, 1.0f, true, 1.0f, 2.0f },
    };

    params.glide = 0.002f;
    params.scale = kromatisk;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        params.melody = c.melody;
        params.autotune = c.autotune;
        // The 2 ms glide settles within the first milliseconds, so the readings at 125 ms and
        // later measure the melody contour alone.
        engine.currentPitch = -1.0f;
        engine.targetPitch = 60.0f;
        engine.timeSinceTrigger = 0.0f;
        // For prat, questionPending picks a rising contour (+2.5 at a quarter second) or a falling
        // one (−1.2); halfway through, each is at half its value.
        engine.questionPending = c.question;

        // The second runMs below continues to 325 ms, so its check expects the value reached at
        // the quarter second to still hold.
        const auto eighth = runMs (125);
        // The rak case with full autotune is consistent with the rising contour snapped to
        // kromatisk: 61.25 snaps to 61, and 62.5 snaps to 62 because ties take the lower degree.
        EXPECT_NEAR (eighth.back() - 60.0f, c.afterEighth, 0.02f);
        const auto quarter = runMs (200);
        EXPECT_NEAR (quarter.back() - 60.0f, c.afterQuarter, 0.02f);
    }
}

TEST_F (PitchFixture, VibratoSwingsSevenTenthsOfASemitoneAtFiveAndAHalfHertz)
{
    params.vibrato = 1.0f;
    params.glide = 0.002f;
    engine.targetPitch = 60.0f;
    runMs (250);   // the vibrato fades in over the first quarter second
    const auto pitches = runMs (1000);

    // Over one full second after the fade-in, the extremes must sit 0.7 semitone either side of
    // the target.
    const auto [low, high] = std::minmax_element (pitches.begin(), pitches.end());
    EXPECT_NEAR (*high - 60.0f, 0.7f, 0.02f);
    EXPECT_NEAR (*low - 60.0f, -0.7f, 0.02f);

    // Each upward pass through 60 marks one cycle. At 5.5 Hz, one second gives 5 or 6 crossings,
    // and the tolerance of 1.0 around 5.6 accepts both.
    int upwardCrossings = 0;
    for (size_t i = 1; i < pitches.size(); ++i)
        upwardCrossings += pitches[i - 1] < 60.0f && pitches[i] >= 60.0f ? 1 : 0;
    EXPECT_NEAR (upwardCrossings, 5.6, 1.0);
}

TEST_F (PitchFixture, TheAudioInputSetsThePitchUnlessAKeyIsHeld)
{
    // In micTrack mode the detector's frequency becomes the target. It is clamped below at 40 Hz
    // and shifted by 12 semitones per oct step; an unvoiced detector keeps the current pitch, or
    // gives the root when currentPitch is -1.
    params.input = InputMode::micTrack;
    params.glide = 0.002f;
    params.root = 50;

    struct Case
    {
        const char* name;
        bool voiced;
        float frequency;
        int32_t oct;
        float startPitch;       // currentPitch before
        float expected;
    };

    const Case cases[] = {
        { "a detected 220 Hz", true, 220.0f, 0, -1.0f, 57.0f },
        { "an octave up", true, 220.0f, 1, -1.0f, 69.0f },
        { "below 40 Hz reads 40 Hz", true, 20.0f, 0, -1.0f, 69.0f + 12.0f * std::log2 (40.0f / 440.0f) },
        { "unvoiced stays where it was", false, 220.0f, 0, 61.0f, 61.0f },
        { "unvoiced before any pitch sings the root", false, 220.0f, 0, -1.0f, 50.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.pitchDetector.voiced = c.voiced;
        engine.pitchDetector.frequency = c.frequency;
        params.oct = c.oct;
        engine.currentPitch = c.startPitch;
        engine.questionPending = true;   // no contour on a detected pitch
        params.melody = MelodyMode::prat;
        // A hundred milliseconds is fifty time constants of the 2 ms glide, so the pitch has
        // converged well within 1e-3.
        EXPECT_NEAR (runMs (100).back(), c.expected, 1e-3f);
    }

    // Key 64 with oct -1 gives 64 − 12 = 52. targetPitch is compared exactly because the key
    // replaces the detected value outright.
    engine.heldKeys[0] = 64;
    engine.heldCount = 1;
    params.oct = -1;
    params.melody = MelodyMode::rak;
    runMs (10);
    EXPECT_EQ (engine.targetPitch, 52.0f) << "a held key (outside Tangent) replaces the detected pitch";

    // In tangent play mode updatePitch leaves targetPitch alone, so the hand-set 70 must survive
    // the ten chunks.
    params.play = PlayMode::tangent;
    engine.targetPitch = 70.0f;
    runMs (10);
    EXPECT_EQ (engine.targetPitch, 70.0f) << "in Tangent the key's trigger set the pitch";
}

TEST_F (PitchFixture, FullAutotuneLandsExactlyOnTheScale)
{
    params.autotune = 1.0f;
    params.scale = dur;
    // Root 50 has pitch class 50 mod 12 = 2, which is why the expectation below quantises with
    // root 2.
    params.root = 50;          // D major
    for (float target : { 60.4f, 61.7f, 63.2f, 66.9f })
    {
        engine.targetPitch = target;
        engine.questionPending = false;
        engine.timeSinceTrigger = 0.0f;
        // Two seconds is long enough for both the glide and the melody contour to finish before
        // the pitch is read.
        const float sung = runMs (2000).back();
        // The −1.2 matches the completed statement fall from the contour test; for example, 60.4 −
        // 1.2 = 59.2, which is then snapped to the scale.
        EXPECT_NEAR (sung, quantiseToScale (target - 1.2f, 2, dur), 1e-4f) << target;
        EXPECT_NEAR (sung, std::round (sung), 1e-4f);
    }
}
