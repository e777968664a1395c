/*
 * Resets the score to its default and empties the display texts when they are given.
 */
#include "TextParser.h"

void parseText (const juce::String&, bool, Score& score, juce::StringArray* displayTexts)
{
    score = Score();
    if (displayTexts != nullptr)
        displayTexts->clearQuick();
}
