/*
 * Checks how the editor picks the interface language and stores it. platform::localeIsSwedish
 * reads locale variables through a lookup function. The global sprak::uiLanguageSet must be true
 * before sprak::interfaceIsEnglish can report English. Constructing RostverkEditor decides the
 * language from the shared settings file's "sprak" key, or else from the locale. toggleLanguage
 * flips the language, writes the key back without disturbing other keys, and posts a panel rebuild
 * to the message loop. The EditorLanguage fixture gives each test its own home folder, saved
 * language and processor.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/RostverkEditor.h"
#include "editor/RostverkLookAndFeel.h"
#include "platform/Platform.h"
#include "processor/RostverkProcessor.h"

using namespace editortest;

TEST (UiLanguage, LocaleDecidesAsLinuxProgramsDo)
{
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        bool swedish;
        const char* why;
    };
    // The rows show that the first non-empty value of LC_ALL, LC_MESSAGES and LANG wins, and that
    // an empty string falls through as if unset. An English LANG with LANGUAGE "sv_SE:en" counts
    // as Swedish while "en:sv" does not.
    const Case cases[] = {
        { nullptr, nullptr, "sv_SE.UTF-8", nullptr, true, "Swedish locale" },
        { nullptr, nullptr, "en_US.UTF-8", "en_US:en", false, "English locale and preferences" },
        { nullptr, nullptr, "en_GB.UTF-8", "sv_SE:en", true, "English locale, Swedish preferred first" },
        { nullptr, nullptr, "en_GB.UTF-8", "en:sv", false, "Swedish preferred only second" },
        { nullptr, nullptr, nullptr, nullptr, false, "nothing set" },
        { nullptr, nullptr, "C", nullptr, false, "the C locale" },
        { "en_US.UTF-8", nullptr, "sv_SE.UTF-8", nullptr, false, "LC_ALL before LANG" },
        { nullptr, "sv_FI.UTF-8", "en_US.UTF-8", nullptr, true, "LC_MESSAGES before LANG" },
        { "", nullptr, "sv_SE.UTF-8", nullptr, true, "an empty LC_ALL counts as unset" },
        { nullptr, nullptr, "SV_se", nullptr, true, "case is ignored" },
        { nullptr, nullptr, nullptr, "sv", true, "preferences alone" },
        { nullptr, nullptr, "s", nullptr, false, "too short" },
    };

    for (const auto& c : cases)
    {
        // Stands in for an environment lookup: each of the four variable names returns this case's
        // value, and any other name returns nullptr.
        const auto lookup = [&c] (const char* name) -> const char*
        {
            const std::string n (name);
            return n == "LC_ALL" ? c.lcAll : n == "LC_MESSAGES" ? c.lcMessages : n == "LANG" ? c.lang : n == "LANGUAGE" ? c.language : nullptr;
        };
        EXPECT_EQ (platform::localeIsSwedish (lookup), c.swedish) << c.why;
    }
}

TEST (UiLanguage, BeforeAnyEditorTheInterfaceIsSwedish)
{
    ScopedInterfaceLanguage saved;
    // With uiLanguageSet false the English flag is ignored, so anything shown before an editor
    // exists is Swedish.
    sprak::uiLanguageSet = false;
    // uiLanguageIsEnglish returns a reference, so this assignment sets the stored flag itself.
    sprak::uiLanguageIsEnglish() = true;
    EXPECT_FALSE (sprak::interfaceIsEnglish());
    sprak::uiLanguageSet = true;
    EXPECT_TRUE (sprak::interfaceIsEnglish());
}

TEST (UiLanguage, SharedSettingsFileLiesInTheHomeFolder)
{
    ScopedHome home;
    const auto options = sprak::sharedSettingsOptions();
    // The file sits in a fixed subfolder of the home folder that ScopedHome supplies, so separate
    // editors read and write the same language choice.
    EXPECT_EQ (options.getDefaultFile(), home.folder.getChildFile ("Zirkofon").getChildFile ("GJUTERIET.settings"));
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    // Key names are case-sensitive, so only the exact key "sprak" holds the choice.
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    // Even with a save delay, the toggle test below reads the file back right after each toggle,
    // so the toggle itself must get the value onto disk.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
}

namespace
{
    juce::File settingsFile() { return sprak::sharedSettingsOptions().getDefaultFile(); }

    juce::String settingsFileWith (const juce::String& values)
    {
        // Wraps values in the XML layout of a PropertiesFile stored as XML, so tests can write the
        // file by hand.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
    }

    juce::String sprakValue (const char* value)
    {
        return settingsFileWith (juce::String ("  <VALUE name=\"sprak\" val=\"") + value + "\"/>\n");
    }

    const juce::String otherProgramsKey = "  <VALUE name=\"theme\" val=\"dark\"/>\n";
    // The element and root are never closed, so the file cannot be parsed as XML.
    const juce::String unparseable = "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"";

    // One processor for the editors of a test; each test has its own home folder and locale.
    class EditorLanguage : public ::testing::Test
    {
    protected:
        // Members are destroyed in reverse order: the processor first, then the home folder scope,
        // then the language scope.
        ScopedInterfaceLanguage savedLanguage;
        ScopedHome home;
        RostverkProcessor processor;
    };
}

TEST_F (EditorLanguage, TheStoredChoiceWinsElseTheLocaleDecides)
{
    struct Case
    {
        std::optional<juce::String> file;   // contents of the shared settings file, none when absent
        const char* lang;
        const char* language;
        bool english;
        const char* why;
    };
    // When a "sprak" key is present it decides alone, and only the exact value "en" gives English,
    // so "EN" and "de" count as Swedish under an English locale. A file without the key, an
    // unparseable file or an empty file falls back to the locale. With no locale set at all, the
    // interface is English.
    const Case cases[] = {
        { std::nullopt, "sv_SE.UTF-8", nullptr, false, "no file, Swedish locale" },
        { std::nullopt, "en_US.UTF-8", "en_US:en", true, "no file, English locale and preferences" },
        { std::nullopt, "en_US.UTF-8", "sv_SE:en", false, "no file, English locale, Swedish preferred" },
        { std::nullopt, nullptr, nullptr, true, "no file, C locale" },
        { sprakValue ("en"), "sv_SE.UTF-8", nullptr, true, "stored English" },
        { sprakValue ("sv"), "en_US.UTF-8", nullptr, false, "stored Swedish" },
        { sprakValue ("EN"), "en_US.UTF-8", nullptr, false, "stored EN in capitals" },
        { sprakValue ("de"), "en_US.UTF-8", nullptr, false, "another stored value" },
        { settingsFileWith (otherProgramsKey), "sv_SE.UTF-8", nullptr, false, "no key, Swedish locale" },
        { settingsFileWith (otherProgramsKey), "en_US.UTF-8", nullptr, true, "no key, English locale" },
        { unparseable, "sv_SE.UTF-8", nullptr, false, "unparseable file, Swedish locale" },
        { unparseable, "en_US.UTF-8", nullptr, true, "unparseable file, English locale" },
        { juce::String(), "en_US.UTF-8", nullptr, true, "empty file" },
    };

    for (const auto& c : cases)
    {
        // Deleting the folder first keeps each case independent of the file left by the one
        // before.
        settingsFile().getParentDirectory().deleteRecursively();
        if (c.file.has_value())
        {
            ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (settingsFile().replaceWithText (*c.file, false, false, "\n"));
        }

        const ScopedEnvironment environment (locale (c.lang ? std::optional<std::string> (c.lang) : std::nullopt,
                                                     c.language ? std::optional<std::string> (c.language) : std::nullopt));
        // Cleared so that the editor's constructor must decide again; the check below proves the
        // constructor sets it.
        sprak::uiLanguageSet = false;
        {
            // The editor lives only in this block, so anything it writes on destruction is on disk
            // before the file is compared. A missing file must not even gain its folder.
            RostverkEditor editor (processor);
            EXPECT_EQ (sprak::interfaceIsEnglish(), c.english) << c.why;
            EXPECT_TRUE (sprak::uiLanguageSet) << c.why;
        }

        // Reading never writes.
        if (c.file.has_value())
            EXPECT_EQ (settingsFile().loadFileAsString(), *c.file) << c.why;
        else
            EXPECT_FALSE (settingsFile().getParentDirectory().exists()) << c.why;
    }
}

TEST_F (EditorLanguage, TheToggleFlipsStoresAndKeepsOtherProgramsKeys)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (settingsFileWith (otherProgramsKey), false, false, "\n"));
    const ScopedEnvironment environment (locale ("en_US.UTF-8"));

    RostverkEditor editor (processor);
    ASSERT_TRUE (sprak::interfaceIsEnglish());

    // The locale starts the editor in English, so the three toggles give Swedish, English,
    // Swedish.
    for (const bool english : { false, true, false })
    {
        editor.toggleLanguage();
        EXPECT_EQ (sprak::interfaceIsEnglish(), english);
        // A fresh PropertiesFile reads from disk, so each value must already be written when
        // toggleLanguage returns.
        juce::PropertiesFile stored (sprak::sharedSettingsOptions());
        EXPECT_EQ (stored.getValue ("sprak"), english ? "en" : "sv");
        EXPECT_EQ (stored.getValue ("theme"), "dark");
    }
    // Runs the rebuilds posted by each toggle while the editor still exists.
    dispatchPendingMessages();
}

TEST_F (EditorLanguage, AnUnparseableSettingsFileIsNeverOverwritten)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (unparseable, false, false, "\n"));
    const ScopedEnvironment environment (locale ("en_US.UTF-8"));

    RostverkEditor editor (processor);
    ASSERT_TRUE (sprak::interfaceIsEnglish());
    editor.toggleLanguage();
    // The language changes in memory even though the file cannot be updated.
    EXPECT_FALSE (sprak::interfaceIsEnglish());   // the running process still changes language
    dispatchPendingMessages();
    // After the posted work has run, the unparseable text is still exactly the same.
    EXPECT_EQ (settingsFile().loadFileAsString(), unparseable);
}

TEST_F (EditorLanguage, TheToggleRebuildsThePanelAfterTheClick)
{
    const ScopedEnvironment environment (locale ("sv_SE.UTF-8"));
    RostverkEditor editor (processor);
    const auto* first = editor.panel.get();

    editor.toggleLanguage();
    // The rebuild is posted rather than run inside the click, so the old panel survives until
    // messages are dispatched.
    EXPECT_EQ (editor.panel.get(), first);   // never inside the click
    dispatchPendingMessages();
    ASSERT_NE (editor.panel, nullptr);
    EXPECT_EQ (editor.panel->getBounds(), editor.getLocalBounds());
    // The language button is raised above the new panel, so it stays the topmost child and
    // clickable.
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.languageButton), editor.getNumChildComponents() - 1);

    // Closing the window between the click and the posted rebuild: nothing happens.
    auto closing = std::make_unique<RostverkEditor> (processor);
    // The posted rebuild must find this editor gone; the dispatch below must not touch the
    // destroyed editor.
    closing->toggleLanguage();
    closing.reset();
    dispatchPendingMessages();
}

TEST_F (EditorLanguage, TheWindowIsFixedWithTheToggleAboveThePanel)
{
    const ScopedEnvironment environment (locale ("sv_SE.UTF-8"));
    RostverkEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 780);
    EXPECT_FALSE (editor.isResizable());
    ASSERT_NE (editor.panel, nullptr);
    EXPECT_EQ (editor.panel->getBounds(), juce::Rectangle<int> (0, 0, 1200, 780));
    // The toggle sits at a fixed spot over the panel and is the last, topmost child.
    EXPECT_EQ (editor.languageButton.getBounds(), juce::Rectangle<int> (240, 50, 38, 14));
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.languageButton), editor.getNumChildComponents() - 1);
    EXPECT_EQ (editor.languageButton.activeColour, palette::accent);
    EXPECT_EQ (editor.languageButton.getTooltip(), "Svenska / English");
    EXPECT_EQ (editor.languageButton.getName(), "SV | EN");
}

namespace
{
    /** Whether the strongest pixel of an area has the hue of a colour painted over black. */
    ::testing::AssertionResult strongestPixelIs (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        // A default Colour has zero brightness, so the first lit pixel replaces it. An all-black
        // area leaves it at zero and fails the coverage check.
        juce::Colour strongest;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > strongest.getPerceivedBrightness())
                    strongest = image.getPixelAt (x, y);

        // Antialiased letters over black: every channel scaled by the same coverage.
        const float coverage = (float) strongest.getGreen() / (float) colour.getGreen();
        // Below 60 percent coverage the colour is too diluted to judge its hue.
        if (coverage < 0.6f)
            return ::testing::AssertionFailure() << "faint letters: " << strongest.toDisplayString (true);
        const auto scaled = [coverage] (juce::uint8 c) { return juce::roundToInt (coverage * (float) c); };
        if (std::abs (strongest.getRed() - scaled (colour.getRed())) > 8 || std::abs (strongest.getBlue() - scaled (colour.getBlue())) > 8)
            return ::testing::AssertionFailure() << "letters " << strongest.toDisplayString (true) << ", expected the hue of "
                                                 << colour.toDisplayString (true);
        return ::testing::AssertionSuccess();
    }
}

TEST (LanguageToggle, LettersShowTheLanguageInUseAndTheOutlineTheMouse)
{
    sprak::Knapp toggle;
    toggle.activeColour = palette::accent;
    toggle.setSize (38, 14);
    const auto inactive = juce::Colour (0xff8b8e91);
    // The left area holds the Swedish half of the toggle and the right area the English half;
    // column 19 and the edges lie on the outline.
    const auto left = juce::Rectangle<int> (2, 2, 15, 10), right = juce::Rectangle<int> (21, 2, 15, 10);

    const auto paint = [&toggle] (bool hovering)
    {
        auto image = imageFilledWith (38, 14, juce::Colours::black);
        juce::Graphics g (image);
        toggle.paintButton (g, hovering, false);
        return image;
    };

    {
        ScopedInterfaceLanguage swedish (false);
        const auto image = paint (false);
        EXPECT_TRUE (strongestPixelIs (image, left, palette::accent));
        EXPECT_TRUE (strongestPixelIs (image, right, inactive));
        // Without the mouse, the outline pixels keep a dark grey.
        EXPECT_TRUE (colourNear (image.getPixelAt (19, 0), juce::Colour (0xff34383b)));
        EXPECT_TRUE (colourNear (image.getPixelAt (0, 7), juce::Colour (0xff34383b)));
    }
    {
        ScopedInterfaceLanguage english (true);
        const auto image = paint (true);
        EXPECT_TRUE (strongestPixelIs (image, left, inactive));
        EXPECT_TRUE (strongestPixelIs (image, right, palette::accent));
        // Under the mouse, the outline becomes the accent colour at partial alpha.
        EXPECT_TRUE (colourNear (image.getPixelAt (19, 13), over (juce::Colours::black, palette::accent.withAlpha ((juce::uint8) 178))));
    }
    {
        // Before any editor has chosen, the interface counts as Swedish.
        ScopedInterfaceLanguage saved;
        sprak::uiLanguageSet = false;
        sprak::uiLanguageIsEnglish() = true;
        // The flag says English, but uiLanguageSet is false, so the Swedish half must light up.
        EXPECT_TRUE (strongestPixelIs (paint (false), left, palette::accent));
    }
}
