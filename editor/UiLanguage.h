#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The user-interface language: Swedish or English for the whole process, chosen by the first
    editor and remembered in a settings file shared by the maker's programs. Message thread only.
    The language in which the text is read is the parameter `lang`, which this does not touch. */
namespace sprak
{
    /** False until an editor has chosen a language; before that the interface counts as Swedish. */
    inline bool uiLanguageSet = false;

    /** The chosen language, English when true. Starts as the opposite of systemLanguageIsSwedish. */
    bool& uiLanguageIsEnglish();

    /** True exactly when a language has been chosen and it is English. */
    bool interfaceIsEnglish();

    /** Whether the user's locale asks for Swedish (see platform::userLocaleIsSwedish). */
    bool systemLanguageIsSwedish();

    /** The shared settings file: GJUTERIET.settings in the folder Zirkofon, XML. */
    juce::PropertiesFile::Options sharedSettingsOptions();

    /** The language an editor starts in: the stored "sprak" ("en" is English, any other stored
        value Swedish); when nothing is stored, English unless the system language is Swedish.
        Reads the file and writes nothing. */
    bool storedLanguageIsEnglish();

    /** Stores "en" or "sv" under "sprak" and saves at once. A file that exists but cannot be
        read is left as it is: it may hold other programs' settings. */
    void storeLanguage (bool english);

    /** The SV/EN toggle; the letters of the language in use are drawn in activeColour. */
    class Knapp : public juce::Button
    {
    public:
        Knapp();
        ~Knapp() override;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        juce::Colour activeColour { 0xffff8a1f };     // letters of the language in use; hover outline
        juce::Colour inactiveColour { 0xff8b8e91 };   // letters of the other language
        juce::Colour frameColour { 0xff34383b };      // outline when the mouse is elsewhere

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knapp)
    };
}
