/*
 * English spelling-to-phoneme rules: tables of letter groups and fixed letters, plus two functions
 * for letters whose sound depends on where they stand. englishToPhonemes packs the vowel-group
 * table, the consonant-group table, appendVowel and appendSingleConsonant into a LetterRuleSet and
 * hands the word to readWord. Within a group table the first fitting rule wins, so the row giving
 * eth for the, this and that must stay ahead of the general th row that gives theta. A rule's
 * sound offsets place each phoneme at the letter it comes from; gh gives no sound, so its letters
 * are passed over silently.
 */
#include "engine/text/LetterRules.h"

#include <iterator>

using namespace Phoneme;

namespace
{
    // Vowel teams and r-coloured vowels, tried before a vowel is read on its own.
    const LetterGroupRule vowelGroups[] = {
        { "tion", RuleCondition::anywhere, 3, { plainSound (esh), plainSound (schwa, 1), plainSound (n, 3) } },
        { "ee", RuleCondition::anywhere, 1, { longSound (i) } },
        { "ea", RuleCondition::anywhere, 1, { longSound (i) } },
        { "oo", RuleCondition::anywhere, 1, { longSound (upsilon) } },
        { "ou", RuleCondition::anywhere, 2, { plainSound (a), secondHalfSound (upsilon, 1) } },
        { "ow", RuleCondition::anywhere, 2, { plainSound (a), secondHalfSound (upsilon, 1) } },
        { "oi", RuleCondition::anywhere, 2, { plainSound (openO), secondHalfSound (i, 1) } },
        { "oy", RuleCondition::anywhere, 2, { plainSound (openO), secondHalfSound (i, 1) } },
        { "ai", RuleCondition::anywhere, 2, { plainSound (epsilon), secondHalfSound (i, 1) } },
        { "ay", RuleCondition::anywhere, 2, { plainSound (epsilon), secondHalfSound (i, 1) } },
        { "ei", RuleCondition::anywhere, 2, { plainSound (epsilon), secondHalfSound (i, 1) } },
        { "ey", RuleCondition::anywhere, 2, { plainSound (epsilon), secondHalfSound (i, 1) } },
        { "au", RuleCondition::anywhere, 1, { longSound (openO) } },
        { "aw", RuleCondition::anywhere, 1, { longSound (openO) } },
        { "oa", RuleCondition::anywhere, 2, { plainSound (openO), secondHalfSound (upsilon, 1) } },
        { "ue", RuleCondition::anywhere, 1, { longSound (upsilon) } },
        { "ew", RuleCondition::anywhere, 1, { longSound (upsilon) } },
        { "ie", RuleCondition::endsWord, 2, { plainSound (a), secondHalfSound (i, 1) } },
        { "er", RuleCondition::notBeforeVowel, 1, { longSound (schwa) } },
        { "ir", RuleCondition::notBeforeVowel, 1, { longSound (schwa) } },
        { "ur", RuleCondition::notBeforeVowel, 1, { longSound (schwa) } },
        { "ar", RuleCondition::notBeforeVowel, 1, { longSound (scriptA) } },
        { "or", RuleCondition::notBeforeVowel, 1, { longSound (openO) } },
    };

    // Consonant digraphs, tried after the vowels.
    const LetterGroupRule consonantGroups[] = {
        { "sh", RuleCondition::anywhere, 1, { plainSound (esh) } },
        { "ch", RuleCondition::anywhere, 2, { plainSound (t), plainSound (esh) } },
        { "th", RuleCondition::wordBeginsTheThisThat, 1, { plainSound (eth) } },
        { "th", RuleCondition::anywhere, 1, { plainSound (theta) } },
        { "ph", RuleCondition::anywhere, 1, { plainSound (f) } },
        { "wh", RuleCondition::anywhere, 1, { plainSound (w) } },
        { "ck", RuleCondition::anywhere, 1, { plainSound (k) } },
        { "ng", RuleCondition::anywhere, 1, { plainSound (eng) } },
        { "qu", RuleCondition::anywhere, 2, { plainSound (k), plainSound (w, 1) } },
        { "kn", RuleCondition::wordStart, 1, { plainSound (n) } },
        { "wr", RuleCondition::wordStart, 1, { plainSound (turnedR) } },
        { "gh", RuleCondition::anywhere, 0, {} },
    };

    // Single consonant letters whose sound does not depend on their neighbours (c, g and s do).
    constexpr PlainLetter plainLetters[] = {
        { U'b', 1, { b } }, { U'd', 1, { d } }, { U'f', 1, { f } }, { U'h', 1, { h } },
        { U'j', 2, { d, ezh } }, { U'k', 1, { k } }, { U'q', 1, { k } }, { U'l', 1, { l } },
        { U'm', 1, { m } }, { U'n', 1, { n } }, { U'p', 1, { p } }, { U'r', 1, { turnedR } },
        { U't', 1, { t } }, { U'v', 1, { v } }, { U'w', 1, { w } }, { U'x', 2, { k, s } },
        { U'z', 1, { z } },
    };

    // A vowel before one consonant and a final e says its own name: both phonemes at the vowel.
    struct MagicE
    {
        juce::juce_wchar letter;
        int numSounds;
        // Only code, length mark and second-half flag are read from these; the offset is ignored,
        // because appendVowel places every sound at the vowel's own position.
        RuleSound sounds[2];
    };

    // Each letter that isVowel accepts has an entry here. a, i, y and o give two phonemes, the
    // second of which is never a nucleus; u gives j and then a long upsilon.
    constexpr MagicE magicE[] = {
        { U'a', 2, { plainSound (epsilon), secondHalfSound (i, 0) } },
        { U'i', 2, { plainSound (a), secondHalfSound (i, 0) } },
        { U'y', 2, { plainSound (a), secondHalfSound (i, 0) } },
        { U'o', 2, { plainSound (openO), secondHalfSound (upsilon, 0) } },
        { U'u', 2, { plainSound (j), longSound (upsilon) } },
        { U'e', 1, { longSound (i) } },
        { U'å', 1, { longSound (i) } },
        { U'ä', 1, { longSound (i) } },
        { U'ö', 1, { longSound (i) } },
        { U'é', 1, { longSound (i) } },
        { U'ü', 1, { longSound (i) } },
    };

    // Short vowels, read when no team, r and magic e applies; y depends on where it stands.
    struct ShortVowel
    {
        juce::juce_wchar letter;
        // A phoneme code from the Phoneme namespace.
        uint8_t code;
    };

    // A letter missing from this list gets no phoneme from appendVowel.
    constexpr ShortVowel shortVowels[] = {
        { U'a', ash }, { U'e', epsilon }, { U'i', smallI }, { U'o', turnedScriptA }, { U'u', turnedV },
        { U'å', schwa }, { U'ä', schwa }, { U'ö', schwa }, { U'é', schwa }, { U'ü', schwa },
    };

    constexpr int silentFinalEMinLength = 3;    // a final e is silent only in words this long or longer
    constexpr int magicELetters = 3;            // vowel, consonant, final e: the vowel stands this far from the end
    constexpr int longFinalYMinLength = 4;      // a longer word ends in /i/, a shorter one in /ai/

    // Checks the cases in order: silent final e, magic e, position-dependent y, and finally the
    // short vowel.
    void appendVowel (const CodePoints& word, int position, PhonemeList& list)
    {
        const int length = word.size();
        const juce::juce_wchar c = word[position];
        const juce::juce_wchar next = word[position + 1];

        // In cake (length 4) the last e is dropped; in be (length 2) it is read as a short vowel
        // instead.
        if (c == U'e' && position == length - 1 && length >= silentFinalEMinLength)
            return;

        // In cake, a stands at 1 = 4 - 3, k after it is no vowel and the word ends in e, so a
        // gives epsilon plus a second-half i. In here, the r after the first e blocks the rule.
        const bool magic = position == length - magicELetters && ! isVowel (next) && next != U'r'
                        && word[length - 1] == U'e';
        if (magic)
        {
            for (const auto& entry : magicE)
            {
                if (entry.letter != c)
                    continue;
                for (int index = 0; index < entry.numSounds; ++index)
                {
                    const RuleSound& sound = entry.sounds[index];
                    list.append (sound.code, position, sound.lengthMark, sound.secondHalf);
                }
                return;
            }
        }

        // Cases for y: in yes the first y gives j; in happy (length 5) the final y gives i; in my
        // (length 2) it gives a plus a short second-half i; the middle y in gym gives smallI.
        if (c == U'y')
        {
            if (position == 0)
                list.append (j, position, markNone, false);
            else if (position == length - 1 && length >= longFinalYMinLength)
                list.append (i, position, markNone, false);
            else if (position == length - 1)
            {
                list.append (a, position, markNone, false);
                list.append (i, position, markShort, true);
            }
            else
                list.append (smallI, position, markNone, false);
            return;
        }

        // The letters are distinct, so at most one entry matches.
        for (const auto& entry : shortVowels)
            if (entry.letter == c)
                list.append (entry.code, position, markNone, false);
    }

    // c, g and s, whose sound depends on their neighbours.
    void appendSingleConsonant (const CodePoints& word, int position, PhonemeList& list)
    {
        const juce::juce_wchar c = word[position];
        const juce::juce_wchar next = word[position + 1];

        // c is s before a front vowel (city) and k otherwise (cat). s between two vowels becomes z
        // (rose). Any other letter is looked up in plainLetters and appends nothing when absent.
        if (c == U'c')
            list.append (isFrontVowel (next) ? s : k, position, markNone, false);
        else if (c == U'g')
        {
            // g before a front vowel gives d then ezh (page), but a word-initial g stays hard, so
            // get and give keep g.
            if (isFrontVowel (next) && position > 0)
            {
                list.append (d, position, markNone, false);
                list.append (ezh, position, markNone, false);
            }
            else
                list.append (g, position, markNone, false);
        }
        else if (c == U's')
            list.append (isVowel (word[position - 1]) && isVowel (next) ? z : s, position, markNone, false);
        else
            appendPlainLetter (std::begin (plainLetters), std::end (plainLetters), c, position, list);
    }
}

PhonemeList englishToPhonemes (const CodePoints& word)
{
    // Built on each call from the static tables; only pointers are stored.
    const LetterRuleSet english { std::begin (vowelGroups), std::end (vowelGroups),
                                  std::begin (consonantGroups), std::end (consonantGroups),
                                  appendVowel, appendSingleConsonant };
    return readWord (word, english);
}

// Converts the text to code points, then reads it with the same rules.
PhonemeList englishToPhonemes (const juce::String& word)
{
    return englishToPhonemes (CodePoints (word));
}
