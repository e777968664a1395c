#pragma once

#include <gtest/gtest.h>

#include "engine/text/LetterRules.h"

#include <initializer_list>
#include <string>

// Letter-rule expectations written the way the rules describe words: phoneme by phoneme, with
// the long (L) and short (S) marks and the second halves of diphthongs (²). Both sides become one
// short text, so a failing case prints what was expected and what the rules gave, side by side.
struct ExpectedPhoneme
{
    uint8_t code;
    uint8_t mark = markNone;
    bool secondHalf = false;

    ExpectedPhoneme (Phoneme::Code c) : code (c) {}
    ExpectedPhoneme (uint8_t c, uint8_t m, bool half) : code (c), mark (m), secondHalf (half) {}
};

inline ExpectedPhoneme L (Phoneme::Code c) { return { c, markLong, false }; }
inline ExpectedPhoneme S (Phoneme::Code c) { return { c, markShort, false }; }
inline ExpectedPhoneme half (Phoneme::Code c) { return { c, markShort, true }; }

inline std::string phonemeText (uint8_t code, uint8_t mark, bool secondHalf)
{
    std::string text = std::to_string (code);
    if (mark == markLong)
        text += "L";
    else if (mark == markShort)
        text += "S";
    else if (mark != markNone)
        text += "?" + std::to_string (mark);
    if (secondHalf)
        text += "²";
    return text;
}

inline std::string describe (std::initializer_list<ExpectedPhoneme> phonemes)
{
    std::string text;
    for (const auto& p : phonemes)
        text += (text.empty() ? "" : " ") + phonemeText (p.code, p.mark, p.secondHalf);
    return text;
}

inline std::string describe (const PhonemeList& list)
{
    std::string text;
    for (int q = 0; q < list.size(); ++q)
        text += (text.empty() ? "" : " ")
              + phonemeText (list.codes[(size_t) q], list.lengthMarks[(size_t) q], list.secondHalf[(size_t) q]);
    return text;
}

/** The list's own invariants: four lists of one length, and positions that never fall and
    stay inside the word. */
inline ::testing::AssertionResult isWellFormed (const PhonemeList& list, int wordLength)
{
    const size_t n = list.codes.size();
    if (list.lengthMarks.size() != n || list.charIndex.size() != n || list.secondHalf.size() != n)
        return ::testing::AssertionFailure() << "the four lists differ in length";
    for (size_t q = 0; q < n; ++q)
    {
        if (list.codes[q] > highestPhonemeCode)
            return ::testing::AssertionFailure() << "code " << (int) list.codes[q] << " outside the inventory";
        if (list.charIndex[q] < 0 || list.charIndex[q] >= wordLength)
            return ::testing::AssertionFailure() << "position " << list.charIndex[q] << " outside the word";
        if (q > 0 && list.charIndex[q] < list.charIndex[q - 1])
            return ::testing::AssertionFailure() << "position falls at phoneme " << q;
    }
    return ::testing::AssertionSuccess();
}

/** One word of a letter-rule table with its expected phonemes. */
struct WordCase
{
    const char* word;   // UTF-8
    std::string expected;
};

/** Reads each word with the given letter rules and checks its phonemes and their positions. */
template <typename Rules>
void expectWords (Rules&& rules, const WordCase* begin, const WordCase* end, bool diphthongsAllowed)
{
    for (auto* c = begin; c != end; ++c)
    {
        const auto word = juce::String::fromUTF8 (c->word);
        const PhonemeList list = rules (word);
        EXPECT_EQ (describe (list), c->expected) << c->word;
        EXPECT_TRUE (isWellFormed (list, word.length())) << c->word;
        if (! diphthongsAllowed)
        {
            for (int q = 0; q < list.size(); ++q)
                EXPECT_FALSE (list.secondHalf[(size_t) q]) << c->word << ": no diphthongs in these rules";
        }
    }
}
