/*
 * Keeps the process-wide interface language, reads and writes it in the shared settings file, and
 * draws the SV/EN toggle. The chosen language lives in a function-local static that starts from
 * the user's locale. interfaceIsEnglish also requires uiLanguageSet, so until an editor chooses,
 * the interface counts as Swedish. storedLanguageIsEnglish and storeLanguage each open a fresh
 * PropertiesFile from sharedSettingsOptions, and Knapp asks interfaceIsEnglish on each paint.
 */
#include "editor/UiLanguage.h"

#include "platform/Platform.h"

namespace
{
    const char* const languageKey = "sprak";
}

namespace sprak
{
    bool& uiLanguageIsEnglish()
    {
        // Initialised once, on the first call; values written later through the returned reference
        // last for the rest of the process.
        static bool english = ! systemLanguageIsSwedish();
        return english;
    }

    bool interfaceIsEnglish()
    {
        return uiLanguageSet && uiLanguageIsEnglish();
    }

    bool systemLanguageIsSwedish()
    {
        return platform::userLocaleIsSwedish();
    }

    juce::PropertiesFile::Options sharedSettingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "GJUTERIET";
        options.filenameSuffix = ".settings";
        options.folderName = "Zirkofon";
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        return options;
    }

    bool storedLanguageIsEnglish()
    {
        // A file that cannot be parsed reads as empty.
        const auto stored = juce::PropertiesFile (sharedSettingsOptions()).getValue (languageKey);
        if (stored.isNotEmpty())
            return stored == "en";
        return ! systemLanguageIsSwedish();
    }

    void storeLanguage (bool english)
    {
        juce::PropertiesFile settings (sharedSettingsOptions());
        if (! settings.isValidFile())
            return;
        settings.setValue (languageKey, english ? "en" : "sv");
        // Writes now rather than waiting out the 3000 ms delay set in the options.
        settings.saveIfNeeded();
    }

    //==============================================================================
    Knapp::Knapp()
        : juce::Button ("SV | EN")
    {
        setTooltip ("Svenska / English");
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    Knapp::~Knapp() = default;

    void Knapp::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
    {
        // Inset by half a pixel so the 1-pixel stroke, which is centred on the rectangle's edge,
        // stays inside the bounds.
        const auto frame = getLocalBounds().toFloat().reduced (0.5f);
        // An alpha of 178 out of 255 is about 70 percent.
        g.setColour (shouldDrawButtonAsHighlighted ? activeColour.withAlpha ((juce::uint8) 178) : frameColour);
        g.drawRoundedRectangle (frame, 3.0f, 1.0f);

        // The font is 72 percent of the frame height, capped at 11: a 14 px button has a 13 px
        // frame and gets 9.36, while a 20 px button (frame 19, 13.68) is capped at 11.
        g.setFont (juce::Font (juce::jmin (0.72f * frame.getHeight(), 11.0f), juce::Font::bold));
        const bool english = interfaceIsEnglish();
        const auto half = frame.getWidth() / 2.0f;

        g.setColour (english ? inactiveColour : activeColour);
        g.drawText ("SV", frame.withWidth (half), juce::Justification::centred, false);
        g.setColour (english ? activeColour : inactiveColour);
        g.drawText ("EN", frame.withLeft (frame.getX() + half), juce::Justification::centred, false);
    }
}
