/*
 * renderEvents walks the events in order and reads each syllable's record for separators and
 * marks. sameScore compares every slot up to the fixed capacities, not only the used ones, so
 * stray data in unused slots makes two scores differ. keepsScoreInvariants checks in a set order,
 * because later loops index by values checked earlier: first the counts, then each syllable slot,
 * then each event slot. repeated builds long inputs from a UTF-8 piece.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/text/PhonemeTable.h"
#include "engine/text/Score.h"

#include <juce_core/juce_core.h>

#include <string>

// Reading a Score in tests: one line that shows its events with their syllables and flags, a
// field-by-field comparison (a Score's padding bytes carry no meaning), and the invariants that
// every parsed Score keeps.

/** The events in order: a rest is "-"; a syllable is its display text, syllables of one word are
    joined by "+", and words and rests are separated by spaces. Marks: "*" before a stuttered
    syllable, "!" after an accented one, "?" after a question end, "~n" for a stretch of n. */
inline std::string renderEvents (const Score& score, const juce::StringArray& displayTexts)
{
    std::string line;
    for (int e = 0; e < score.numEvents; ++e)
    {
        const StepEvent& event = score.events[e];
        if (event.syllable < 0)
        {
            // A leading rest gets no space, so a rest, the word "a" and a rest render as "- a -".
            line += line.empty() ? "-" : " -";
            continue;
        }
        const SyllableRecord& syllable = score.syllables[event.syllable];
        if (! line.empty())
            line += syllable.wordStart ? " " : "+";
        if (event.stutter)
            line += "*";
        // displayTexts is indexed by syllable number, so it must hold an entry for every syllable
        // an event names.
        line += displayTexts[event.syllable].toStdString();
        if (syllable.accent)
            line += "!";
        if (syllable.questionEnd)
            line += "?";
        if (event.stretch > 0)
            line += "~" + std::to_string (event.stretch);
    }
    return line;
}

inline bool sameSyllable (const SyllableRecord& a, const SyllableRecord& b)
{
    // All maxPhonemesPerSyllable slots are compared, not only the first numPhonemes.
    for (int q = 0; q < maxPhonemesPerSyllable; ++q)
        if (a.phonemes[q] != b.phonemes[q] || a.lengthMarks[q] != b.lengthMarks[q])
            return false;
    return a.numPhonemes == b.numPhonemes && a.wordIndex == b.wordIndex && a.accent == b.accent
        && a.wordStart == b.wordStart && a.questionEnd == b.questionEnd;
}

inline bool sameScore (const Score& a, const Score& b)
{
    if (a.numSyllables != b.numSyllables || a.numEvents != b.numEvents || a.numWords != b.numWords)
        return false;
    // The loops run to the capacities, so unused slots must match too; the invariant check below
    // requires them to be empty.
    for (int s = 0; s < maxSyllables; ++s)
        if (! sameSyllable (a.syllables[s], b.syllables[s]))
            return false;
    for (int e = 0; e < maxEvents; ++e)
        if (a.events[e].syllable != b.events[e].syllable || a.events[e].stretch != b.events[e].stretch
            || a.events[e].stutter != b.events[e].stutter)
            return false;
    return true;
}

/** What every Score written by the parser keeps, whatever the text. */
inline ::testing::AssertionResult keepsScoreInvariants (const Score& score, const juce::StringArray* displayTexts)
{
    auto fail = [] { return ::testing::AssertionFailure(); };

    // Counts are checked first because the loops below treat them as bounds.
    if (score.numSyllables < 0 || score.numSyllables > maxSyllables)
        return fail() << "syllable count " << score.numSyllables;
    if (score.numEvents < 0 || score.numEvents > maxEvents)
        return fail() << "event count " << score.numEvents;
    // displayTexts may be null, in which case only the Score itself is checked.
    if (displayTexts != nullptr && displayTexts->size() != score.numSyllables)
        return fail() << displayTexts->size() << " display texts for " << score.numSyllables << " syllables";

    // Value-initialised, so every field is zero; unused syllable slots must take this form.
    const SyllableRecord empty {};
    for (int s = 0; s < maxSyllables; ++s)
    {
        const SyllableRecord& r = score.syllables[s];
        if (s >= score.numSyllables)
        {
            if (! sameSyllable (r, empty))
                return fail() << "syllable " << s << " beyond the count is not empty";
            continue;
        }
        if (r.numPhonemes < 1 || r.numPhonemes > maxPhonemesPerSyllable)
            return fail() << "syllable " << s << " holds " << (int) r.numPhonemes << " phonemes";
        for (int q = 0; q < maxPhonemesPerSyllable; ++q)
        {
            const bool used = q < r.numPhonemes;
            // Each length mark must be 0, 1 or 2.
            if (used && (r.phonemes[q] > highestPhonemeCode || r.lengthMarks[q] > 2))
                return fail() << "syllable " << s << " phoneme " << q << " out of range";
            if (! used && (r.phonemes[q] != 0 || r.lengthMarks[q] != 0))
                return fail() << "syllable " << s << " has data beyond its phonemes";
        }
        if (r.accent > 1 || r.wordStart > 1 || r.questionEnd > 1)
            return fail() << "syllable " << s << " has a flag other than 0 or 1";
        if (r.wordIndex < 0 || r.wordIndex >= score.numWords)
            return fail() << "syllable " << s << " word " << r.wordIndex << " of " << score.numWords;
        // A syllable starts a new word at index 0 or when its word index differs from the previous
        // one. Word indices never fall, so the wordStart flags must mark exactly the points where
        // the index changes.
        const bool newWord = s == 0 || r.wordIndex != score.syllables[s - 1].wordIndex;
        if (s > 0 && r.wordIndex < score.syllables[s - 1].wordIndex)
            return fail() << "word index falls at syllable " << s;
        if ((r.wordStart == 1) != newWord)
            return fail() << "syllable " << s << " word start does not match its word index";
        // Only the first syllable of a word may carry the accent.
        if (r.accent && ! r.wordStart)
            return fail() << "syllable " << s << " is accented but does not start its word";
    }

    // Starts at -1 so the first event may name syllable 0.
    int lastSyllable = -1;
    for (int e = 0; e < maxEvents; ++e)
    {
        const StepEvent& event = score.events[e];
        if (e >= score.numEvents)
        {
            if (event.syllable != -1 || event.stretch != 0 || event.stutter != 0)
                return fail() << "event " << e << " beyond the count is not a rest";
            continue;
        }
        // stretch must lie in 0 to 7 and stutter in 0 to 1, whether or not the event is a rest.
        if (event.stretch > 7 || event.stutter > 1)
            return fail() << "event " << e << " stretch or stutter out of range";
        if (event.syllable == -1)
        {
            if (event.stretch != 0 || event.stutter != 0)
                return fail() << "rest " << e << " carries a stretch or stutter";
            continue;
        }
        if (event.syllable < 0 || event.syllable >= score.numSyllables)
            return fail() << "event " << e << " names syllable " << event.syllable;
        // Strictly rising: each syllable appears in at most one event, after every earlier
        // syllable, and rests in between do not reset this.
        if (event.syllable <= lastSyllable)
            return fail() << "event " << e << " does not rise in text order";
        lastSyllable = event.syllable;
    }
    return ::testing::AssertionSuccess();
}

/** A UTF-8 piece of text repeated, as one string. */
inline juce::String repeated (const char* piece, int times)
{
    std::string text;
    for (int n = 0; n < times; ++n)
        text += piece;
    // The bytes are collected in a std::string and decoded once, so multi-byte UTF-8 pieces stay
    // whole; a times of 0 or less gives an empty string.
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
