#pragma once

#include <juce_core/juce_core.h>

#include "Score.h"

/** Parses a text into a Score and, when given, the display text of each syllable. */
void parseText (const juce::String& text, bool english, Score& score, juce::StringArray* displayTexts);
