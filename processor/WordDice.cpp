#include "processor/RostverkProcessor.h"

namespace
{
    // A word is picked by its index, so the order of every list is part of the phrases a seed gives.
    const char* const swedishSubjects[] = {
        "känn", "mer", "hela", "maskinen", "basen", "natten", "hallen", "kajen", "skiftet", "ljuset",
        "pulsen", "systemet", "stålet", "rytmen", "varvet", "signalen", "ånga", "betong", "syra", "eko"
    };

    const char* const swedishVerbs[] = {
        "lever", "brinner", "startar", "ropar", "svänger", "andas", "kallar", "faller", "stiger", "pumpar",
        "dansar", "vaknar"
    };

    const char* const swedishEndings[] = {
        "nu", "igen", "hela natten", "i hallen", "på kajen", "för evigt", "baklänges", "tillsammans",
        "i mörkret", "i takt"
    };

    const char* const englishSubjects[] = {
        "the machine", "the bass", "the night", "the signal", "the system", "the body", "the rhythm",
        "the steel", "the pulse", "the acid"
    };

    const char* const englishVerbs[] = {
        "is alive", "takes control", "is calling", "keeps moving", "never stops", "breaks down",
        "goes deeper", "comes back"
    };

    const char* const englishEndings[] = {
        "now", "again", "all night", "tonight", "forever", "in the dark", "on the floor", "together"
    };

    struct WordList
    {
        const char* const* words;
        int size;
    };

    template <size_t n>
    constexpr WordList listOf (const char* const (&words)[n]) noexcept
    {
        return { words, (int) n };
    }

    // How a phrase is delivered; the numbers are the draws of the style die.
    enum PhraseStyle : int
    {
        shouted = 0,     // written in capitals
        stuttered,       // the first word stutters
        stretched,       // the last syllable is stretched twice
        plain,
        numPhraseStyles
    };
}

juce::String RostverkProcessor::makeTechnoPhrase()
{
    const juce::ScopedLock lock (stateLock);
    const bool english = textIsEnglish();
    const WordList subjects = english ? listOf (englishSubjects) : listOf (swedishSubjects);
    const WordList verbs = english ? listOf (englishVerbs) : listOf (swedishVerbs);
    const WordList endings = english ? listOf (englishEndings) : listOf (swedishEndings);

    auto pickWord = [this] (const WordList& list)
    {
        return utf8 (list.words[random.nextInt (list.size)]);
    };

    // The draws come in this order: ending coin, ending, verb, subject, style.
    const bool withEnding = random.nextBool();
    const juce::String tail = withEnding ? " - " + pickWord (endings) : juce::String();
    const juce::String verb = pickWord (verbs);
    const juce::String subject = pickWord (subjects);
    juce::String phrase = subject + " " + verb + tail;

    switch (random.nextInt (numPhraseStyles))
    {
        case shouted:    phrase = phrase.toUpperCase(); break;
        case stuttered:  phrase = phrase.replaceFirstOccurrenceOf (" ", "* "); break;
        case stretched:  phrase += "~~"; break;
        default:         break;
    }
    return phrase;
}
