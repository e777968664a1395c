/*
 * Tests the parser that turns lyric text into a Score of events, syllables and words, plus
 * optional display texts, along with the digit-spelling and letter-case helpers it uses. Most
 * tests run text through parse(), which calls parseText into a fresh Parsed. They compare the
 * renderEvents string with an expected line and check keepsScoreInvariants on the result. Tables
 * of TextCase rows pair UTF-8 input, a language flag and the expected rendering, and expectTexts
 * feeds them through. Later tests cover the capacity limits, reuse of one Score across parses,
 * locale independence, and malformed or random byte input.
 */
#include <gtest/gtest.h>

#include "tests/ScoreText.h"
#include "engine/text/LetterRules.h"
#include "engine/params/ParamTable.h"
#include "engine/text/TextCase.h"
#include "engine/text/TextParser.h"

#include <clocale>
#include <iterator>
#include <memory>
#include <string>

namespace
{
    // Keeps the Score behind a unique_ptr, so returning a Parsed from parse moves only the
    // pointer, and keeps the display texts parseText fills beside it.
    struct Parsed
    {
        std::unique_ptr<Score> score = std::make_unique<Score>();
        juce::StringArray texts;

        // In the expected strings, words are separated by spaces, "+" joins the syllables of one
        // word and "-" stands for a rest, as the tables below show.
        std::string events() const { return renderEvents (*score, texts); }
    };

    // english defaults to false, so callers that give no flag get the Swedish letter rules and
    // Swedish digit words.
    Parsed parse (const juce::String& text, bool english = false)
    {
        Parsed p;
        parseText (text, english, *p.score, &p.texts);
        return p;
    }

    struct TextCase
    {
        const char* text;   // UTF-8
        bool english;
        const char* events; // as renderEvents shows them
    };

    // sv and en name the english flag so that each table row reads by language; sv is false,
    // matching parse's default.
    constexpr bool sv = false;
    constexpr bool en = true;

    // Runs every row in [begin, end): it converts the literal with utf8, parses it, and checks
    // both the rendering and the invariants. The input is streamed into each failure message so a
    // failing row can be found among many.
    void expectTexts (const TextCase* begin, const TextCase* end)
    {
        for (auto* c = begin; c != end; ++c)
        {
            const Parsed p = parse (utf8 (c->text), c->english);
            EXPECT_EQ (p.events(), c->events) << "text: " << c->text;
            EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts)) << "text: " << c->text;
        }
    }
}

// Blank input of any mix of spaces, tabs, carriage returns and newlines must equal a default Score
// and leave no display texts; every event slot the Score holds must carry syllable -1, the value a
// rest has.
TEST (TextParser, EmptyAndBlankTextsGiveTheEmptyScore)
{
    const char* texts[] = { "", " ", "   \t\n\r  ", "\n\n" };
    for (const char* text : texts)
    {
        const Parsed p = parse (text);
        // The length is reported because the blank text itself would print invisibly.
        EXPECT_TRUE (sameScore (*p.score, Score())) << "text of " << std::strlen (text) << " blanks";
        EXPECT_EQ (p.texts.size(), 0);
        for (const auto& event : p.score->events)
            EXPECT_EQ (event.syllable, -1);
    }
}

// '-', ',' and '.' each become one rest event, whether attached to a word or standing alone, so
// "a--b" gives two rests; tabs and newlines only separate words and add no rest.
TEST (TextParser, RestSignsStandAloneWhereverTheyAre)
{
    const TextCase cases[] = {
        { "hej-då", sv, "HEJ - DÅ" },
        { "a,b", sv, "A - B" },
        { "a . b", sv, "A - B" },
        { "a--b", sv, "A - - B" },
        { "- , .", sv, "- - -" },
        { "hej.", sv, "HEJ -" },
        { "...", sv, "- - -" },
        { "hej\ndå\ttack", sv, "HEJ DÅ TACK" },
    };
    expectTexts (std::begin (cases), std::end (cases));
}

// "?" anywhere in a word marks it and adds one rest after it, while "!" marks it without a rest. A
// sign with no word gives nothing, and brackets, quotes, colons and apostrophes vanish. Each "~"
// stretches the word's last syllable, capped at 7 (ten tildes give ~7). "*" and the flags carry
// over to every word the spelled digits create, as "a7?" gives "A? SJU? -" with a single rest.
TEST (TextParser, WordSignsShapeTheDeliveryAndAreRemoved)
{
    const TextCase cases[] = {
        { "hej?", sv, "HEJ? -" },
        { "?hej", sv, "HEJ? -" },
        { "hej!", sv, "HEJ!" },
        { "hej?!", sv, "HEJ!? -" },
        { "?", sv, "" },
        { "!!", sv, "" },
        { "hej !! då", sv, "HEJ DÅ" },
        { "(hej) \"då\" [ja]: {nej};", sv, "HEJ DÅ JA NEJ" },
        { "it's", en, "ITS" },
        { "ja~~~", sv, "JA~3" },
        { "ja~~~~~~~~~~", sv, "JA~7" },
        { "to~mat", sv, "TO+MAT~1" },
        { "hej7~~", sv, "HEJ SJU~2" },
        { "*tomat", sv, "*TO+MAT" },
        { "*a7", sv, "*A *SJU" },
        { "tomat?", sv, "TO+MAT? -" },
        { "a7?", sv, "A? SJU? -" },
        { "a7!", sv, "A! SJU!" },
    };
    expectTexts (std::begin (cases), std::end (cases));
}

// A word written entirely in capitals shouts, marked "!" on its first syllable, only when the text
// also holds small letters. An all-capital text, a lone capital "A" or an initial capital does not
// shout. Capital Å, Ä and Ö count as capitals, and digits inside a shouted word shout too.
TEST (TextParser, CapitalsAmongSmallLettersShout)
{
    const TextCase cases[] = {
        { "HEJ hopp", sv, "HEJ! HOPP" },
        { "HEJ HOPP", sv, "HEJ HOPP" },
        { "A hopp", sv, "A HOPP" },
        { "Hej hopp", sv, "HEJ HOPP" },
        { "HEJ7 hopp", sv, "HEJ! SJU! HOPP" },
        { "HEJ då", sv, "HEJ! DÅ" },
        { "ÅSKA och regn", sv, "ÅS!+KA OCH REGN" },
        { "HEJ DÅ", sv, "HEJ DÅ" },
        { "ÖL och bröd", sv, "ÖL! OCH BRÖD" },
        { "Ärlig", sv, "ÄR+LIG" },
        { "STOP now", en, "STOP! NOW" },
    };
    expectTexts (std::begin (cases), std::end (cases));
}

// Each ASCII digit becomes its own word in the text's language, so "12" gives two words, not
// twelve; a non-ASCII digit is not spelled and yields no event.
TEST (TextParser, DigitsAreSpelledInTheTextLanguage)
{
    const TextCase cases[] = {
        { "a7", sv, "A SJU" },
        { "12", sv, "ETT TVÅ" },
        { "8", sv, "Å+TTA" },
        { "7", en, "SE+VEN" },
        { "a1", en, "A ONE" },
        { "0", en, "ZE+RO" },
        { "\xd9\xa3", sv, "" },   // an Arabic-Indic digit is not spelled
    };
    expectTexts (std::begin (cases), std::end (cases));
}

// A single consonant between vowels opens the next syllable (TO+MAT), and a doubled one stays
// together at the head of the next (A+NNA, MÄ+NNIS+KA). A word with no vowel, such as "hmm", stays
// one syllable, and "#" gives no phoneme.
TEST (TextParser, WordsSplitIntoSyllablesAtTheirConsonants)
{
    const TextCase cases[] = {
        { "tomat", sv, "TO+MAT" },
        { "anna", sv, "A+NNA" },
        { "skjorta", sv, "SKJOR+TA" },
        { "människa", sv, "MÄ+NNIS+KA" },
        { "hmm", sv, "HMM" },
        { "today", en, "TO+DAY" },
        { "make", en, "MAKE" },
        { "ghost", en, "OST" },         // no letters ahead of the first phoneme
        { "#hej", sv, "HEJ" },
        { "taxi", sv, "TA+XI" },
        { "nation", en, "NA+TION" },
    };
    expectTexts (std::begin (cases), std::end (cases));
}

// "#" and "###" give no phoneme, so they get neither a syllable nor a word number; "hej" becomes
// word 0 and the spelled "7" word 1, giving two words in all.
TEST (TextParser, WordsWithoutPhonemesTakeNoWordNumber)
{
    const Parsed p = parse ("# hej ### 7");
    ASSERT_EQ (p.score->numSyllables, 2);
    EXPECT_EQ (p.score->numWords, 2);
    EXPECT_EQ (p.score->syllables[0].wordIndex, 0);
    EXPECT_EQ (p.score->syllables[1].wordIndex, 1);
}

// Each syllable stores its own slice of the word's phonemes and a length mark per phoneme:
// "skjorta" splits into SKJOR and TA, whose vowels are marked short and long.
TEST (TextParser, SyllablesCarryTheirWordsPhonemes)
{
    const Parsed p = parse ("skjorta");
    ASSERT_EQ (p.score->numSyllables, 2);
    const SyllableRecord& first = p.score->syllables[0];
    const SyllableRecord& second = p.score->syllables[1];
    using namespace Phoneme;
    EXPECT_EQ (first.numPhonemes, 3);
    EXPECT_EQ (first.phonemes[0], esh);
    EXPECT_EQ (first.phonemes[1], openO);
    EXPECT_EQ (first.lengthMarks[1], markShort);
    EXPECT_EQ (first.phonemes[2], r);
    EXPECT_EQ (second.numPhonemes, 2);
    EXPECT_EQ (second.phonemes[0], t);
    EXPECT_EQ (second.phonemes[1], scriptA);
    EXPECT_EQ (second.lengthMarks[1], markLong);
}

// Twenty consonants make one syllable whose phonemes stop at maxPhonemesPerSyllable without
// splitting, while the display text keeps every letter; c reads as /k/, so k appears twice among
// the first twelve.
TEST (TextParser, ASyllableKeepsAtMostTwelvePhonemes)
{
    using namespace Phoneme;
    const Parsed parsed = parse ("bcdfghjklmnpqrstvwxz");
    ASSERT_EQ (parsed.score->numSyllables, 1);
    const SyllableRecord& syllable = parsed.score->syllables[0];
    EXPECT_EQ (syllable.numPhonemes, maxPhonemesPerSyllable);
    const uint8_t firstTwelve[] = { b, k, d, f, g, h, j, k, l, m, n, p };
    for (int q = 0; q < maxPhonemesPerSyllable; ++q)
        EXPECT_EQ (syllable.phonemes[q], firstTwelve[q]) << q;
    EXPECT_EQ (parsed.texts[0], "BCDFGHJKLMNPQRSTVWXZ");
}

// The 191 "ja" plus "TO" landing at maxSyllables - 1 give maxSyllables = 192. The 300 rests
// followed by syllables 0 to 19 ending at maxEvents - 1 give maxEvents = 320. So in the third
// case, syllables 20 to 29 are stored with no event. In the last case, "tomat?~~" keeps only TO:
// MAT is dropped along with the question mark and the stretch that would sit on the last syllable.
// Its rest still brings the events to 193.
TEST (TextParser, CapacitiesCutTheScoreSilently)
{
    {
        const Parsed p = parse (repeated ("ja ", 200));
        EXPECT_EQ (p.score->numSyllables, maxSyllables);
        EXPECT_EQ (p.score->numEvents, maxSyllables);
        EXPECT_EQ (p.score->numWords, 200) << "words beyond the syllables are still counted";
        EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts));
    }
    {
        const Parsed p = parse (repeated ("- ", 400));
        EXPECT_EQ (p.score->numSyllables, 0);
        EXPECT_EQ (p.score->numEvents, maxEvents);
        EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts));
    }
    {
        // Events full: syllables are still stored, without an event.
        const Parsed p = parse (repeated ("- ", 300) + repeated ("ja ", 30));
        EXPECT_EQ (p.score->numEvents, maxEvents);
        EXPECT_EQ (p.score->numSyllables, 30);
        EXPECT_EQ (p.score->events[maxEvents - 1].syllable, 19);
        EXPECT_EQ (p.texts.size(), 30);
        EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts));
    }
    {
        // Syllables full: rests still fill the events.
        const Parsed p = parse (repeated ("ja ", 200) + repeated ("- ", 200));
        EXPECT_EQ (p.score->numSyllables, maxSyllables);
        EXPECT_EQ (p.score->numEvents, maxEvents);
        EXPECT_EQ (p.score->events[maxSyllables].syllable, -1);
        EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts));
    }
    {
        // A word cut at the capacity keeps its first syllables and loses its later flags.
        const Parsed p = parse (repeated ("ja ", 191) + "tomat?~~");
        EXPECT_EQ (p.score->numSyllables, maxSyllables);
        EXPECT_EQ (p.texts[maxSyllables - 1], "TO");
        EXPECT_EQ (p.score->syllables[maxSyllables - 1].questionEnd, 0);
        EXPECT_EQ (p.score->events[maxSyllables - 1].stretch, 0);
        EXPECT_EQ (p.score->events[maxSyllables].syllable, -1) << "the question's rest is still added";
        EXPECT_EQ (p.score->numEvents, maxSyllables + 1);
    }
}

// The Score and texts arrive full from a parse past capacity and hold leftover strings, so the
// second parse must match a fresh one. That proves parseText resets every part of the Score and
// the texts array it is given; an empty parse then brings both back to empty.
TEST (TextParser, EachParseStartsFromNothing)
{
    const Parsed once = parse ("hej? tomat*");

    Score score;
    juce::StringArray texts { "left", "over" };
    parseText (utf8 ("människa ") + repeated ("ja ", 250), false, score, &texts);
    parseText ("hej? tomat*", false, score, &texts);
    EXPECT_TRUE (sameScore (score, *once.score));
    EXPECT_EQ (texts, once.texts);

    parseText ("", true, score, &texts);
    EXPECT_TRUE (sameScore (score, Score()));
    EXPECT_TRUE (texts.isEmpty());
}

// Passing nullptr for the texts skips only the display strings: the Score must come out the same.
TEST (TextParser, DisplayTextsAreOptional)
{
    Score withTexts, without;
    juce::StringArray texts;
    parseText ("hej-då *tomat?", false, withTexts, &texts);
    parseText ("hej-då *tomat?", false, without, nullptr);
    EXPECT_TRUE (sameScore (withTexts, without));
}

// The same letters give different phoneme counts under each flag, which shows the flag selects the
// rule set rather than only the digit words.
TEST (TextParser, LanguageChoosesTheLetterRules)
{
    const Parsed swedish = parse ("the", false);
    const Parsed english = parse ("the", true);
    ASSERT_EQ (swedish.score->numSyllables, 1);
    ASSERT_EQ (english.score->numSyllables, 1);
    EXPECT_EQ (swedish.score->syllables[0].numPhonemes, 2);   // th as /t/, a long /e/
    EXPECT_EQ (english.score->syllables[0].numPhonemes, 1);   // /ð/ alone
    EXPECT_EQ (english.score->syllables[0].phonemes[0], Phoneme::eth);
}

// Each ASCII digit is replaced by its word padded with a space on each side, so "12" becomes " ett
// två " with two spaces between the words. Every other character, non-ASCII digits included,
// passes unchanged, and the loop below checks all ten words in both languages.
TEST (SpellDigits, ReplacesOnlyTheTenAsciiDigits)
{
    struct Case { const char* word; bool english; const char* spelled; };
    const Case cases[] = {
        { "a7", false, "a sju " },
        { "12", false, " ett  två " },
        { "8", false, " åtta " },
        { "x0y", true, "x zero y" },
        { "2b", true, " two b" },
        { "abc", true, "abc" },
        { "\xd9\xa3\xef\xbc\x97", false, "\xd9\xa3\xef\xbc\x97" },   // Arabic-Indic 3, fullwidth 7
        { "", false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (spellDigits (utf8 (c.word), c.english), utf8 (c.spelled)) << c.word;

    const juce::String swedish[] = { "noll", "ett", utf8 ("två"), "tre", "fyra", "fem", "sex", "sju", utf8 ("åtta"), "nio" };
    const juce::String english[] = { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine" };
    for (int digit = 0; digit < 10; ++digit)
    {
        // juce::String's int constructor gives the digit as its decimal character, so d is "0" to
        // "9".
        const juce::String d (digit);
        EXPECT_EQ (spellDigits (d, false), " " + swedish[digit] + " ");
        EXPECT_EQ (spellDigits (d, true), " " + english[digit] + " ");
    }
}

// The case helpers map only ASCII a–z and å, ä, ö, é, ü, both ways, and leave a letter already in
// the target case as it is. '@', '[', '`' and '{' sit right beside the ASCII letter ranges, so
// they catch off-by-one range checks. The other characters, including ñ, ß, Greek, è, an emoji,
// 0x1FFFFF and 0x7F, must pass unchanged.
TEST (TextCaseHelper, ChangesTheCaseOfTheLettersTheRulesRead)
{
    struct Case { juce::juce_wchar small, capital; };
    const Case pairs[] = { { U'a', U'A' }, { U'm', U'M' }, { U'z', U'Z' }, { U'å', U'Å' }, { U'ä', U'Ä' },
                           { U'ö', U'Ö' }, { U'é', U'É' }, { U'ü', U'Ü' } };
    for (const auto& c : pairs)
    {
        EXPECT_EQ (upperCase (c.small), c.capital) << (int) c.small;
        EXPECT_EQ (lowerCase (c.capital), c.small) << (int) c.capital;
        EXPECT_EQ (upperCase (c.capital), c.capital) << (int) c.capital;
        EXPECT_EQ (lowerCase (c.small), c.small) << (int) c.small;
    }

    const juce::juce_wchar unchanged[] = { U'0', U'!', U'@', U'[', U'`', U'{', U'ñ', U'Ñ', U'ß', U'α', U'Ω',
                                           U'è', 0x1F600, 0x1FFFFF, 0x7F };
    for (const auto c : unchanged)
    {
        EXPECT_EQ (upperCase (c), c) << (int) c;
        EXPECT_EQ (lowerCase (c), c) << (int) c;
    }
}

// toDisplayUpper capitalises the same letter set, so ß stays small inside a capitalised word;
// lowerCase also works on a whole String.
TEST (TextCaseHelper, DisplayTextsAreCapitalsWithSwedishLetters)
{
    EXPECT_EQ (toDisplayUpper (utf8 ("smörgåsbord")), utf8 ("SMÖRGÅSBORD"));
    EXPECT_EQ (toDisplayUpper (utf8 ("idé müsli ärta")), utf8 ("IDÉ MÜSLI ÄRTA"));
    EXPECT_EQ (toDisplayUpper (utf8 ("straße")), utf8 ("STRAßE"));
    EXPECT_EQ (lowerCase (utf8 ("ÅSKA och ÖL")), utf8 ("åska och öl"));
}

// The texts are parsed in the current locale, then again in a C UTF-8 locale under either common
// name, and the renderings must match. The previous locale is copied into a std::string because
// the pointer setlocale returns may be overwritten by the next call. It is restored before any
// expectation runs.
TEST (TextCaseHelper, ResultsDoNotDependOnTheLocale)
{
    const char* texts[] = { "ñ HEJ", "ÅSKA och regn", "Ärlig ÖL", "HEJ DÅ", "σ HOPP" };
    std::string inCLocale[std::size (texts)];
    for (size_t t = 0; t < std::size (texts); ++t)
        inCLocale[t] = parse (utf8 (texts[t])).events();

    const std::string previous = std::setlocale (LC_ALL, nullptr);
    if (std::setlocale (LC_ALL, "C.UTF-8") == nullptr && std::setlocale (LC_ALL, "C.utf8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale on this machine";

    std::string inUtf8Locale[std::size (texts)];
    for (size_t t = 0; t < std::size (texts); ++t)
        inUtf8Locale[t] = parse (utf8 (texts[t])).events();
    std::setlocale (LC_ALL, previous.c_str());

    for (size_t t = 0; t < std::size (texts); ++t)
        EXPECT_EQ (inUtf8Locale[t], inCLocale[t]) << texts[t];
    // ñ also gives no event, so only HEJ remains, and it does not shout.
    EXPECT_EQ (inCLocale[0], "HEJ") << "a letter the rules do not read is no small letter";
}

namespace
{
    // Keeps the bytes as they are, broken UTF-8 included, the way a host or a paste can hand them
    // over. (The framework's single-pointer UTF-8 constructor must not be used for this: it sizes
    // its copy by decoding and then copies the raw bytes, so an overlong sequence overruns it.)
    juce::String bytesAsText (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }

    // Texts a user, a host's stored state or a paste can hand over, none of them sensible.
    juce::String badTexts (int which)
    {
        // Each index from 0 to 9 returns one kind of unusable text and any other index an empty
        // String. Case 7 spells 400 digits as separate words, and case 8 is two words of 5000
        // letters each.
        switch (which)
        {
            case 0: return bytesAsText ("hej \xc3\x28 d\xe5 \xff\xfe \xf0\x9f tomat \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf \xe0\x80\x80");
            case 1: return bytesAsText ("\xe0\x80");   // cut short at the end
            case 2: return utf8 ("\x01\x02\x1b[31m hej\x7f d\x08\xc3\xa5 \x0b\x0c tomat");
            case 3: return utf8 ("\xf0\x9f\x98\x80\xf0\x9f\x8e\xb5 hej\xf0\x9f\x98\x80" "d\xc3\xa5 \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
            case 4: return utf8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 \xe2\x80\x8f hej \xe2\x80\xae tomat");
            case 5: return utf8 ("!*?~;:\"'()[]{}-,.") + " " + utf8 ("?!*~ ~~~~ ** !!! ??");
            case 6: return utf8 ("\xe3\x80\x80\xc2\xa0\xe2\x80\x83 \xc2\xa0");   // white space beyond ASCII
            case 7: return repeated ("0123456789", 40);
            case 8: return repeated ("a", 5000) + " " + repeated ("b", 5000);
            case 9: return utf8 ("ǅ ﬁ İ ẞ ΣΑΣ ǈ");
            default: return {};
        }
    }

    // Must equal the number of cases in badTexts so the loop below reaches each one.
    constexpr int numBadTexts = 10;
}

// Every bad text is parsed in both languages and must keep the invariants; three of them also have
// their Swedish rendering pinned.
TEST (TextParser, BadInputNeverBreaksTheScore)
{
    for (int which = 0; which < numBadTexts; ++which)
        for (const bool english : { false, true })
        {
            const Parsed p = parse (badTexts (which), english);
            EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts)) << "text " << which << (english ? " in English" : " in Swedish");
        }

    EXPECT_EQ (parse (badTexts (3)).events(), "HEJ\xf0\x9f\x98\x80+D\xc3\x85") << "an emoji inside a word counts as a consonant";
    EXPECT_EQ (parse (badTexts (5)).events(), "- - -") << "signs alone leave only the rest signs";
    EXPECT_EQ (parse (badTexts (6)).events(), "") << "white space beyond ASCII gives no phoneme";
}

// Builds 300 texts from pieces of letters, signs, digits, white space and non-Latin characters.
// Languages alternate by round. Each text must keep the invariants and parse, without display
// texts, into the same Score as before, which shows the parse is repeatable and independent of the
// texts pointer.
TEST (TextParser, LongAndRandomTextsStayWithinTheCapacities)
{
    juce::Random random (20240611);   // fixed seed: the same texts on every run

    const char* pieces[] = { "a", "e", "o", "k", "s", "t", "r", "n", "g", "j", "sk", "tion", "ng", "A", "K", "\xc3\xa5",
                             "\xc3\x84", "\xc3\xb6", "\xc3\xa9", "\xc3\xbc", " ", " ", "  ", "-", ",", ".", "!", "*",
                             "?", "~", "\"", "'", "(", "7", "0", "\t", "\n", "\xf0\x9f\x98\x80", "\xd7\xa9", "\x01" };
    for (int round = 0; round < 300; ++round)
    {
        std::string bytes;
        // nextInt (200) draws 0 to 199, so a text can be empty.
        const int length = random.nextInt (200);
        for (int n = 0; n < length; ++n)
            bytes += pieces[random.nextInt ((int) std::size (pieces))];
        // The emptiness check is needed because the byte index is drawn from bytes.size(), which
        // is zero for an empty text.
        if (round % 10 == 0 && ! bytes.empty())
            bytes[(size_t) random.nextInt ((int) bytes.size())] = (char) (0x80 + random.nextInt (0x80));   // break the UTF-8

        const juce::String text = bytesAsText (bytes);
        const bool english = round % 2 == 1;
        Parsed p = parse (text, english);
        ASSERT_TRUE (keepsScoreInvariants (*p.score, &p.texts)) << "round " << round;

        Score again;
        parseText (text, english, again, nullptr);
        ASSERT_TRUE (sameScore (again, *p.score)) << "the same text gives the same Score, round " << round;
    }

    // A hundred thousand characters: one long word, many short words, and a mix.
    const juce::String longTexts[] = {
        repeated ("a", 100000),
        repeated ("ja ", 33334),
        repeated ("Tomat? SKÅL-*hej~ 42 \xf0\x9f\x98\x80 ", 4000),
    };
    // Whether it is one 100000-letter word, about 33000 short words or a mix, each long text must
    // fill exactly maxSyllables in both languages.
    for (const auto& text : longTexts)
        for (const bool english : { false, true })
        {
            const Parsed p = parse (text, english);
            EXPECT_TRUE (keepsScoreInvariants (*p.score, &p.texts));
            EXPECT_EQ (p.score->numSyllables, maxSyllables);
        }
}
