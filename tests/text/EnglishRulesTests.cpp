/*
 * Checks the English letter rules, englishToPhonemes, against word tables. Each table pairs a word
 * with its expected phonemes, written with long marks and with diphthong second halves. Every
 * table goes through the shared expectWords helper, which also checks that the list is well
 * formed. A separate test pins the charIndex positions of diphthongs and multi-letter spellings.
 * Another shows that the empty word, capitals and unknown characters give nothing.
 */
#include <gtest/gtest.h>

#include "tests/text/PhonemeListText.h"
#include "engine/params/ParamTable.h"

#include <iterator>

using namespace Phoneme;

namespace
{
    // The leading :: selects the shared template rather than this wrapper. Passing true permits
    // second-half phonemes, which the English rules use for diphthongs.
    void expectWords (const WordCase* begin, const WordCase* end)
    {
        ::expectWords ([] (const juce::String& word) { return englishToPhonemes (word); }, begin, end, true);
    }
}

// A lone vowel stays unmarked even at the word end, as in "go", "me" and "he". A final é is read
// as schwa.
TEST (EnglishRules, PlainVowelsAreShortAndUnmarked)
{
    const WordCase cases[] = {
        { "cat", describe ({ k, ash, t }) },
        { "bed", describe ({ b, epsilon, d }) },
        { "sit", describe ({ s, smallI, t }) },
        { "hot", describe ({ h, turnedScriptA, t }) },
        { "cup", describe ({ k, turnedV, p }) },
        { "go", describe ({ g, turnedScriptA }) },
        { "me", describe ({ m, epsilon }) },
        { "be", describe ({ b, epsilon }) },
        { "he", describe ({ h, epsilon }) },
        { "café", describe ({ k, ash, f, schwa }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// Vowel teams give one long vowel. Diphthongs give an unmarked first half followed by a half()
// phoneme, which is marked short and flagged as the second half.
TEST (EnglishRules, VowelTeamsAndDiphthongs)
{
    const WordCase cases[] = {
        { "see", describe ({ s, L (i) }) },
        { "sea", describe ({ s, L (i) }) },
        { "moon", describe ({ m, L (upsilon), n }) },
        { "saw", describe ({ s, L (openO) }) },
        { "blue", describe ({ b, l, L (upsilon) }) },
        { "new", describe ({ n, L (upsilon) }) },
        { "out", describe ({ a, half (upsilon), t }) },
        { "cow", describe ({ k, a, half (upsilon) }) },
        { "coin", describe ({ k, openO, half (i), n }) },
        { "boy", describe ({ b, openO, half (i) }) },
        { "day", describe ({ d, epsilon, half (i) }) },
        { "rain", describe ({ turnedR, epsilon, half (i), n }) },
        { "they", describe ({ eth, epsilon, half (i) }) },
        { "boat", describe ({ b, openO, half (upsilon), t }) },
        { "pie", describe ({ p, a, half (i) }) },
        // ie ends the word only in pie; inside a word each vowel is read alone.
        { "field", describe ({ f, smallI, epsilon, l, d }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// A vowel plus r before a consonant or at the word end becomes one long vowel and the r
// disappears. Before a vowel, as in "very" and "arena", the r stays as turnedR and the vowel keeps
// its short value.
TEST (EnglishRules, RColouredVowelsOnlyBeforeAConsonantOrTheEnd)
{
    const WordCase cases[] = {
        { "her", describe ({ h, L (schwa) }) },
        { "bird", describe ({ b, L (schwa), d }) },
        { "turn", describe ({ t, L (schwa), n }) },
        { "car", describe ({ k, L (scriptA) }) },
        { "for", describe ({ f, L (openO) }) },
        { "very", describe ({ v, epsilon, turnedR, i }) },
        { "arena", describe ({ ash, turnedR, epsilon, n, ash }) },
        // A magic e needs a consonant other than r between: are keeps a plain a.
        { "are", describe ({ ash, turnedR }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// Vowel, one consonant, final e gives the long or diphthong value, and the e gives nothing. "the"
// shows the final e silent even when no other vowel is left.
TEST (EnglishRules, MagicEAndTheSilentFinalE)
{
    const WordCase cases[] = {
        { "make", describe ({ m, epsilon, half (i), k }) },
        { "time", describe ({ t, a, half (i), m }) },
        { "byte", describe ({ b, a, half (i), t }) },
        { "home", describe ({ h, openO, half (upsilon), m }) },
        { "cute", describe ({ k, j, L (upsilon), t }) },
        { "these", describe ({ eth, L (i), z }) },
        { "whale", describe ({ w, epsilon, half (i), l }) },
        { "write", describe ({ turnedR, a, half (i), t }) },
        { "rose", describe ({ turnedR, openO, half (upsilon), z }) },
        { "cage", describe ({ k, epsilon, half (i), d, ezh }) },
        { "phone", describe ({ f, openO, half (upsilon), n }) },
        { "låte", describe ({ l, L (i), t }) },
        { "the", describe ({ eth }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// y at the word start is the glide j, as in "yes" and the lone "y". After consonants at the end of
// a short word it is a diphthong, as in "my" and "fly". At the end of a longer word it is i, as in
// "happy" and "city". Between consonants it is smallI, as in "gym".
TEST (EnglishRules, YByItsPlaceInTheWord)
{
    const WordCase cases[] = {
        { "yes", describe ({ j, epsilon, s }) },
        { "y", describe ({ j }) },
        { "my", describe ({ m, a, half (i) }) },
        { "fly", describe ({ f, l, a, half (i) }) },
        { "happy", describe ({ h, ash, p, i }) },
        { "city", describe ({ s, smallI, t, i }) },
        { "easy", describe ({ L (i), z, i }) },
        { "gym", describe ({ g, smallI, m }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// Digraphs give single phonemes, except ch, which gives t then esh, and qu, which gives k then w.
// tion gives esh, schwa, n. kn drops the k, gh is silent and leaves the i short, and the e of
// final le gives nothing.
TEST (EnglishRules, ConsonantDigraphsAndSilentLetters)
{
    const WordCase cases[] = {
        { "thin", describe ({ theta, smallI, n }) },
        { "then", describe ({ eth, epsilon, n }) },
        { "this", describe ({ eth, smallI, s }) },
        { "that", describe ({ eth, ash, t }) },
        { "theory", describe ({ eth, epsilon, turnedScriptA, turnedR, i }) },
        { "other", describe ({ turnedScriptA, theta, L (schwa) }) },
        { "nation", describe ({ n, ash, esh, schwa, n }) },
        { "quick", describe ({ k, w, smallI, k }) },
        { "chip", describe ({ t, esh, smallI, p }) },
        { "ship", describe ({ esh, smallI, p }) },
        { "sing", describe ({ s, smallI, eng }) },
        { "knee", describe ({ n, L (i) }) },
        { "night", describe ({ n, smallI, t }) },
        { "ankle", describe ({ ash, n, k, l }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// c before e becomes s, while g stays hard at the word start. s between vowels is voiced, as in
// "music". In "naïve" the ï gives no phoneme and the final e is silent.
TEST (EnglishRules, SoftCAndGAndVoicedS)
{
    const WordCase cases[] = {
        { "cell", describe ({ s, epsilon, l }) },
        { "page", describe ({ p, epsilon, half (i), d, ezh }) },
        { "gem", describe ({ g, epsilon, m }) },          // g at the word start is always hard
        { "judge", describe ({ d, ezh, turnedV, d, d, ezh }) },
        { "fox", describe ({ f, turnedScriptA, k, s }) },
        { "zoo", describe ({ z, L (upsilon) }) },
        { "bus", describe ({ b, turnedV, s }) },
        { "music", describe ({ m, turnedV, z, smallI, k }) },
        { "naïve", describe ({ n, ash, v }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}

// charIndex gives each phoneme's letter position. In "today", d at 2, a at 3 and the second half
// at the y (4) each have their own letter. In "nation" esh sits at the t (2), schwa at the i (3)
// and the o at 4 is skipped, so the last n is at 5. In "make" both halves sit at the a (1).
TEST (EnglishRules, DiphthongSecondHalvesFollowTheirFirstHalf)
{
    const PhonemeList list = englishToPhonemes (juce::String ("today"));
    const std::vector<int32_t> positions { 0, 1, 2, 3, 4 };
    EXPECT_EQ (list.charIndex, positions);

    const PhonemeList tion = englishToPhonemes (juce::String ("nation"));
    const std::vector<int32_t> tionPositions { 0, 1, 2, 3, 5 };
    EXPECT_EQ (tion.charIndex, tionPositions) << "tion spreads its three phonemes over its letters";

    const PhonemeList magic = englishToPhonemes (juce::String ("make"));
    const std::vector<int32_t> magicPositions { 0, 1, 1, 2 };
    EXPECT_EQ (magic.charIndex, magicPositions) << "both halves of a magic-e vowel stand at the vowel";
}

// The empty word and non-Latin or symbol input give an empty list, which isWellFormed accepts even
// for word length 0. "Cat" loses its capital C, because the rules read only small letters.
TEST (EnglishRules, UnknownCharactersAndTheEmptyWordGiveNothing)
{
    const WordCase cases[] = {
        { "", "" },
        { "\xf0\x9f\x98\x80", "" },
        { "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", "" },   // Arabic letters
        { "#", "" },
        { "Cat", describe ({ ash, t }) },
    };
    expectWords (std::begin (cases), std::end (cases));
}
