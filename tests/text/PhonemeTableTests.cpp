/*
 * Checks the phoneme inventory. Every code must have the kind of its numeric range, selected rows
 * must hold exact values, and every row must meet the voice's bounds. The silence row must have no
 * excitation. Out-of-range codes must be clamped by phonemeRow to a row inside the table, and
 * isVowelPhoneme must agree with the vowel codes.
 */
#include <gtest/gtest.h>

#include "engine/text/PhonemeTable.h"

// The inventory states each code's kind twice: in the table of kinds and in the rows. The two
// are checked against each other, so a row typed into the wrong line shows up.
TEST (PhonemeTable, EveryCodeHasTheKindOfItsRange)
{
    // Ranges are inclusive at both ends.
    struct Range { int first, last; PhonemeKind kind; };
    const Range ranges[] = {
        { 0, 0, PhonemeKind::silence },
        { 1, 18, PhonemeKind::vowel },
        { 19, 21, PhonemeKind::nasal },
        { 22, 24, PhonemeKind::liquid },
        { 25, 26, PhonemeKind::glide },
        { 27, 31, PhonemeKind::voicelessFricative },
        { 32, 32, PhonemeKind::h },
        { 33, 36, PhonemeKind::voicedFricative },
        { 37, 39, PhonemeKind::voicelessPlosive },
        { 40, 42, PhonemeKind::voicedPlosive },
    };

    // The ranges together cover codes 0 to 42, which is 43 codes. A code added to the inventory
    // without a range here makes covered fall short of numPhonemeCodes.
    int covered = 0;
    for (const auto& range : ranges)
        for (int code = range.first; code <= range.last; ++code, ++covered)
            EXPECT_EQ (PhonemeTable[code].kind, range.kind) << "code " << code;
    EXPECT_EQ (covered, numPhonemeCodes);
}

TEST (PhonemeTable, RowsHoldTheirStatedValues)
{
    // The braces fill PhonemeRow in member order. got and want list the same named fields in the
    // same order, so field index f names one member on both sides of the check.
    struct Case { int code; PhonemeRow row; };
    const Case cases[] = {
        { 0, { PhonemeKind::silence, 500, 1500, 2500, 90, 110, 140, 0, 0, 0, 0, 60 } },
        { 1, { PhonemeKind::vowel, 280, 2250, 2950, 50, 100, 140, 1, 0, 0, 0, 120 } },
        { 9, { PhonemeKind::vowel, 640, 1000, 2450, 80, 90, 140, 1, 0, 0, 0, 130 } },
        { 18, { PhonemeKind::vowel, 320, 900, 2250, 50, 80, 140, 1, 0, 0, 0, 120 } },
        { 23, { PhonemeKind::liquid, 450, 1350, 1750, 90, 130, 200, 0.7f, 0.1f, 1800, 1500, 40 } },
        { 27, { PhonemeKind::voicelessFricative, 400, 1200, 2500, 200, 200, 300, 0, 0.55f, 5500, 4500, 90 } },
        { 32, { PhonemeKind::h, 500, 1500, 2500, 150, 150, 200, 0, 0.6f, 0, 0, 60 } },
        { 34, { PhonemeKind::voicedFricative, 300, 1600, 2600, 100, 150, 250, 0.45f, 0.6f, 6500, 2600, 80 } },
        { 42, { PhonemeKind::voicedPlosive, 300, 1800, 2400, 150, 200, 300, 0.25f, 0.7f, 2000, 1300, 65 } },
    };
    for (const auto& c : cases)
    {
        const PhonemeRow& r = PhonemeTable[c.code];
        const PhonemeRow& e = c.row;
        const float got[] = { r.f1, r.f2, r.f3, r.b1, r.b2, r.b3, r.voicing, r.noise, r.noiseCentre, r.noiseBandwidth, r.durationMs };
        const float want[] = { e.f1, e.f2, e.f3, e.b1, e.b2, e.b3, e.voicing, e.noise, e.noiseCentre, e.noiseBandwidth, e.durationMs };
        EXPECT_EQ (r.kind, e.kind) << "code " << c.code;
        for (size_t f = 0; f < std::size (got); ++f)
            EXPECT_FLOAT_EQ (got[f], want[f]) << "code " << c.code << ", field " << f;
    }
}

TEST (PhonemeTable, EveryRowIsUsableByTheVoice)
{
    for (int code = 0; code < numPhonemeCodes; ++code)
    {
        const PhonemeRow& r = PhonemeTable[code];
        // Formants must rise strictly, F1 < F2 < F3. Every bandwidth and every duration must be
        // positive, and voicing and noise must lie in 0..1.
        EXPECT_TRUE (r.f1 < r.f2 && r.f2 < r.f3) << "formants rise, code " << code;
        EXPECT_GT (r.b1, 0.0f) << code;
        EXPECT_GT (r.b2, 0.0f) << code;
        EXPECT_GT (r.b3, 0.0f) << code;
        EXPECT_TRUE (r.voicing >= 0.0f && r.voicing <= 1.0f) << code;
        EXPECT_TRUE (r.noise >= 0.0f && r.noise <= 1.0f) << code;
        EXPECT_GT (r.durationMs, 0.0f) << code;
        // The noise centre and the noise bandwidth must both be zero or both positive. Row 32, for
        // example, has noise 0.6 with both at 0, so its noise band has no shape.
        EXPECT_EQ (r.noiseCentre > 0.0f, r.noiseBandwidth > 0.0f) << "a shaped noise band has a centre and a width, code " << code;
        if (r.kind == PhonemeKind::vowel)
        {
            EXPECT_TRUE (r.voicing == 1.0f && r.noise == 0.0f) << "vowels are fully voiced, code " << code;
        }
    }
}

TEST (PhonemeTable, SilenceIsNoVowelAndHasNoExcitation)
{
    const PhonemeRow& silence = phonemeRow (Phoneme::silence);
    EXPECT_EQ (silence.kind, PhonemeKind::silence);
    EXPECT_EQ (silence.voicing, 0.0f);
    EXPECT_EQ (silence.noise, 0.0f);
    EXPECT_FALSE (isVowelPhoneme (Phoneme::silence));
}

// Codes above the inventory read as row highestPhonemeCode, and negative codes read as row 0. The
// checks compare addresses, so they prove clamping to those exact rows rather than copies with
// equal values. None of the clamped codes counts as a vowel.
TEST (PhonemeTable, CodesBeyondTheInventoryReadAsTheLastRow)
{
    const int codes[] = { 43, 44, 100, 255, 1 << 20 };
    for (const int code : codes)
    {
        EXPECT_EQ (&phonemeRow (code), &PhonemeTable[highestPhonemeCode]) << code;
        EXPECT_FALSE (isVowelPhoneme (code)) << code;
    }
    EXPECT_EQ (&phonemeRow (-1), &PhonemeTable[0]) << "a negative code never reads before the table";
}

TEST (PhonemeTable, VowelTestFollowsTheKind)
{
    for (int code = 0; code < numPhonemeCodes; ++code)
        EXPECT_EQ (isVowelPhoneme (code), code >= Phoneme::i && code <= Phoneme::upsilon) << code;
}
