/*
 * Tests the processor's phrase generator, makeTechnoPhrase. Fixed seeds must give fixed phrases,
 * and rolling the section and group dice must not shift the word sequence. Each phrase must be
 * buildable in exactly one way from its language's word lists and delivery styles. Making a phrase
 * must leave the saved state, text, score generation and undo history alone. A phrase passed to
 * setText must be parsed with one undo snapshot. The helper everyPhraseOf lists every phrase that
 * can be built, so a generated string can be traced back to its words and its style.
 */
#include <gtest/gtest.h>

#include "processor/RostverkProcessor.h"

#include <map>
#include <set>
#include <vector>

namespace
{
    // The word lists as they should be, kept apart from the program's own tables so that a
    // changed, missing or misspelt word shows.
    const std::vector<const char*> swedishSubjects = {
        "känn", "mer", "hela", "maskinen", "basen", "natten", "hallen", "kajen", "skiftet", "ljuset",
        "pulsen", "systemet", "stålet", "rytmen", "varvet", "signalen", "ånga", "betong", "syra", "eko"
    };
    // Twelve verbs. Any of them, together with any of the twenty subjects above, must show up
    // within the 2000 phrases of the coverage test.
    const std::vector<const char*> swedishVerbs = {
        "lever", "brinner", "startar", "ropar", "svänger", "andas", "kallar", "faller", "stiger", "pumpar",
        "dansar", "vaknar"
    };
    // Ten endings. A phrase may also have none, which everyPhraseOf models as an empty ending.
    const std::vector<const char*> swedishEndings = {
        "nu", "igen", "hela natten", "i hallen", "på kajen", "för evigt", "baklänges", "tillsammans",
        "i mörkret", "i takt"
    };
    const std::vector<const char*> englishSubjects = {
        "the machine", "the bass", "the night", "the signal", "the system", "the body", "the rhythm",
        "the steel", "the pulse", "the acid"
    };
    const std::vector<const char*> englishVerbs = {
        "is alive", "takes control", "is calling", "keeps moving", "never stops", "breaks down",
        "goes deeper", "comes back"
    };
    const std::vector<const char*> englishEndings = {
        "now", "again", "all night", "tonight", "forever", "in the dark", "on the floor", "together"
    };

    struct Language
    {
        const char* name;
        // The plain value of the "lang" parameter. setLang maps it to the normalised range before
        // handing it on.
        float lang;
        // The three list fields are references, so each Language entry relies on the
        // namespace-scope vectors above, which live for the whole program.
        const std::vector<const char*>& subjects;
        const std::vector<const char*>& verbs;
        const std::vector<const char*>& endings;
    };

    const Language languages[] = {
        { "Svenska", 0.0f, swedishSubjects, swedishVerbs, swedishEndings },
        { "English", 1.0f, englishSubjects, englishVerbs, englishEndings },
    };

    void setLang (RostverkProcessor& p, float value)
    {
        auto* parameter = p.apvts.getParameter ("lang");
        // setValueNotifyingHost takes a normalised value, so convertTo0to1 first maps the plain 0
        // or 1 through the parameter's own range. A later makeTechnoPhrase then reads the chosen
        // language from the parameter tree.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The four deliveries everyPhraseOf builds. plain is also the default style of a Reading.
    enum Style { shouted, stuttered, stretched, plain };

    /** How a phrase was made: its words and its delivery. */
    struct Reading
    {
        juce::String subject, verb, ending;
        Style style = plain;
    };

    /** Every phrase the lists and the four styles can make, with each way of making it. */
    std::map<juce::String, std::vector<Reading>> everyPhraseOf (const Language& language)
    {
        std::map<juce::String, std::vector<Reading>> phrases;
        // The leading empty string stands for a phrase without an ending. The loops below
        // therefore make "syra stiger" as well as "syra stiger - nu" and each other ending.
        std::vector<juce::String> endings { juce::String() };
        for (auto* e : language.endings)
            endings.push_back (utf8 (e));

        for (auto* s : language.subjects)
            for (auto* v : language.verbs)
                for (const auto& e : endings)
                {
                    // Example: subject "syra", verb "stiger" and ending "i takt" give "syra stiger
                    // - i takt". With the empty ending there is no " - " part at all.
                    const juce::String base = utf8 (s) + " " + utf8 (v) + (e.isEmpty() ? juce::String() : " - " + e);
                    // From base "syra stiger" the styles give "SYRA STIGER", "syra* stiger", "syra
                    // stiger~~" and the base itself. Only the first space takes the star, which is
                    // why English phrases read "the* pulse ...".
                    const std::pair<Style, juce::String> styled[] = {
                        { shouted, base.toUpperCase() },
                        { stuttered, base.replaceFirstOccurrenceOf (" ", "* ") },
                        { stretched, base + "~~" },
                        { plain, base },
                    };
                    // Entries are keyed by the finished text. If two readings ever produced the
                    // same string, both would land in one vector, and the coverage test rejects
                    // that case.
                    for (const auto& [style, text] : styled)
                        phrases[text].push_back ({ utf8 (s), utf8 (v), e, style });
                }
        return phrases;
    }
}

// Pins exact output for seeds 42 and 1 in both languages. Any change to how makeTechnoPhrase draws
// from p.random, or to the lists it draws from, changes these strings.
TEST (WordDice, SeededGeneratorGivesTheKnownPhrases)
{
    struct Case { juce::int64 seed; float lang; std::vector<const char*> phrases; };
    const Case cases[] = {
        { 42, 0.0f, { "syra stiger~~", "varvet startar - för evigt" } },
        { 42, 1.0f, { "the acid breaks down~~" } },
        { 1, 0.0f, { "betong* stiger" } },
        { 1, 1.0f, { "the* pulse breaks down" } },
    };

    for (const auto& c : cases)
    {
        RostverkProcessor p;
        setLang (p, c.lang);
        // Seeding after setLang makes the phrases depend only on the seed. Building the processor
        // or setting the language cannot have used up numbers first.
        p.random.setSeed (c.seed);
        // The phrases of one case come one after another from a single processor. Phrase 2 for
        // seed 42 is therefore the generator's second draw, not a fresh seed.
        for (size_t k = 0; k < c.phrases.size(); ++k)
            EXPECT_EQ (p.makeTechnoPhrase(), utf8 (c.phrases[k])) << "seed " << c.seed << ", lang " << c.lang << ", phrase " << k + 1;
    }
}

TEST (WordDice, SectionAndGroupDiceLeaveTheWordSequenceAlone)
{
    RostverkProcessor p;
    p.random.setSeed (42);
    // The dice rolls come after seeding, yet the first Swedish phrase still equals the seed-42
    // result. They must not draw numbers from p.random.
    p.rollSectionDice (3);
    p.rollGroupDice();
    setLang (p, 0.0f);
    EXPECT_EQ (p.makeTechnoPhrase(), "syra stiger~~");
}

TEST (WordDice, PhrasesUseOnlyTheirLanguagesWordsWithOneDelivery)
{
    for (const auto& language : languages)
    {
        RostverkProcessor p;
        setLang (p, language.lang);
        // A fixed seed keeps the 2000-phrase run, and therefore its coverage counts, the same on
        // every run.
        p.random.setSeed (2024);
        const auto possible = everyPhraseOf (language);

        std::set<juce::String> subjects, verbs, endings;
        std::map<Style, int> styles;
        int withEnding = 0;
        constexpr int phrases = 2000;
        for (int i = 0; i < phrases; ++i)
        {
            const auto phrase = p.makeTechnoPhrase();
            const auto found = possible.find (phrase);
            // ASSERT leaves the whole test at the first phrase that is unknown or ambiguous.
            // Exactly one reading is needed so the word and style tallies below are unambiguous.
            ASSERT_TRUE (found != possible.end() && found->second.size() == 1) << language.name << ": " << phrase;
            const auto& reading = found->second.front();
            EXPECT_LE (phrase.indexOf (" - "), phrase.lastIndexOf (" - ")) << phrase;
            // A phrase carries at most one of the stutter star and the stretch tilde, so no two
            // deliveries stack.
            EXPECT_LE ((phrase.containsChar ('*') ? 1 : 0) + (phrase.contains ("~") ? 1 : 0), 1) << phrase;

            subjects.insert (reading.subject);
            verbs.insert (reading.verb);
            if (reading.ending.isNotEmpty())
            {
                endings.insert (reading.ending);
                ++withEnding;
            }
            ++styles[reading.style];
        }

        // Every word of every list can come up, the last ones included.
        EXPECT_EQ (subjects.size(), language.subjects.size()) << language.name;
        EXPECT_EQ (verbs.size(), language.verbs.size()) << language.name;
        EXPECT_EQ (endings.size(), language.endings.size()) << language.name;
        // All four styles, shouted, stuttered, stretched and plain, must occur at least once.
        EXPECT_EQ (styles.size(), 4u) << language.name;
        // With 2000 phrases these bounds are 800 and 1200. Between 40 and 60 percent of phrases
        // must end with an ending.
        EXPECT_GT (withEnding, phrases * 4 / 10) << language.name;
        EXPECT_LT (withEnding, phrases * 6 / 10) << language.name;
    }
}

TEST (WordDice, MakingAPhraseChangesNothingButTheGenerator)
{
    RostverkProcessor p;
    p.selectPreset (0);
    // Loading the preset sets resetPending, so it is cleared here. The final check can then only
    // see a flag raised by makeTechnoPhrase.
    p.resetPending.store (false);
    juce::MemoryBlock before;
    // The serialised state holds the parameters. Comparing its bytes catches any parameter that
    // phrase-making touches.
    p.getStateInformation (before);
    const auto text = p.text;
    const int generation = p.scoreGeneration.load();
    const auto history = p.undoHistory.size();

    for (int i = 0; i < 20; ++i)
        p.makeTechnoPhrase();

    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (p.text, text);
    EXPECT_EQ (p.scoreGeneration.load(), generation);
    EXPECT_EQ (p.undoHistory.size(), history);
    EXPECT_FALSE (p.resetPending.load());
}

TEST (WordDice, APhraseHandedOnAsTextIsParsedWithAnUndoSnapshot)
{
    RostverkProcessor p;
    p.random.setSeed (42);
    const auto previous = p.text;
    const int generation = p.scoreGeneration.load();

    // With the second argument true, the call is expected to raise scoreGeneration by one and to
    // record exactly one undo entry, as checked below.
    p.setText (p.makeTechnoPhrase(), true);

    // Seed 42 gives the same first phrase as in the seeded test, and setText stores it unchanged.
    EXPECT_EQ (p.text, "syra stiger~~");
    EXPECT_EQ (p.scoreGeneration.load(), generation + 1);
    ASSERT_EQ (p.undoHistory.size(), 1u);
    ASSERT_TRUE (p.undoLastChange());
    // Undoing the single snapshot brings back the text from before the phrase.
    EXPECT_EQ (p.text, previous);
}
