/*
 * Checks the Swedish letter rules, swedishToPhonemes, through word tables run by the shared
 * expectWords helper. Diphthongs are not allowed here, so any second-half flag fails. The tables
 * cover vowel length, ä and ö before r, the sj and tj spellings, soft k and g, and foreign or
 * doubled letters. Unknown characters give nothing but still count as consonants. Further tests
 * pin the charIndex positions, the letter-class helpers isVowel and isFrontVowel, and matchesAt's
 * bounds.
 */
#include <gtest/gtest.h>

#include "tests/text/PhonemeListText.h"
#include "engine/params/ParamTable.h"

#include <iterator>

using namespace Phoneme;

namespace
{
    // Passing false makes expectWords fail any phoneme flagged as a second half.
    void expectWords (const WordCase* begin, const WordCase* end)
    {
        ::expectWords ([] (const juce::String& word) { return swedishToPhonemes (word); }, begin, end, false);
    }
}

// A vowel before at most one consonant, or at the word end, gets L; before two or more consonants,
// or a doubled one, it gets S. For a, o and u the sound changes too. Long a is scriptA and short a
// is a, as in "dag" and "dagg". Long u is barredU and short u is barredO, as in "hus" and "hund".
TEST (SwedishRules, VowelsAreLongBeforeOneConsonantAndShortBeforeMore)
{
    const WordCase cases[] = {
        { "hej", describe ({ h, L (e), j }) },
        { "hopp", describe ({ h, S (openO), p }) },
        { "dag", describe ({ d, L (scriptA), g }) },
        { "dagg", describe ({ d, S (a), g }) },
        { "berg", describe ({ b, S (epsilon), r, j }) },
        { "hälg", describe ({ h, S (epsilon), l, j }) },
        { "söt", describe ({ s, L (slashedO), t }) },
        { "tomat", describe ({ t, L (u), m, L (scriptA), t }) },
        { "anna", describe ({ S (a), n, L (scriptA) }) },
        { "lycka", describe ({ l, S (y), k, L (scriptA) }) },
        { "ringa", describe ({ r, S (smallI), eng, L (scriptA) }) },
        { "bank", describe ({ b, S (a), eng, k }) },
        { "taxi", describe ({ t, L (scriptA), k, s, L (i) }) },
        { "zoo", describe ({ s, L (u), L (u) }) },
        { "hund", describe ({ h, S (barredO), n, d }) },
        { "hus", describe ({ h, L (barredU), s }) },
        { "idé", describe ({ L (i), d, L (e) }) },
        { "müsli", describe ({ m, S (y), s, l, L (i) }) },
        { "åka", describe ({ L (openO), k, L (scriptA) }) },
        { "gått", describe ({ g, S (openO), t }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// Before r, ä opens to ash and ö to oeLigature, while ä before l stays epsilon, as in "häl".
// "höst" gets oeLigature with no r.
TEST (SwedishRules, DottedAAndOChangeBeforeR)
{
    const WordCase cases[] = {
        { "kör", describe ({ curlyC, L (oeLigature), r }) },
        { "här", describe ({ h, L (ash), r }) },
        { "häl", describe ({ h, L (epsilon), l }) },
        { "stjärna", describe ({ esh, S (ash), r, n, L (scriptA) }) },
        { "hjärta", describe ({ j, S (ash), r, t, L (scriptA) }) },
        { "höst", describe ({ h, S (oeLigature), s, t }) },
        { "öl", describe ({ L (slashedO), l }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// skj, sch, sj and ch give esh, and sk gives esh before e, as in "sked". tj and kj give curlyC.
TEST (SwedishRules, SjAndTjSoundsInTheirWrittenForms)
{
    const WordCase cases[] = {
        { "skjorta", describe ({ esh, S (openO), r, t, L (scriptA) }) },
        { "sked", describe ({ esh, L (e), d }) },
        { "schack", describe ({ esh, S (a), k }) },
        { "sjö", describe ({ esh, L (slashedO) }) },
        { "choklad", describe ({ esh, S (openO), k, l, L (scriptA), d }) },
        { "tjugo", describe ({ curlyC, L (barredU), g, L (u) }) },
        { "kjol", describe ({ curlyC, L (u), l }) },
        // sk is the sj sound only at the word start before a front vowel.
        { "människa", describe ({ m, S (epsilon), n, S (smallI), s, k, L (scriptA) }) },
        { "ska", describe ({ s, k, L (scriptA) }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// At the word start gj, dj and lj give j alone. g before a front vowel also gives j, k before a
// front vowel gives curlyC, and c gives s before a front vowel but k otherwise.
TEST (SwedishRules, SoftKAndGAndTheSilentJOpeners)
{
    const WordCase cases[] = {
        { "gjorde", describe ({ j, S (openO), r, d, L (e) }) },
        { "djur", describe ({ j, L (barredU), r }) },
        { "ljus", describe ({ j, L (barredU), s }) },
        { "genom", describe ({ j, L (e), n, L (u), m }) },
        { "gym", describe ({ j, L (y), m }) },
        { "kär", describe ({ curlyC, L (ash), r }) },
        { "kaka", describe ({ k, L (scriptA), k, L (scriptA) }) },
        { "cykel", describe ({ s, L (y), k, L (e), l }) },
        { "cola", describe ({ k, L (u), l, L (scriptA) }) },
        // The openers hold only at the word start; inside a word each letter is read alone.
        { "adjö", describe ({ S (a), d, j, L (slashedO) }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// q gives k, and qu gives k, v. ph gives f, th gives t and w gives v. A doubled letter gives one
// phoneme, so "xx" gives only one k, s. A word with no vowel gives just its consonants.
TEST (SwedishRules, ForeignSpellingsAndDoubledLetters)
{
    const WordCase cases[] = {
        { "qvist", describe ({ k, v, S (smallI), s, t }) },
        { "quiz", describe ({ k, v, L (i), s }) },
        { "phil", describe ({ f, L (i), l }) },
        { "thor", describe ({ t, L (u), r }) },
        { "watt", describe ({ v, S (a), t }) },
        { "hmm", describe ({ h, m }) },
        { "xx", describe ({ k, s }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

TEST (SwedishRules, UnknownCharactersGiveNothingButCountAsConsonants)
{
    const WordCase cases[] = {
        { "a#", describe ({ L (scriptA) }) },      // one consonant after: long
        { "a##", describe ({ S (a) }) },           // a doubled consonant after: short
        { "a#b", describe ({ S (a), b }) },        // two consonants after: short
        { "#hej", describe ({ h, L (e), j }) },
        { "ñ", "" },
        { "Hej", describe ({ L (e), j }) },       // the rules read small letters only
        { "\xf0\x9f\x98\x80", "" },                // an emoji
        { "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "" }, // Hebrew letters
    };
    expectWords (std::begin (cases), std::end (cases));
}

// In "människa" the nn gives one n at position 2, so position 3 is skipped. In "banktaxi" the k
// and s from x share position 6.
TEST (SwedishRules, PhonemesPointAtTheLettersThatGaveThem)
{
    const PhonemeList list = swedishToPhonemes (utf8 ("människa"));
    const std::vector<int32_t> positions { 0, 1, 2, 4, 5, 6, 7 };
    EXPECT_EQ (list.charIndex, positions);

    const PhonemeList groups = swedishToPhonemes (juce::String ("banktaxi"));
    const std::vector<int32_t> groupPositions { 0, 1, 2, 3, 4, 5, 6, 6, 7 };
    EXPECT_EQ (groups.charIndex, groupPositions) << "nk puts k at its second letter, x puts both at its own";
}

// Only small letters count as vowels, so capitals such as A and Ä do not, and neither does è. é is
// a front vowel and ü a back one.
TEST (LetterClasses, VowelsAndFrontVowels)
{
    struct Case { juce::juce_wchar c; bool vowel, front; };
    const Case cases[] = {
        { U'a', true, false }, { U'e', true, true }, { U'i', true, true }, { U'o', true, false },
        { U'u', true, false }, { U'y', true, true }, { U'å', true, false }, { U'ä', true, true },
        { U'ö', true, true }, { U'é', true, true }, { U'ü', true, false },
        { U'b', false, false }, { U'A', false, false }, { U'Ä', false, false }, { 0, false, false },
        { U'è', false, false }, { 0x1F600, false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isVowel (c.c), c.vowel) << (int) c.c;
        EXPECT_EQ (isFrontVowel (c.c), c.front) << (int) c.c;
    }
}

TEST (LetterClasses, MatchesAtReadsFromThePositionAndNeverPastTheEnd)
{
    // In "skjorta" the positions run 0 to 6, and 7 is one past the end.
    const CodePoints word (juce::String ("skjorta"));
    struct Case { int position; const char* letters; bool matches; };
    // A negative position reads from 0: -5 matches "skj", and -1 fails "kj" because position 0
    // holds "sk". Letters running past the end fail, as "tab" at 5 does. An empty letter string
    // matches at 2 and at the end position 7.
    const Case cases[] = {
        { 0, "skj", true }, { -5, "skj", true }, { -1, "kj", false }, { 1, "kj", true },
        { 5, "ta", true }, { 5, "tab", false }, { 6, "a", true }, { 7, "a", false },
        { 100, "a", false }, { 7, "", true }, { 2, "", true }, { 0, "skjortan", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (matchesAt (word, c.position, c.letters), c.matches) << c.position << " " << c.letters;
}

// An empty string gives an empty list, with no silence or placeholder phoneme.
TEST (SwedishRules, EmptyWordGivesAnEmptyList)
{
    EXPECT_TRUE (swedishToPhonemes (juce::String()).empty());
}
