/*
 * Tests the hand-over of a parsed Score from the thread that sets the text to the audio thread.
 * setText parses into parseScore, counts up scoreGeneration and raises scorePending. The next
 * processBlock copies that Score into audioScore without allocating and clears the flag, unless
 * scoreLock is held. Each thread guards its copy with scoreLock. The tests also cover when a call
 * reparses (same text, changed `lang`, mended UTF-8, rebuild), when it records undo, and whether a
 * Score reaches the audio thread whole.
 */
#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/ScoreText.h"
#include "engine/text/TextParser.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // At 48 kHz a 64-sample block lasts about 1.3 ms, so there are about 750 chances a second to
    // take a pending Score.
    constexpr int handOverBlock = 64;   // short blocks: many chances per second to take a Score

    // Builds a reference Score straight from parseText, apart from the processor, for the tests to
    // compare against with sameScore.
    std::unique_ptr<Score> parsed (const juce::String& text, bool english)
    {
        auto score = std::make_unique<Score>();
        parseText (text, english, *score, nullptr);
        return score;
    }

    // A processor that has played its first block (which takes the sound's own Score) and reads
    // its text by Swedish rules.
    class HandOver : public ::testing::Test
    {
    protected:
        // `lang` is set before setText so that "ja" is parsed by Swedish rules. The block then
        // takes that Score, so each test starts with audioScore equal to parsed ("ja", false) and
        // nothing pending.
        HandOver()
        {
            harness.setParameter (ParamIndex::lang, 0.0f);
            processor().setText ("ja", false);
            harness.runBlock (handOverBlock);
        }

        RostverkProcessor& processor() { return *harness.processor; }

        void setLanguage (bool english) { harness.setParameter (ParamIndex::lang, english ? 1.0f : 0.0f); }

        ProcessorHarness harness { 48000.0, handOverBlock };
    };
}

// "ja" in Swedish is already current, so neither call reparses, records undo or raises
// scorePending, whatever pushUndo says.
TEST_F (HandOver, TheSameTextInTheSameLanguageDoesNothing)
{
    auto& p = processor();
    const int generation = p.scoreGeneration.load();
    const size_t snapshots = p.undoHistory.size();

    p.setText ("ja", true);
    p.setText ("ja", false);

    EXPECT_EQ (p.scoreGeneration.load(), generation);
    EXPECT_EQ (p.undoHistory.size(), snapshots);
    EXPECT_FALSE (p.scorePending.load());
}

TEST_F (HandOver, AChangedLanguageParsesTheSameTextAgain)
{
    // A reparse caused only by a new language still records undo exactly when pushUndo asks.
    struct Case { bool pushUndo; size_t newSnapshots; };
    for (const Case c : { Case { true, 1 }, Case { false, 0 } })
    {
        auto& p = processor();
        // The second pass starts from the English state the first pass left behind. Setting
        // Swedish first makes "the" Swedish again, so both passes begin from the same state.
        setLanguage (false);
        p.setText ("the", false);
        ASSERT_FALSE (p.parsedEnglish);
        const int generation = p.scoreGeneration.load();
        const size_t snapshots = p.undoHistory.size();

        setLanguage (true);
        // The text is unchanged but the language it was parsed in differs, so this call reparses
        // and counts the generation up by one.
        p.setText (p.text, c.pushUndo);

        EXPECT_TRUE (p.parsedEnglish);
        EXPECT_EQ (p.scoreGeneration.load(), generation + 1);
        EXPECT_EQ (p.undoHistory.size(), snapshots + c.newSnapshots) << "pushUndo " << c.pushUndo;
        EXPECT_TRUE (sameScore (*p.parseScore, *parsed ("the", true)));
        EXPECT_EQ (p.syllableTexts, juce::StringArray ("THE"));

        // The same text in the language it was parsed in matches both checks, so no reparse
        // follows.
        p.setText (p.text, c.pushUndo);
        EXPECT_EQ (p.scoreGeneration.load(), generation + 1) << "once parsed in English, the text stays as it is";
    }
}

// The kept text is always valid UTF-8. One that needs mending never passes for the current text,
// though the framework's own comparison, which decodes leniently, may say it does.
TEST_F (HandOver, ATextThatIsNotUtf8IsKeptMendedAndParsed)
{
    // current is set first, incoming holds raw bytes that are not valid UTF-8, and kept is what
    // the processor must store. In kept, the invalid byte is replaced by the UTF-8 replacement
    // character EF BF BD.
    struct Case { const char* what; const char* current; std::string incoming; std::string kept; };
    const Case cases[] = {
        { "a stray continuation byte, which the framework reads as the end", "x", "x\x80yz", "x\xef\xbf\xbdyz" },
        { "bytes that mend into the current text", "a\xef\xbf\xbd" "b", "a\x80" "b", "a\xef\xbf\xbd" "b" },
    };
    auto& p = processor();
    for (const auto& c : cases)
    {
        p.setText (utf8 (c.current), false);
        const int generation = p.scoreGeneration.load();

        // In the second case the mended text equals the current text byte for byte. It must still
        // count the generation up by one, because input that needed mending is never treated as
        // unchanged.
        p.setText (juce::String::fromUTF8 (c.incoming.data(), (int) c.incoming.size()), false);
        EXPECT_EQ (p.text.toStdString(), c.kept) << c.what;
        EXPECT_EQ (p.scoreGeneration.load(), generation + 1) << c.what;
    }
}

// A host automates `lang` with no window open, from its audio thread or from the message thread:
// the processor parses its text in the new language itself, on the message thread.
TEST_F (HandOver, AChangeOfTheTextLanguageIsParsedWithoutAWindow)
{
    auto& p = processor();
    p.setText ("the", false);
    ASSERT_FALSE (p.parsedEnglish);

    // The cases flip the language each time: to English from another thread, back to Swedish, then
    // to English again. Each one therefore needs exactly one reparse.
    struct Case { const char* from; bool english; bool onAnotherThread; };
    const Case cases[] = { { "host thread", true, true }, { "message thread", false, false }, { "message thread", true, false } };
    for (const auto& c : cases)
    {
        const int generation = p.scoreGeneration.load();
        const size_t snapshots = p.undoHistory.size();

        if (c.onAnotherThread)
        {
            // join only ensures that the parameter change has finished. The reparse waits for the
            // message loop, so parsedEnglish must still show the old language here.
            std::thread host ([this, &c] { setLanguage (c.english); });
            host.join();
            EXPECT_NE (p.parsedEnglish, c.english) << "nothing is parsed on the thread that changed `lang`";
        }
        else
        {
            setLanguage (c.english);
        }

        // Pumps the message queue until the deferred reparse has run. If it never does, the
        // assertion stops this case.
        ASSERT_TRUE (editortest::dispatchMessagesUntil ([&p, &c] { return p.parsedEnglish == c.english; })) << c.from;
        EXPECT_EQ (p.scoreGeneration.load(), generation + 1) << c.from;
        // A reparse triggered by `lang` is not the musician's edit, so it adds no undo snapshot.
        EXPECT_EQ (p.undoHistory.size(), snapshots) << c.from;
        EXPECT_EQ (p.text, "the");
        EXPECT_TRUE (sameScore (*p.parseScore, *parsed ("the", c.english))) << c.from;

        // parseScore is already up to date, but audioScore changes only when a block takes it.
        harness.runBlock (handOverBlock);
        EXPECT_TRUE (sameScore (*p.audioScore, *parsed ("the", c.english))) << c.from;
    }

    // Once parsed, the text stays as it is.
    const int generation = p.scoreGeneration.load();
    // The predicate never holds, so this pumps messages for the whole timeout given. Any repeated
    // reparse would show up as a changed generation.
    editortest::dispatchMessagesUntil ([] { return false; }, 150);
    EXPECT_EQ (p.scoreGeneration.load(), generation);
}

TEST_F (HandOver, ANewTextIsParsedAndTakenByTheNextBlock)
{
    auto& p = processor();
    const int generation = p.scoreGeneration.load();
    const size_t snapshots = p.undoHistory.size();

    // Called without undo. The hyphen splits the text into the two syllables checked below.
    p.setText (utf8 ("hej-då"), false);

    EXPECT_EQ (p.text, utf8 ("hej-då"));
    EXPECT_EQ (p.scoreGeneration.load(), generation + 1);
    EXPECT_EQ (p.undoHistory.size(), snapshots);
    EXPECT_EQ (p.syllableTexts, juce::StringArray ("HEJ", utf8 ("DÅ")));
    EXPECT_TRUE (p.scorePending.load());
    // audioScore still holds "ja" from the fixture's block.
    EXPECT_FALSE (sameScore (*p.audioScore, *p.parseScore)) << "nothing reaches the audio thread before its block";

    // Taking the pending Score happens inside processBlock, so it must allocate nothing.
    const auto check = harness.runBlock (handOverBlock);
    EXPECT_EQ (check.allocations, 0u);
    EXPECT_TRUE (sameScore (*p.audioScore, *parsed (utf8 ("hej-då"), false)));
    EXPECT_FALSE (p.scorePending.load());
}

TEST_F (HandOver, ANewTextWithUndoRecordsTheStateFromBeforeIt)
{
    auto& p = processor();
    const size_t snapshots = p.undoHistory.size();
    // pushUndo stores the state from before the change, so the snapshot must hold "ja", not
    // "tomat".
    p.setText ("tomat", true);
    ASSERT_EQ (p.undoHistory.size(), snapshots + 1);

    // Undo snapshots are in the same binary XML form that getStateInformation writes.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (p.undoHistory.back().getData(), (int) p.undoHistory.back().getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("text"), "ja");
}

TEST_F (HandOver, OnlyTheNewestOfTwoParsesIsPlayed)
{
    auto& p = processor();
    // Both parses finish before any block runs. The block takes only the latest, so the Score for
    // "a" is never played.
    p.setText ("a", false);
    p.setText ("tomat", false);

    harness.runBlock (handOverBlock);
    EXPECT_TRUE (sameScore (*p.audioScore, *parsed ("tomat", false)));
}

TEST_F (HandOver, RebuildHandsTheCurrentTextOverAgain)
{
    auto& p = processor();
    const int generation = p.scoreGeneration.load();
    // Reparses the text that is already current, which still counts as a new generation and a new
    // hand-over.
    p.rebuildScore();
    EXPECT_EQ (p.scoreGeneration.load(), generation + 1);
    EXPECT_TRUE (p.scorePending.load());
    harness.runBlock (handOverBlock);
    EXPECT_TRUE (sameScore (*p.audioScore, *parsed ("ja", false)));
}

TEST_F (HandOver, ABlockThatFindsTheLockHeldKeepsItsScoreUntilTheNextBlock)
{
    auto& p = processor();
    const auto before = parsed ("ja", false);
    p.setText ("tomat", false);

    // Storing 1 marks scoreLock as held. The audio thread tries the lock once and skips the copy
    // instead of waiting.
    p.scoreLock.store (1);   // as if the message thread were copying right now
    const auto blocked = harness.runBlock (handOverBlock);
    EXPECT_EQ (blocked.allocations, 0u);
    EXPECT_TRUE (sameScore (*p.audioScore, *before));
    EXPECT_TRUE (p.scorePending.load());
    // If the audio thread cleared the lock here, it would release a lock the message thread holds
    // while it copies.
    EXPECT_EQ (p.scoreLock.load(), 1) << "the audio thread never takes or frees a lock it did not get";

    p.scoreLock.store (0);
    const auto taken = harness.runBlock (handOverBlock);
    EXPECT_EQ (taken.allocations, 0u);
    EXPECT_TRUE (sameScore (*p.audioScore, *parsed ("tomat", false)));
    EXPECT_FALSE (p.scorePending.load());
    EXPECT_EQ (p.scoreLock.load(), 0);
}

TEST_F (HandOver, TheMessageThreadWaitsForTheAudioThreadsCopyAndThenCompletes)
{
    auto& p = processor();
    const int generation = p.scoreGeneration.load();

    // Here the held lock stands for the audio thread copying. setText runs on its own thread
    // because it waits for the lock to be released.
    p.scoreLock.store (1);   // as if the audio thread were copying right now
    std::thread messageThread ([&p] { p.setText ("tomat", false); });

    // setText has not got the lock after 20 ms, so the generation and scorePending must be
    // unchanged.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (p.scoreGeneration.load(), generation) << "no hand-over while the lock is held";
    EXPECT_FALSE (p.scorePending.load());

    // Releasing the lock lets the waiting setText finish. join then makes its results visible to
    // this thread.
    p.scoreLock.store (0);
    messageThread.join();

    EXPECT_EQ (p.scoreGeneration.load(), generation + 1);
    EXPECT_TRUE (p.scorePending.load());
    EXPECT_EQ (p.scoreLock.load(), 0);
    harness.runBlock (handOverBlock);
    EXPECT_TRUE (sameScore (*p.audioScore, *parsed ("tomat", false)));
}

// One thread types while another plays: every Score the audio thread plays must be one of the
// texts whole, never a mix of two, and taking it must not allocate.
TEST (HandOverStress, TheAudioThreadOnlyEverPlaysWholeScoresAndNeverAllocates)
{
    ProcessorHarness harness (48000.0, handOverBlock);
    auto& p = *harness.processor;
    harness.setParameter (ParamIndex::lang, 0.0f);

    // Texts whose Scores differ all through their syllables and events, so a torn copy shows.
    const juce::String texts[] = {
        repeated ("ja ", 180), repeated ("hopp ", 190), repeated ("tomat ", 100), "a b c", "",
        repeated ("hej? - ", 50), repeated ("*skjorta~ ", 80),
    };
    // Each reference Score is parsed by Swedish rules, matching `lang` = 0 above.
    constexpr int numTexts = (int) std::size (texts);
    std::vector<std::unique_ptr<Score>> expected;
    for (const auto& text : texts)
        expected.push_back (parsed (text, false));

    // The baseline puts texts[0] into audioScore, which is why lastMatch starts at 0.
    p.setText (texts[0], false);
    harness.runBlock (handOverBlock);
    const int generationBefore = p.scoreGeneration.load();

    // Typing stops after 400 texts or after one second, whichever comes first.
    constexpr int maxTexts = 400;                                    // texts the message thread sets at most
    constexpr auto timeLimit = std::chrono::milliseconds (1000);     // bounds the test under a sanitizer
    std::atomic<bool> typing { true };
    int textsSet = 0;

    std::thread messageThread ([&]
    {
        const auto deadline = std::chrono::steady_clock::now() + timeLimit;
        for (; textsSet < maxTexts && std::chrono::steady_clock::now() < deadline; ++textsSet)
        {
            // The index starts at 1 and moves by one each time, so each text differs from the one
            // before and always reparses. With textsSet = 400, the last text set is texts[400 % 7]
            // = texts[1].
            p.setText (texts[(textsSet + 1) % numTexts], false);
            std::this_thread::yield();
        }
        typing.store (false);
    });

    int blocks = 0, tornScores = 0, blocksThatAllocated = 0, changesSeen = 0;
    int lastMatch = 0;
    auto runAndCheck = [&]
    {
        const auto check = harness.runBlock (handOverBlock);
        ++blocks;
        blocksThatAllocated += check.allocations > 0 ? 1 : 0;

        // The texts differ throughout their syllables and events, so a Score copied while it was
        // being overwritten matches none of them and counts as torn.
        int match = -1;
        for (int t = 0; t < numTexts && match < 0; ++t)
            if (sameScore (*p.audioScore, *expected[(size_t) t]))
                match = t;
        if (match < 0)
            ++tornScores;
        else if (match != lastMatch)
        {
            ++changesSeen;
            lastMatch = match;
        }
    };

    while (typing.load())
        runAndCheck();
    messageThread.join();
    // Typing may end between two blocks, so one more block takes the last text if it is still
    // pending.
    runAndCheck();   // takes the last text if it is still waiting

    EXPECT_EQ (tornScores, 0) << "of " << blocks << " blocks";
    EXPECT_EQ (blocksThatAllocated, 0) << "of " << blocks << " blocks";
    EXPECT_GT (changesSeen, 0) << "the audio thread took no hand-over at all";
    // textsSet is read only after join, so the value the message thread wrote is visible here.
    EXPECT_EQ (p.scoreGeneration.load(), generationBefore + textsSet) << "every new text is parsed once";
    EXPECT_TRUE (sameScore (*p.audioScore, *expected[(size_t) (textsSet % numTexts)])) << "the last text set is the one played";
    EXPECT_FALSE (p.scorePending.load());
}
