#pragma once

#include <juce_core/juce_core.h>

#include "engine/text/Score.h"

/** Parses a text into a Score and, when given, the display text of each syllable.
    Any text is accepted; what does not fit the Score's capacities is cut silently. */
void parseText (const juce::String& text, bool english, Score& score, juce::StringArray* displayTexts);

/** The word with every ASCII digit replaced by a space, the digit's number word in the text
    language and another space. */
juce::String spellDigits (const juce::String& word, bool english);

/** A syllable's text as the rhythm row shows it: in capitals, å, ä, ö, é and ü included. */
juce::String toDisplayUpper (const juce::String& text);
