/*
 * Turns one word of small letters, held as code points, into a PhonemeList of four parallel
 * vectors: each phoneme's code, length mark, letter position and second-half flag. readWord walks
 * the word left to right. At each position it tries the rule set's vowel groups, then a single
 * vowel, then its consonant groups, then a single consonant. The first step that reads anything
 * decides how far the position moves. The Swedish set supplies the tables and the two append
 * functions defined here.
 */
#include "engine/text/LetterRules.h"

#include <cstring>
#include <iterator>

using namespace Phoneme;

namespace
{
    // Small letters only, so a word must be lowercased before it is read, as the parser does.
    constexpr juce::juce_wchar vowelLetters[] = { U'a', U'e', U'i', U'o', U'u', U'y', U'å', U'ä', U'ö', U'é', U'ü' };
    // A front vowel after c, g, k or a word-initial sk softens it.
    constexpr juce::juce_wchar frontVowelLetters[] = { U'e', U'i', U'y', U'ä', U'ö', U'é' };

    // Consonant groups in the order they are tried; the first that fits is read.
    const LetterGroupRule consonantGroups[] = {
        { "skj", RuleCondition::anywhere, 1, { plainSound (esh) } },
        { "stj", RuleCondition::anywhere, 1, { plainSound (esh) } },
        { "sch", RuleCondition::anywhere, 1, { plainSound (esh) } },
        { "sj", RuleCondition::anywhere, 1, { plainSound (esh) } },
        { "ch", RuleCondition::anywhere, 1, { plainSound (esh) } },
        { "sk", RuleCondition::wordStartBeforeFrontVowel, 1, { plainSound (esh) } },
        { "tj", RuleCondition::anywhere, 1, { plainSound (curlyC) } },
        { "kj", RuleCondition::anywhere, 1, { plainSound (curlyC) } },
        { "gj", RuleCondition::wordStart, 1, { plainSound (j) } },
        { "hj", RuleCondition::wordStart, 1, { plainSound (j) } },
        { "dj", RuleCondition::wordStart, 1, { plainSound (j) } },
        { "lj", RuleCondition::wordStart, 1, { plainSound (j) } },
        { "ng", RuleCondition::anywhere, 1, { plainSound (eng) } },
        { "nk", RuleCondition::anywhere, 2, { plainSound (eng), plainSound (k, 1) } },
        { "ck", RuleCondition::anywhere, 1, { plainSound (k) } },
        { "ph", RuleCondition::anywhere, 1, { plainSound (f) } },
        { "th", RuleCondition::anywhere, 1, { plainSound (t) } },
        { "qu", RuleCondition::anywhere, 2, { plainSound (k), plainSound (v, 1) } },
    };

    // Single consonant letters whose sound does not depend on their neighbours (c, g and k do).
    constexpr PlainLetter plainLetters[] = {
        { U'b', 1, { b } }, { U'd', 1, { d } }, { U'f', 1, { f } }, { U'h', 1, { h } },
        { U'j', 1, { j } }, { U'l', 1, { l } }, { U'm', 1, { m } }, { U'n', 1, { n } },
        { U'p', 1, { p } }, { U'q', 1, { k } }, { U'r', 1, { r } }, { U's', 1, { s } },
        { U'z', 1, { s } }, { U't', 1, { t } }, { U'v', 1, { v } }, { U'w', 1, { v } },
        { U'x', 2, { k, s } },
    };

    // Vowel phonemes by length; ä and ö take other phonemes before an r.
    struct VowelSounds
    {
        juce::juce_wchar letter;
        // Codes for a long and a short vowel, and for each when the very next letter is r.
        uint8_t longCode, shortCode, longBeforeR, shortBeforeR;
    };

    // Every letter of vowelLetters has a row, so each vowel letter appends exactly one phoneme.
    constexpr VowelSounds vowelSounds[] = {
        { U'a', scriptA, a, scriptA, a },
        { U'e', e, epsilon, e, epsilon },
        { U'i', i, smallI, i, smallI },
        { U'o', u, openO, u, openO },
        { U'u', barredU, barredO, barredU, barredO },
        { U'y', y, y, y, y },
        { U'ü', y, y, y, y },
        { U'é', e, e, e, e },
        { U'å', openO, openO, openO, openO },
        { U'ä', epsilon, epsilon, ash, ash },
        { U'ö', slashedO, oeLigature, oeLigature, oeLigature },
    };

    // Lookahead past the word reads 0, so wordStartBeforeFrontVowel fails and notBeforeVowel holds
    // for a group that ends the word. The "sk" in "skina" is followed by i and reads as esh, while
    // "skola" is read letter by letter.
    bool conditionHolds (RuleCondition condition, const CodePoints& word, int position, int groupLength) noexcept
    {
        switch (condition)
        {
            case RuleCondition::anywhere: return true;
            case RuleCondition::wordStart: return position == 0;
            case RuleCondition::wordStartBeforeFrontVowel: return position == 0 && isFrontVowel (word[position + groupLength]);
            case RuleCondition::endsWord: return position == word.size() - groupLength;
            case RuleCondition::notBeforeVowel: return ! isVowel (word[position + groupLength]);
            case RuleCondition::wordBeginsTheThisThat:
                return position == 0 && (matchesAt (word, 0, "the") || matchesAt (word, 0, "this") || matchesAt (word, 0, "that"));
        }
        return false;
    }

    // Long before at most one consonant, short before a doubled consonant, before ck, ng or nk,
    // and before two or more consonants.
    void appendVowel (const CodePoints& word, int position, PhonemeList& list)
    {
        const juce::juce_wchar c = word[position];
        const juce::juce_wchar next = word[position + 1];

        // Consonant letters up to the next vowel or the end: 1 after the o of "bok", 2 after the a
        // of "hand", 0 after a final vowel.
        int after = 0;
        for (int p = position + 1; p < word.size() && ! isVowel (word[p]); ++p)
            ++after;

        // In "katt" the t after the a is doubled, so the a is short; a repeated vowel never counts
        // as doubled.
        const bool doubled = next != 0 && word[position + 2] == next && ! isVowel (next);
        const bool closing = matchesAt (word, position + 1, "ck") || matchesAt (word, position + 1, "ng")
                          || matchesAt (word, position + 1, "nk");
        // So "bok" is long (u), while "hand" and "tänka" are short (a, epsilon).
        const bool isLong = ! doubled && ! closing && after <= 1;

        for (const auto& sounds : vowelSounds)
        {
            if (sounds.letter != c)
                continue;
            // Only the next letter decides: "här" has a long ä before r and gives ash, "dörr" a
            // short ö before r and gives oeLigature.
            const uint8_t code = next == U'r' ? (isLong ? sounds.longBeforeR : sounds.shortBeforeR)
                                              : (isLong ? sounds.longCode : sounds.shortCode);
            list.append (code, position, isLong ? markLong : markShort, false);
            return;
        }
    }

    // c, g and k, whose sound depends on where they stand.
    void appendSingleConsonant (const CodePoints& word, int position, PhonemeList& list)
    {
        // A letter that is neither c, g, k nor in plainLetters appends no phoneme, since
        // appendPlainLetter's result is ignored.
        const juce::juce_wchar c = word[position];
        const juce::juce_wchar next = word[position + 1];
        const bool lastLetter = position == word.size() - 1;

        // c is s before a front vowel, as in "cykel", and k otherwise.
        if (c == U'c')
            list.append (isFrontVowel (next) ? s : k, position, markNone, false);
        else if (c == U'g')
        {
            const bool softAtStart = position == 0 && isFrontVowel (word[1]);
            // "berg" and "älg" end in j. For the one-letter word g the letter before is position
            // -1, which reads as 0.
            const bool afterLiquidAtEnd = lastLetter && (word[position - 1] == U'l' || word[position - 1] == U'r');
            list.append (softAtStart || afterLiquidAtEnd ? j : g, position, markNone, false);
        }
        else if (c == U'k')
            list.append (position == 0 && isFrontVowel (word[1]) ? curlyC : k, position, markNone, false);
        else
            appendPlainLetter (std::begin (plainLetters), std::end (plainLetters), c, position, list);
    }
}

// The four vectors grow together, so one index names the same phoneme in each.
void PhonemeList::append (uint8_t code, int position, uint8_t lengthMark, bool isSecondHalf)
{
    codes.push_back (code);
    lengthMarks.push_back (lengthMark);
    charIndex.push_back (position);
    secondHalf.push_back (isSecondHalf);
}

bool isVowel (juce::juce_wchar c) noexcept
{
    return isOneOf (c, vowelLetters);
}

bool isFrontVowel (juce::juce_wchar c) noexcept
{
    return isOneOf (c, frontVowelLetters);
}

// A negative position reads from 0. Each pattern byte is compared as one code point, and a pattern
// running past the word meets 0 and fails.
bool matchesAt (const CodePoints& word, int position, const char* letters) noexcept
{
    if (position < 0)
        position = 0;

    for (int offset = 0; letters[offset] != 0; ++offset)
        if (word[position + offset] != (juce::juce_wchar) (unsigned char) letters[offset])
            return false;
    return true;
}

// Rules are tried in array order and the first that matches and whose condition holds wins, which
// is why "skj" comes before "sk" and "sj". It returns the number of letters read, or 0. An empty
// range, as Swedish passes for vowel groups, reads nothing.
int applyFirstGroupRule (const LetterGroupRule* begin, const LetterGroupRule* end,
                         const CodePoints& word, int position, PhonemeList& list)
{
    for (auto* rule = begin; rule != end; ++rule)
    {
        const int length = (int) std::strlen (rule->letters);
        if (! matchesAt (word, position, rule->letters) || ! conditionHolds (rule->when, word, position, length))
            continue;

        for (int index = 0; index < rule->numSounds; ++index)
        {
            const auto& sound = rule->sounds[index];
            list.append (sound.code, position + sound.offset, sound.lengthMark, sound.secondHalf);
        }
        return length;
    }
    return 0;
}

// False, appending nothing, when c has no entry; "x" appends k and s at the same position.
bool appendPlainLetter (const PlainLetter* begin, const PlainLetter* end, juce::juce_wchar c, int position, PhonemeList& list)
{
    for (auto* entry = begin; entry != end; ++entry)
    {
        if (entry->letter != c)
            continue;
        for (int index = 0; index < entry->numSounds; ++index)
            list.append (entry->codes[index], position, markNone, false);
        return true;
    }
    return false;
}

// Groups come before single letters, so "ng" reads as one eng rather than n then g.
PhonemeList readWord (const CodePoints& word, const LetterRuleSet& rules)
{
    PhonemeList list;
    for (int position = 0; position < word.size();)
    {
        if (const int read = applyFirstGroupRule (rules.vowelGroupsBegin, rules.vowelGroupsEnd, word, position, list))
        {
            position += read;
            continue;
        }

        if (isVowel (word[position]))
        {
            rules.appendVowel (word, position, list);
            ++position;
            continue;
        }

        if (const int read = applyFirstGroupRule (rules.consonantGroupsBegin, rules.consonantGroupsEnd, word, position, list))
        {
            position += read;
            continue;
        }

        rules.appendSingleConsonant (word, position, list);
        position += singleLetterAdvance (word, position);
    }
    return list;
}

PhonemeList swedishToPhonemes (const CodePoints& word)
{
    // Swedish reads its vowels one letter at a time: no vowel groups.
    const LetterRuleSet swedish { nullptr, nullptr, std::begin (consonantGroups), std::end (consonantGroups),
                                  appendVowel, appendSingleConsonant };
    return readWord (word, swedish);
}

PhonemeList swedishToPhonemes (const juce::String& word)
{
    return swedishToPhonemes (CodePoints (word));
}
