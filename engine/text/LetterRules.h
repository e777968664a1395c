#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

#include "engine/text/PhonemeTable.h"
#include "engine/text/TextCase.h"

// Letter-to-phoneme rules of the two text languages. Each reads one word that the parser has
// already lower-cased and cleaned of spaces, signs and ASCII digits, from left to right.

/** Length mark of a phoneme. */
enum LengthMark : uint8_t
{
    markNone = 0,
    markLong = 1,
    markShort = 2
};

/** The phonemes of one word as parallel lists, one entry per phoneme in spoken order. */
struct PhonemeList
{
    std::vector<uint8_t> codes;          // phoneme codes of the inventory
    std::vector<uint8_t> lengthMarks;    // LengthMark
    std::vector<int32_t> charIndex;      // position in the word of the letter that gave the phoneme; never falls
    std::vector<bool> secondHalf;        // second half of a diphthong: never a syllable nucleus

    void append (uint8_t code, int position, uint8_t lengthMark, bool isSecondHalf);

    int size() const noexcept { return (int) codes.size(); }
    bool empty() const noexcept { return codes.empty(); }
};

/** One of a, e, i, o, u, y, å, ä, ö, é, ü. */
bool isVowel (juce::juce_wchar c) noexcept;

/** One of e, i, y, ä, ö, é: the vowels that soften a c, g or k before them. */
bool isFrontVowel (juce::juce_wchar c) noexcept;

/** True when the word's characters from position on begin with letters (ASCII). A position of
    0 or below means the whole word; at or beyond the end only the empty sequence matches. */
bool matchesAt (const CodePoints& word, int position, const char* letters) noexcept;

// The machinery the two languages share: ordered tables of letter groups, and tables of the
// letters that always give the same sounds.

/** One phoneme appended by a rule: its position counts from the rule's first letter. */
struct RuleSound
{
    uint8_t code;
    uint8_t offset;
    uint8_t lengthMark;
    bool secondHalf;
};

constexpr RuleSound plainSound (uint8_t code, uint8_t offset = 0) { return { code, offset, markNone, false }; }
constexpr RuleSound longSound (uint8_t code, uint8_t offset = 0) { return { code, offset, markLong, false }; }
constexpr RuleSound secondHalfSound (uint8_t code, uint8_t offset) { return { code, offset, markShort, true }; }

/** When a letter group's rule applies, besides its letters standing at the position. */
enum class RuleCondition
{
    anywhere,
    wordStart,                     // the group begins the word
    wordStartBeforeFrontVowel,     // the group begins the word and a front vowel follows it
    endsWord,                      // the group's two letters end the word
    notBeforeVowel,                // the letter after the group's two is no vowel
    wordBeginsTheThisThat          // the group begins a word that begins with the, this or that
};

inline constexpr int maxSoundsPerRule = 3;   // the most phonemes one letter group gives

/** A letter group, the condition it needs, and the sounds it gives; reading moves past all
    of its letters. */
struct LetterGroupRule
{
    const char* letters;
    RuleCondition when;
    int numSounds;
    RuleSound sounds[maxSoundsPerRule];
};

/** Applies the first rule of the table that fits at the position; returns the number of
    letters read, 0 when no rule fits. */
int applyFirstGroupRule (const LetterGroupRule* begin, const LetterGroupRule* end,
                         const CodePoints& word, int position, PhonemeList& list);

/** A letter that gives the same one or two phonemes wherever it stands. */
struct PlainLetter
{
    juce::juce_wchar letter;
    int numSounds;
    uint8_t codes[2];
};

/** Appends the sounds of c at the position when the table has it; false when it has not. */
bool appendPlainLetter (const PlainLetter* begin, const PlainLetter* end, juce::juce_wchar c, int position, PhonemeList& list);

/** Letters read by a single-letter rule: a doubled letter gives its sound once and both
    letters are read. */
inline int singleLetterAdvance (const CodePoints& word, int position) noexcept
{
    return word[position + 1] == word[position] ? 2 : 1;
}

/** One language's letter rules in the order the word reader tries them at each position: its
    vowel groups (none in Swedish), a single vowel, its consonant groups, a single consonant. */
struct LetterRuleSet
{
    const LetterGroupRule* vowelGroupsBegin;
    const LetterGroupRule* vowelGroupsEnd;
    const LetterGroupRule* consonantGroupsBegin;
    const LetterGroupRule* consonantGroupsEnd;
    void (*appendVowel) (const CodePoints& word, int position, PhonemeList& list);
    void (*appendSingleConsonant) (const CodePoints& word, int position, PhonemeList& list);
};

/** Reads a word from its first letter to its last by one language's rules. */
PhonemeList readWord (const CodePoints& word, const LetterRuleSet& rules);

PhonemeList swedishToPhonemes (const CodePoints& word);
PhonemeList swedishToPhonemes (const juce::String& word);

PhonemeList englishToPhonemes (const CodePoints& word);
PhonemeList englishToPhonemes (const juce::String& word);
