#pragma once

#include <juce_core/juce_core.h>

/** The twelve voice groups in bank order, as the panel shows them. */
const juce::StringArray& groupNames();

/** The one-line Swedish description of a voice group (exact name); empty for any other text.
    Descriptions have no English text: they read in Swedish in both interface languages. */
juce::String groupDescription (const juce::String& groupName);
