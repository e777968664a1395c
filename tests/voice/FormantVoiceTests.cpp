/*
 * Checks the formant voice through its public state and its output. trigger turns a syllable into
 * timed segments, and each segment's phoneme, part, formant vowel, vowel flag, hold flag and
 * length in samples are compared with worked expectations. render, driven here in chunks with one
 * pitch and amplitude, steps through those segments and sets the filter targets and the current
 * values that glide toward them. The fixture prepares the voice at 48 kHz before each test, and
 * ms() also assumes 48 kHz, so tests that prepare another rate count samples directly. Some tests
 * prepare again between cases so each case starts from a reset voice.
 */
#include <gtest/gtest.h>

#include "engine/voice/FormantVoice.h"
#include "engine/text/PhonemeTable.h"

#include "tests/VoiceRenderSignal.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
    // Copies the phonemes and length marks in order into the record. Only the phonemes get a
    // count, and accent is stored as 0 or 1.
    SyllableRecord syllableOf (std::initializer_list<uint8_t> phonemes, std::initializer_list<uint8_t> marks = {}, bool accent = false)
    {
        SyllableRecord s;
        int i = 0;
        for (auto p : phonemes)
            s.phonemes[i++] = p;
        s.numPhonemes = (uint8_t) i;
        i = 0;
        for (auto m : marks)
            s.lengthMarks[i++] = m;
        s.accent = accent ? 1 : 0;
        return s;
    }

    struct Rendered
    {
        std::vector<float> left, right;
    };

    class FormantVoiceFixture : public ::testing::Test
    {
    protected:
        void SetUp() override { voice.prepare (rate); }

        /** Renders chunks of 32 samples for the given time with one note at hz. */
        Rendered render (double seconds, float hz = 110.0f, bool freeze = false, bool mono = false)
        {
            Rendered r;
            // The sample count is rounded from seconds at the fixture's rate. The loop hands the
            // last call whatever is left, e.g. 0.03 s is 1440 samples, exactly 45 chunks of 32.
            const int total = (int) std::round (seconds * rate);
            r.left.assign ((size_t) total, 0.0f);
            r.right.assign ((size_t) total, 0.0f);
            const float amp = 1.0f;
            for (int pos = 0; pos < total; pos += voiceMaxChunk)
                voice.render (r.left.data() + pos, r.right.data() + pos, std::min (voiceMaxChunk, total - pos), &hz, &hz, &amp, 1,
                              settings, freeze, mono);
            return r;
        }

        double rate = 48000.0;
        FormantVoice voice;
        VoiceSettings settings;
    };

    // Converts milliseconds to samples at 48 kHz whatever rate the fixture holds, e.g. ms (42) is
    // 2016 samples.
    constexpr double ms (double milliseconds) { return milliseconds * 0.001 * 48000.0; }

    // One expected segment; samples is its duration in samples, compared with a small tolerance.
    struct Expected
    {
        uint8_t phoneme;
        uint8_t part;
        uint8_t vowel;
        uint8_t isVowel;
        uint8_t hold;
        double samples;
    };
}

// Each case triggers one syllable and compares every field of every segment. With a 0.25 s step
// the segments add up to 240 ms (42 + 28 + 28 + 142 in the first case). With seconds 0 the voice
// is in hold mode and the lengths are the phonemes' own, not scaled to a step.
TEST_F (FormantVoiceFixture, SyllablesBecomeTimedSegmentsThatFillTheirStep)
{
    using namespace Phoneme;
    struct Case
    {
        const char* name;
        SyllableRecord syllable;
        float seconds;
        bool reverse;
        float rateFactor;
        std::vector<Expected> expected;
    };

    // "ta" in 0.25 s: the consonant keeps 42 + 28 + 28 ms and the vowel takes the rest of 240 ms.
    const double kShort = ms (20.0) / (0.35 * ms (100.0) + ms (42.0 + 28.0 + 28.0));
    // Scale for "st" in 240 ms is 240 / (100 + 42 + 28) ≈ 1.412, so the s lasts about 141 ms, 6776
    // samples, and the three segments still sum to 240 ms.
    const double kNoVowel = ms (240.0) / ms (100.0 + 42.0 + 28.0);
    // kShort works out to 960 / (1680 + 4704) ≈ 0.150, so in a 0.02 s step the closure gets about
    // 303 samples, burst and aspiration about 202 each and the squeezed vowel about 253, together
    // exactly 960 samples, 20 ms. Other rows: with rate factor 2 the d's parts are 18 and 12 ms
    // and the vowel takes the rest, a long accented held vowel lasts 100 × 1.35 × 1.15 = 155.25
    // ms, and a rate of 9 acts as 2.5, turning 100 ms into 40 ms.
    const Case cases[] = {
        { "voiceless plosive before a vowel", syllableOf ({ t, a }), 0.25f, false, 1.0f,
          { { t, SegmentPart::closure, a, 0, 0, ms (42.0) }, { t, SegmentPart::burst, a, 0, 0, ms (28.0) },
            { t, SegmentPart::aspiration, a, 0, 0, ms (28.0) }, { a, SegmentPart::steady, 0, 1, 0, ms (240.0 - 98.0) } } },
        { "plosive after the vowel has no aspiration", syllableOf ({ a, t }), 0.25f, false, 1.0f,
          { { a, SegmentPart::steady, 0, 1, 0, ms (240.0 - 70.0) }, { t, SegmentPart::closure, a, 0, 0, ms (42.0) },
            { t, SegmentPart::burst, a, 0, 0, ms (28.0) } } },
        { "reverse speaks last to first", syllableOf ({ t, a }), 0.25f, true, 1.0f,
          { { a, SegmentPart::steady, 0, 1, 0, ms (240.0 - 70.0) }, { t, SegmentPart::closure, a, 0, 0, ms (42.0) },
            { t, SegmentPart::burst, a, 0, 0, ms (28.0) } } },
        { "voiced plosive has no aspiration and a burst of at least 8 ms", syllableOf ({ d, a }), 0.25f, false, 2.0f,
          { { d, SegmentPart::closure, a, 0, 0, ms (18.0) }, { d, SegmentPart::burst, a, 0, 0, ms (12.0) },
            { a, SegmentPart::steady, 0, 1, 0, ms (240.0 - 30.0) } } },
        { "a syllable without a vowel takes schwa formants and scales to fit", syllableOf ({ s, t }), 0.25f, false, 1.0f,
          { { s, SegmentPart::steady, schwa, 0, 0, ms (100.0) * kNoVowel }, { t, SegmentPart::closure, schwa, 0, 0, ms (42.0) * kNoVowel },
            { t, SegmentPart::burst, schwa, 0, 0, ms (28.0) * kNoVowel } } },
        { "a very short step squeezes vowels to 35 % and then shares out 20 ms", syllableOf ({ t, a }), 0.02f, false, 1.0f,
          { { t, SegmentPart::closure, a, 0, 0, ms (42.0) * kShort }, { t, SegmentPart::burst, a, 0, 0, ms (28.0) * kShort },
            { t, SegmentPart::aspiration, a, 0, 0, ms (28.0) * kShort }, { a, SegmentPart::steady, 0, 1, 0, ms (35.0) * kShort } } },
        { "h takes the formants of the following vowel", syllableOf ({ h, i }), 0.0f, false, 1.0f,
          { { h, SegmentPart::steady, i, 0, 0, ms (60.0) }, { i, SegmentPart::steady, 0, 1, 1, ms (120.0) } } },
        { "a held long accented vowel is lengthened and holds", syllableOf ({ m, a }, { 0, 1 }, true), 0.0f, false, 1.0f,
          { { m, SegmentPart::steady, a, 0, 0, ms (70.0) }, { a, SegmentPart::steady, 0, 1, 1, ms (100.0 * 1.35 * 1.15) } } },
        { "a short vowel is shortened", syllableOf ({ a }, { 2 }), 0.0f, false, 1.0f,
          { { a, SegmentPart::steady, 0, 1, 1, ms (75.0) } } },
        { "a held syllable without a vowel holds its final nasal", syllableOf ({ s, m }), 0.0f, false, 1.0f,
          { { s, SegmentPart::steady, schwa, 0, 0, ms (100.0) }, { m, SegmentPart::steady, schwa, 0, 1, ms (70.0) } } },
        { "a held syllable of fricatives holds its last segment", syllableOf ({ f, s }), 0.0f, false, 1.0f,
          { { f, SegmentPart::steady, schwa, 0, 0, ms (90.0) }, { s, SegmentPart::steady, schwa, 0, 1, ms (100.0) } } },
        { "codes beyond the table read as the last row", syllableOf ({ 255, a }), 0.0f, false, 1.0f,
          { { 255, SegmentPart::closure, a, 0, 0, ms (39.0) }, { 255, SegmentPart::burst, a, 0, 0, ms (26.0) },
            { a, SegmentPart::steady, 0, 1, 1, ms (100.0) } } },
        { "speaking rate is clamped to 2.5", syllableOf ({ a }), 0.0f, false, 9.0f,
          { { a, SegmentPart::steady, 0, 1, 1, ms (40.0) } } },
        { "an empty syllable has no segments", syllableOf ({}), 0.3f, false, 1.0f, {} },
    };

    // settings carries over between cases and only speakingRate changes. The voice is not prepared
    // again, so each trigger must replace the previous syllable's segments and count.
    for (const auto& c : cases)
    {
        settings.speakingRate = c.rateFactor;
        voice.trigger (c.syllable, c.seconds, settings, c.reverse);
        ASSERT_EQ (voice.numSegments, (int) c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto& s = voice.segments[i];
            const auto& e = c.expected[i];
            EXPECT_EQ (s.phoneme, e.phoneme) << c.name << " segment " << i;
            EXPECT_EQ (s.part, e.part) << c.name << " segment " << i;
            EXPECT_EQ (s.vowel, e.vowel) << c.name << " segment " << i;
            EXPECT_EQ (s.isVowel, e.isVowel) << c.name << " segment " << i;
            EXPECT_EQ (s.hold, e.hold) << c.name << " segment " << i;
            // The tolerance is 0.1 % of the expected length plus 0.01 samples, e.g. about ±2.03
            // samples on a 2016-sample closure.
            EXPECT_NEAR (s.duration, e.samples, 1.0e-3 * e.samples + 0.01) << c.name << " segment " << i;
        }
        // Hold mode is expected exactly when the step is zero or less.
        EXPECT_EQ (voice.holdMode, c.seconds <= 0.0f) << c.name;
        // An empty syllable leaves the gate at 0; every other case opens it to 1.
        EXPECT_EQ (voice.gate, c.expected.empty() ? 0.0f : 1.0f) << c.name << ": an empty syllable closes the gate at once";
    }
}

// For each segment of a syllable, checks the six targets just after that segment starts, then
// renders one chunk at a time until segmentIndex moves on. The 10000-chunk cap keeps a voice that
// never advances from hanging the test. The rows show closure formants and voicing, then burst
// noise, aspiration only for the voiceless k, and the vowel's formants from the burst on.
// noiseCentre keeps its consonant value into the vowel.
TEST_F (FormantVoiceFixture, EachSegmentSetsTheTargetsOfItsPart)
{
    using namespace Phoneme;
    struct Step
    {
        float f1, f2, voicing, noise, aspiration, noiseCentre;
    };
    struct Case
    {
        const char* name;
        SyllableRecord syllable;
        std::vector<Step> steps;   // targets after each segment starts
    };
    const auto& rowA = phonemeRow (a);
    const Case cases[] = {
        { "voiced plosive", syllableOf ({ d, a }),
          { { 220.0f, 1500.0f, 0.22f, 0.0f, 0.0f, 3000.0f }, { rowA.f1, rowA.f2, 0.45f, 0.7f, 0.0f, 4000.0f },
            { rowA.f1, rowA.f2, 1.0f, 0.0f, 0.0f, 4000.0f } } },
        { "voiceless plosive", syllableOf ({ k, a }),
          { { 500.0f, 1500.0f, 0.0f, 0.0f, 0.0f, 3000.0f }, { rowA.f1, rowA.f2, 0.0f, 0.9f, 0.0f, 2000.0f },
            { rowA.f1, rowA.f2, 0.0f, 0.0f, 0.45f, 2000.0f }, { rowA.f1, rowA.f2, 1.0f, 0.0f, 0.0f, 2000.0f } } },
        { "h", syllableOf ({ h, a }),
          { { rowA.f1, rowA.f2, 0.0f, 0.0f, 0.6f, 3000.0f }, { rowA.f1, rowA.f2, 1.0f, 0.0f, 0.0f, 3000.0f } } },
        { "fricative", syllableOf ({ s, a }),
          { { 400.0f, 1600.0f, 0.0f, 1.0f, 0.0f, 6500.0f }, { rowA.f1, rowA.f2, 1.0f, 0.0f, 0.0f, 6500.0f } } },
    };
    for (const auto& c : cases)
    {
        // prepare resets the voice so each case begins from the same state rather than from the
        // last case's targets.
        voice.prepare (rate);
        voice.trigger (c.syllable, 0.5f, settings, false);
        for (size_t step = 0; step < c.steps.size(); ++step)
        {
            const auto& e = c.steps[step];
            const auto& t = voice.target;
            EXPECT_FLOAT_EQ (t.f1, e.f1) << c.name << " step " << step;
            EXPECT_FLOAT_EQ (t.f2, e.f2) << c.name << " step " << step;
            EXPECT_FLOAT_EQ (t.voicing, e.voicing) << c.name << " step " << step;
            EXPECT_FLOAT_EQ (t.noise, e.noise) << c.name << " step " << step;
            EXPECT_FLOAT_EQ (t.aspiration, e.aspiration) << c.name << " step " << step;
            EXPECT_FLOAT_EQ (t.noiseCentre, e.noiseCentre) << c.name << " step " << step;
            const int index = voice.segmentIndex;
            for (int chunk = 0; chunk < 10000 && voice.segmentIndex == index; ++chunk)
                render (voiceMaxChunk / rate);
        }
    }
}

// Each vowel at three formant ratios is held, given 0.2 s to settle, then 2 s are analysed. F1 is
// searched between 0.6 × F1 and the F1–F2 midpoint, and F2 between the F1–F2 and F2–F3 midpoints;
// each must be found within 6 %. At ratio 1.26 both formants and all window edges are 1.26 times
// the table values.
TEST_F (FormantVoiceFixture, SustainedVowelsPeakAtTheirFormantsAndTheShiftMovesThemByItsRatio)
{
    // Noise excitation gives a continuous spectrum whose envelope is the resonator cascade.
    settings.carrierSource = CarrierSource::noise;
    settings.breathLevel = 0.0f;
    for (uint8_t vowel : { Phoneme::i, Phoneme::a, Phoneme::u, Phoneme::epsilon })
        for (float ratio : { 1.0f, 1.26f, 0.8f })
        {
            voice.prepare (rate);
            settings.formantRatio = ratio;
            voice.trigger (syllableOf ({ vowel }), 0.0f, settings, false);
            render (0.2);
            const auto out = render (2.0);
            const measure::Spectrum spectrum (out.left, rate, 4096);
            const auto& row = phonemeRow (vowel);
            const double f1 = row.f1 * ratio, f2 = row.f2 * ratio;
            EXPECT_NEAR (spectrum.peakHz (0.6 * f1, 0.5 * (f1 + f2), 3), f1, 0.06 * f1) << "vowel " << (int) vowel << " ratio " << ratio;
            EXPECT_NEAR (spectrum.peakHz (0.5 * (f1 + f2), 0.5 * (f2 + row.f3 * ratio), 3), f2, 0.06 * f2)
                << "vowel " << (int) vowel << " ratio " << ratio;
        }
}

// A long-marked a with seconds 0 is in hold mode. It stays on segment 0 for a whole second and
// keeps sounding until released is set.
TEST_F (FormantVoiceFixture, AHeldVowelWaitsForTheReleaseThenEndsAndFallsSilent)
{
    using namespace Phoneme;
    voice.trigger (syllableOf ({ a, t }, { 1 }), 0.0f, settings, false);
    const auto held = render (1.0);
    EXPECT_EQ (voice.segmentIndex, 0);
    EXPECT_TRUE (voice.active);
    EXPECT_GT (measure::rms (held.left, 40000, 8000), 0.01);

    voice.released = true;
    render (0.25);   // the rest of the long vowel (135 ms), then the t's closure and burst
    // segmentIndex equal to numSegments means every segment has been spoken.
    EXPECT_EQ (voice.segmentIndex, voice.numSegments);
    render (0.1);    // the envelope's fall
    EXPECT_FALSE (voice.active);
    // Once inactive the voice writes exact zeros, which is why both peaks are compared with
    // equality.
    const auto after = render (0.1);
    EXPECT_EQ (measure::peak (after.left), 0.0);
    EXPECT_EQ (measure::peak (after.right), 0.0);
}

// Rendering with freeze keeps the voice on a vowel segment for a full second of a 0.2 s step. A
// new trigger under freeze still advances to the new syllable's vowel and stays there. Dropping
// freeze lets the syllable run out within 0.5 s.
TEST_F (FormantVoiceFixture, FreezeKeepsTheVoiceOnItsVowelUntilTheNextTrigger)
{
    using namespace Phoneme;
    voice.trigger (syllableOf ({ t, a, t }), 0.2f, settings, false);
    const auto frozen = render (1.0, 110.0f, true);
    EXPECT_TRUE (voice.active);
    EXPECT_EQ (voice.segments[voice.segmentIndex].isVowel, 1);
    EXPECT_GT (measure::rms (frozen.left, 40000, 8000), 0.01);

    voice.trigger (syllableOf ({ m, i }), 0.2f, settings, false);
    render (0.5, 110.0f, true);
    EXPECT_EQ (voice.segments[voice.segmentIndex].phoneme, i) << "a new syllable reaches its own vowel and stays there";

    render (0.5, 110.0f, false);
    EXPECT_FALSE (voice.active) << "without freeze the syllable runs out";
}

// Twelve phonemes squeezed into 0.02 s at 8 kHz give more than 20 segments, the first shorter than
// one chunk. After each one-chunk call segmentIndex must equal the call count, so every segment
// lasts one whole chunk and no call skips a segment.
TEST_F (FormantVoiceFixture, SegmentsShorterThanAChunkLastOneChunk)
{
    using namespace Phoneme;
    voice.prepare (8000.0);   // at 8 kHz the squeezed plosive segments are only a few samples long
    voice.trigger (syllableOf ({ p, t, k, p, t, k, p, t, k, p, t, a }), 0.02f, settings, false);
    ASSERT_GT (voice.numSegments, 20);
    ASSERT_LT (voice.segments[0].duration, (float) voiceMaxChunk);
    float out[voiceMaxChunk] {};
    const float hz = 110.0f, amp = 1.0f;
    for (int chunk = 1; chunk <= 20; ++chunk)
    {
        // One buffer serves as both outputs; with mono set only the left is written.
        voice.render (out, out, voiceMaxChunk, &hz, &hz, &amp, 1, settings, false, true);
        EXPECT_EQ (voice.segmentIndex, chunk);
    }
}

// The right buffer is filled with 123 as a marker. After 300 chunks with mono set (9600 samples,
// 0.2 s at 48 kHz) every value must still be 123, while the left has gathered energy.
TEST_F (FormantVoiceFixture, MonoRenderingNeverWritesTheRightChannel)
{
    voice.trigger (syllableOf ({ Phoneme::s, Phoneme::a }), 0.3f, settings, false);
    float left[voiceMaxChunk] {};
    float right[voiceMaxChunk];
    std::fill (std::begin (right), std::end (right), 123.0f);
    const float hz = 200.0f, amp = 1.0f;
    double energy = 0.0;
    for (int chunk = 0; chunk < 300; ++chunk)
    {
        voice.render (left, right, voiceMaxChunk, &hz, &hz, &amp, 1, settings, false, true);
        for (float s : left)
            energy += s * s;
    }
    EXPECT_GT (energy, 0.0);
    for (float s : right)
        ASSERT_EQ (s, 123.0f);
}

// A voice that has fallen silent starts its next glide from its last targets. A trigger on a voice
// still sounding leaves current where the glide had reached.
TEST_F (FormantVoiceFixture, ASilentVoiceStartsFromItsLastTargetsAndASoundingOneGlidesOn)
{
    using namespace Phoneme;
    voice.trigger (syllableOf ({ a }), 0.1f, settings, false);
    // 0.5 s outlasts the 0.1 s step plus the envelope's fall, so the voice must be inactive before
    // the next trigger.
    render (0.5);
    ASSERT_FALSE (voice.active);
    voice.trigger (syllableOf ({ i }), 0.1f, settings, false);
    EXPECT_FLOAT_EQ (voice.current.f1, phonemeRow (a).f1) << "starts from the last targets";
    EXPECT_FLOAT_EQ (voice.target.f1, phonemeRow (i).f1);

    render (0.03);
    const float midGlide = voice.current.f2;
    voice.trigger (syllableOf ({ u }), 0.1f, settings, false);
    EXPECT_FLOAT_EQ (voice.current.f2, midGlide) << "a sounding voice keeps where it is";
}

TEST_F (FormantVoiceFixture, ExtremeSettingsAndRatesStayFiniteAndBounded)
{
    // The widest reach of the parameters: a formant shift of +-12 semitones times the mouth LFO's
    // +-0.8 octave, bandwidth factors 0.4..2, full width, breath and brightness.
    const float highest = 2.0f * std::exp2 (0.8f), lowest = 0.5f * std::exp2 (-0.8f);
    struct Case { double rate; float ratio; float bandwidth; float width; float breath; float bright; };
    const Case cases[] = {
        { 44100.0, highest, 0.4f, 1.0f, 1.0f, 1.0f },
        { 44100.0, lowest, 2.0f, 0.0f, 0.0f, 0.0f },
        { 48000.0, highest, 0.4f, 1.0f, 0.0f, 1.0f },
        { 96000.0, highest, 0.4f, 1.0f, 0.5f, 1.0f },
        { 192000.0, lowest, 0.4f, 1.0f, 1.0f, 1.0f },
    };
    // Each row is run with every carrierSource from 0 to 4 at a 3 kHz note. The only check is that
    // every sample is finite and below 10 in magnitude.
    for (const auto& c : cases)
        for (int source = 0; source < 5; ++source)
        {
            rate = c.rate;
            voice.prepare (rate);
            // settings is reset first so no field set by an earlier row or test carries in.
            settings = VoiceSettings();
            settings.carrierSource = source;
            settings.formantRatio = c.ratio;
            settings.bandwidthFactor = c.bandwidth;
            settings.stereoWidth = c.width;
            settings.breathLevel = c.breath;
            settings.brightness = c.bright;
            voice.trigger (syllableOf ({ Phoneme::s, Phoneme::t, Phoneme::r, Phoneme::i, Phoneme::k }), 0.0f, settings, false);
            const auto out = render (0.5, 3000.0f);
            double p = 0.0;
            for (const auto* ch : { &out.left, &out.right })
                for (float s : *ch)
                {
                    ASSERT_TRUE (std::isfinite (s)) << "rate " << c.rate << " source " << source;
                    p = std::max (p, (double) std::abs (s));
                }
            EXPECT_LT (p, 10.0) << "rate " << c.rate << " source " << source;
        }
}
