#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_map>

namespace sprak
{
    /** Swedish text (UTF-8 bytes, compared exactly) to its English text. */
    using TranslationTable = std::unordered_map<std::string, const char*>;

    /** Every Swedish-to-English pair of the interface. */
    TranslationTable buildTranslationTable();

    /** The English text of a fixed Swedish text while the interface is English, else the text
        unchanged. Only whole texts are translated; white space around a known text is kept.
        Call it qualified (sprak::translate): juce::translate is found too for a juce::String. */
    juce::String translate (const juce::String& text);

    /** Marks a component whose texts must stay as they are, with everything inside it:
        translateComponentTree passes it by. Whatever shows sound names (the sound menu, a label
        with the current sound's name) carries this mark, since a sound may share its name with a
        translated text (the sound "Plåtrör" and the horn choice "Plåtrör"). */
    void keepUntranslated (juce::Component&);

    /** Translates, in place and while the interface is English, the button texts, label texts,
        combo-box items and shown texts (without notifying anyone) and tooltips of a component and
        of all its descendants, except those marked with keepUntranslated. */
    void translateComponentTree (juce::Component&);
}
