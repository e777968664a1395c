/*
 * Turns the typed text into a Score. parseText splits the text into tokens at spaces and line
 * breaks and gives each rest sign a token of its own. Every token that is not pure white space
 * goes to ScoreWriter::addToken, which reads and strips the token's signs, spells out digits and
 * hands each resulting word to addWord. addWord reads the word's phonemes with the Swedish or
 * English rules and cuts them into syllables. It appends a SyllableRecord and a StepEvent per
 * syllable, plus the syllable's capitalised letters when display texts are wanted; whatever
 * exceeds a Score's capacities is dropped.
 */
#include "engine/text/TextParser.h"

#include "engine/text/LetterRules.h"
#include "engine/params/ParamTable.h"

#include <algorithm>

namespace
{
    constexpr juce::juce_wchar space = ' ';
    constexpr int maxStretch = 7;                   // stretch steps one word can ask for
    constexpr int numDigits = 10;                   // the ASCII digits 0-9, each with a number word

    const char* const swedishNumberWords[numDigits] = { "noll", "ett", "två", "tre", "fyra", "fem", "sex", "sju", "åtta", "nio" };
    const char* const englishNumberWords[numDigits] = { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine" };

    // Each stands for a rest wherever it appears, even inside a word.
    constexpr juce::juce_wchar restSigns[] = { '-', ',', '.' };

    // Read from a token and then removed from it, wherever they stand.
    constexpr juce::juce_wchar wordSigns[] = { '!', '*', '?', '~', ';', ':', '"', '\'', '(', ')', '[', ']', '{', '}' };

    // Line breaks and tabs separate words like spaces do.
    constexpr juce::juce_wchar lineSigns[] = { '\n', '\r', '\t' };

    // White space as the C locale has it: the same for every host, whatever locale it sets.
    bool isWhiteSpace (juce::juce_wchar c) noexcept
    {
        // '\t' to '\r' are tab, line feed, vertical tab, form feed and carriage return.
        return c == space || (c >= '\t' && c <= '\r');
    }

    int countOf (const CodePoints& text, juce::juce_wchar c) noexcept
    {
        int count = 0;
        for (int p = 0; p < text.size(); ++p)
            count += text[p] == c ? 1 : 0;
        return count;
    }

    bool holdsOnlyWhiteSpace (const CodePoints& text) noexcept
    {
        for (int p = 0; p < text.size(); ++p)
            if (! isWhiteSpace (text[p]))
                return false;
        return true;
    }

    CodePoints trimmed (const CodePoints& text)
    {
        int start = 0;
        int end = text.size();
        while (start < end && isWhiteSpace (text[start]))
            ++start;
        while (end > start && isWhiteSpace (text[end - 1]))
            --end;
        return text.slice (start, end);
    }

    /** What a token's signs ask of each of its words. */
    struct TokenShape
    {
        bool accented = false;
        bool starred = false;
        bool question = false;
        int stretch = 0;
    };

    /** Fills one Score from the text's tokens in order, within its capacities. */
    class ScoreWriter
    {
    public:
        ScoreWriter (Score& target, juce::StringArray* texts, bool isEnglish)
            : score (target), displayTexts (texts), english (isEnglish) {}

        void addRest() noexcept
        {
            if (score.numEvents >= maxEvents)
                return;
            score.events[score.numEvents] = StepEvent {};
            ++score.numEvents;
        }

        void addToken (const CodePoints& token, bool textHasLowerCase)
        {
            // "ja,nej" reaches here as "ja", "," and "nej", so the comma becomes one rest.
            if (token.size() == 1 && isOneOf (token[0], restSigns))
            {
                addRest();
                return;
            }

            TokenShape shape;
            shape.starred = countOf (token, '*') > 0;
            shape.question = countOf (token, '?') > 0;
            // "hej~~~" asks for 3 stretch steps; ten tildes still give 7.
            shape.stretch = std::min (countOf (token, '~'), maxStretch);

            CodePoints bare;
            bare.reserve (token.size());
            for (int p = 0; p < token.size(); ++p)
                if (! isOneOf (token[p], wordSigns))
                    bare.append (token[p]);

            // Capitals among small letters shout; a text typed all in capitals shouts nothing.
            const bool shouted = textHasLowerCase && bare.size() >= 2
                              && upperCase (bare) == bare && lowerCase (bare) != bare;
            // In "kom HIT" the word HIT is shouted and accented; typed as "KOM HIT" neither word
            // is. Digits pass both case tests, so "OK2" in a text with small letters shouts too.
            shape.accented = countOf (token, '!') > 0 || shouted;

            // Digits become number words set off by spaces: "a1" becomes "a ett " and, once
            // trimmed, the words "a" and "ett". A token of signs only spells to nothing.
            const CodePoints spelled = trimmed (CodePoints (spellDigits (lowerCase (bare).toString(), english)));
            if (spelled.empty())
                return;

            std::vector<CodePoints> words;
            // Runs of spaces, as in the "ett  två" that "12" spells, give empty ranges, which are
            // skipped.
            for (int start = 0; start < spelled.size();)
            {
                int end = start;
                while (end < spelled.size() && spelled[end] != space)
                    ++end;
                if (end > start)
                    words.push_back (spelled.slice (start, end));
                start = end + 1;
            }

            // Every word takes the token's accent and question mark on its own syllables; only the
            // last word carries the stretch.
            for (size_t w = 0; w < words.size(); ++w)
                addWord (words[w], shape, w + 1 == words.size());

            if (shape.question)
                addRest();
        }

    private:
        void addWord (const CodePoints& word, const TokenShape& shape, bool lastWordOfToken)
        {
            const PhonemeList list = english ? englishToPhonemes (word) : swedishToPhonemes (word);
            if (list.empty())
                return;

            // A word with no phonemes got no index above, but a word whose syllables no longer fit
            // still counts in numWords.
            const int wordIndex = score.numWords;
            ++score.numWords;

            const std::vector<int> starts = syllableStarts (list);
            const int numWordSyllables = (int) starts.size();

            for (int k = 0; k < numWordSyllables; ++k)
            {
                // With the syllables full, this and every later syllable of the word is dropped.
                if (score.numSyllables >= maxSyllables)
                    return;

                const bool first = k == 0;
                const bool last = k == numWordSyllables - 1;
                const int begin = starts[(size_t) k];
                const int end = last ? list.size() : starts[(size_t) k + 1];

                SyllableRecord& record = score.syllables[score.numSyllables];
                record.wordIndex = (int16_t) wordIndex;
                record.wordStart = first ? 1 : 0;
                record.accent = shape.accented && first ? 1 : 0;
                record.questionEnd = shape.question && last ? 1 : 0;

                // Phonemes past twelve in one syllable are dropped.
                for (int q = begin; q < end && record.numPhonemes < maxPhonemesPerSyllable; ++q)
                {
                    record.phonemes[record.numPhonemes] = list.codes[(size_t) q];
                    record.lengthMarks[record.numPhonemes] = list.lengthMarks[(size_t) q];
                    ++record.numPhonemes;
                }

                // One display text per recorded syllable, so display text i names syllable i.
                if (displayTexts != nullptr)
                {
                    const int from = list.charIndex[(size_t) begin];
                    const int to = last ? word.size() : list.charIndex[(size_t) end];
                    // The letters run from the syllable's first phoneme to the next syllable's
                    // first phoneme, or to the word's end, and always include at least one letter.
                    displayTexts->add (toDisplayUpper (word.slice (from, std::max (from + 1, to)).toString()));
                }

                // With the events full the syllable is still recorded but gets no step event.
                if (score.numEvents < maxEvents)
                {
                    StepEvent& event = score.events[score.numEvents];
                    event.syllable = (int16_t) score.numSyllables;
                    event.stutter = shape.starred && first ? 1 : 0;
                    event.stretch = (uint8_t) (last && lastWordOfToken ? shape.stretch : 0);
                    ++score.numEvents;
                }

                ++score.numSyllables;
            }
        }

        // One syllable per vowel nucleus. A single consonant between two nuclei opens the next
        // syllable (V|CV); of two or more, the first closes the previous one (VC|CV).
        static std::vector<int> syllableStarts (const PhonemeList& list)
        {
            // A vowel flagged as second half joins the vowel before it and opens no syllable; a
            // word with no nucleus stays one syllable.
            std::vector<int> nuclei;
            for (int q = 0; q < list.size(); ++q)
                if (isVowelPhoneme (list.codes[(size_t) q]) && ! list.secondHalf[(size_t) q])
                    nuclei.push_back (q);

            std::vector<int> starts { 0 };
            for (size_t v = 1; v < nuclei.size(); ++v)
            {
                int previous = nuclei[v - 1];
                while (previous + 1 < list.size() && list.secondHalf[(size_t) previous + 1])
                    ++previous;
                const int gap = nuclei[v] - previous - 1;
                // For h a n d a the nuclei are 1 and 4, the gap is 2 and the second syllable
                // starts at 3 (han|da). For b i l a the gap is 1 and it starts at 2 (bi|la). With
                // no gap it starts at the vowel itself.
                starts.push_back (gap <= 1 ? previous + 1 : previous + 2);
            }
            return starts;
        }

        Score& score;
        juce::StringArray* displayTexts;
        bool english;
    };
}

// Only ASCII 0-9 change; each becomes its number word with a space either side, so in Swedish "12"
// yields " ett  två ".
juce::String spellDigits (const juce::String& word, bool english)
{
    const char* const* numberWords = english ? englishNumberWords : swedishNumberWords;

    const CodePoints letters (word);
    CodePoints spelled;
    for (int p = 0; p < letters.size(); ++p)
    {
        const juce::juce_wchar c = letters[p];
        if (c < '0' || c > '9')
        {
            spelled.append (c);
            continue;
        }
        spelled.append (space);
        spelled.append (CodePoints (utf8 (numberWords[c - '0'])));
        spelled.append (space);
    }
    return spelled.toString();
}

juce::String toDisplayUpper (const juce::String& text)
{
    // The one case helper already gives å, ä, ö, é and ü their capitals.
    return upperCase (text);
}

void parseText (const juce::String& text, bool english, Score& score, juce::StringArray* displayTexts)
{
    // Resetting first zeroes every count, so the Score describes only this text.
    score = Score();
    if (displayTexts != nullptr)
        displayTexts->clearQuick();

    const CodePoints chars (text);
    // True when the text holds any small letter that upperCase changes, which lets capitals among
    // small letters shout.
    const bool textHasLowerCase = upperCase (chars) != chars;

    ScoreWriter writer (score, displayTexts, english);
    CodePoints token;
    auto finishToken = [&]
    {
        // An empty token counts as white space, so breaks in a row add nothing. Vertical tab and
        // form feed split no token, but a token made only of those is skipped.
        if (! holdsOnlyWhiteSpace (token))
            writer.addToken (token, textHasLowerCase);
        token.clear();
    };

    for (int p = 0; p < chars.size(); ++p)
    {
        const juce::juce_wchar c = chars[p];
        if (c == space || isOneOf (c, lineSigns))
        {
            finishToken();
        }
        else if (isOneOf (c, restSigns))
        {
            finishToken();
            token.append (c);
            finishToken();
        }
        else
        {
            token.append (c);
        }
    }
    finishToken();
}
