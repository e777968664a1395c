#include "processor/RostverkProcessor.h"

#include "engine/text/TextParser.h"
#include "platform/Platform.h"
#include "processor/StateBlock.h"

#include <cstring>

namespace
{
    /** Byte for byte. The framework's comparison (and its byte count) decodes leniently: a text
        that is not UTF-8 could pass for the current one (a stray continuation byte reads as its end). */
    bool sameBytes (const juce::String& a, const juce::String& b) noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
    }
}

bool RostverkProcessor::textIsEnglish() const noexcept
{
    return rawParams[ParamIndex::lang]->load() > 0.5f;
}

void RostverkProcessor::setText (const juce::String& newText, bool pushUndo)
{
    const juce::ScopedLock lock (stateLock);
    const bool english = textIsEnglish();

    // The text is always valid UTF-8, so one that needs mending is never the same: it is parsed
    // even when it mends into the current text, and the editor, which follows scoreGeneration,
    // then shows what is kept instead of what was pasted.
    if (sameBytes (newText, text) && english == parsedEnglish && scoreGeneration.load() > 0)
        return;

    if (pushUndo)
        pushUndoSnapshot();

    const juce::String previous = text;
    text = validText (newText).substring (0, maxTextLength);   // what a state stores and loads back
    rebuildScore();
    if (! sameBytes (text, previous))
        noticeSessionChange();
}

void RostverkProcessor::followTextLanguage()
{
    const juce::ScopedLock lock (stateLock);
    if (textIsEnglish() == parsedEnglish)
        return;
    const juce::String current = text;
    setText (current, false);
}

void RostverkProcessor::rebuildScore()
{
    const juce::ScopedLock lock (stateLock);
    parsedEnglish = textIsEnglish();
    parseText (text, parsedEnglish, *parseScore, &syllableTexts);

    // Spin briefly, then yield between tries: the audio thread holds the lock only for one copy.
    constexpr int triesBeforeYielding = 21;
    for (int attempt = 0;; ++attempt)
    {
        int expected = 0;
        if (scoreLock.compare_exchange_strong (expected, 1))
            break;
        if (attempt + 1 >= triesBeforeYielding)
            platform::yieldThread();
    }

    *pendingScore = *parseScore;
    scorePending.exchange (true);
    scoreLock.exchange (0);
    ++scoreGeneration;
}

void RostverkProcessor::takePendingScore() noexcept
{
    if (! scorePending.load())
        return;

    int expected = 0;
    if (! scoreLock.compare_exchange_strong (expected, 1))
        return;

    *audioScore = *pendingScore;
    scorePending.store (false);
    scoreLock.store (0);
}
