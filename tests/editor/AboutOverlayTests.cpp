/*
 * Tests the about overlay in three ways: painting it over a plain background and sampling pixels
 * against palette colours, sending it a synthetic mouse-down, and reading the rich-text body from
 * makeAboutBody in each interface language. ScopedInterfaceLanguage sets the process-wide language
 * for one test and restores it afterwards, so the language checks don't leak into other tests.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/AboutOverlay.h"
#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"
#include "engine/params/ParamTable.h"

using namespace editortest;

namespace
{
    AboutOverlay makeOverlay()
    {
        // The subtitle is translated when the overlay is built, so it follows whichever interface
        // language is current at that moment.
        return AboutOverlay ("ROSTVERK", sprak::translate (utf8 ("Röstmaskin: text, vocoder, talkbox och autotune")) + utf8 (" · v0.2"));
    }
}

TEST (AboutOverlay, ACentredCardOverADarkenedPanel)
{
    auto overlay = makeOverlay();
    overlay.setSize (1200, 780);
    const auto base = juce::Colours::white;
    const auto image = paintOver (overlay, base);

    // The card is 680 x 540 at (260, 120).
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 400), over (base, palette::background.withAlpha ((juce::uint8) 230))));
    EXPECT_TRUE (colourNear (image.getPixelAt (260, 400), palette::accent));
    EXPECT_TRUE (colourNear (image.getPixelAt (939, 400), palette::accent));
    EXPECT_TRUE (colourNear (image.getPixelAt (600, 659), palette::accent));
    EXPECT_TRUE (colourNear (image.getPixelAt (280, 400), palette::box));
    // Two pixels left of the border is still the darkened panel, so the card does not grow past
    // 680 pixels.
    EXPECT_TRUE (colourNear (image.getPixelAt (258, 400), over (base, palette::background.withAlpha ((juce::uint8) 230))));

    // The hazard stripe: 10 pixels high along the top, green and dark by turns every 10 pixels.
    int green = 0, dark = 0;
    for (int x = 270; x < 930; ++x)
    {
        const auto pixel = image.getPixelAt (x, 125);
        green += colourNear (pixel, palette::accent) ? 1 : 0;
        dark += colourNear (pixel, palette::box) ? 1 : 0;
    }
    // Of the 660 columns sampled, each colour must cover over 250, so the stripe alternates rather
    // than being one solid run.
    EXPECT_GT (green, 250);
    EXPECT_GT (dark, 250);
    EXPECT_TRUE (colourNear (image.getPixelAt (600, 133), palette::box));
}

TEST (AboutOverlay, ASmallerOverlayCutsTheCard)
{
    auto overlay = makeOverlay();
    // The card stays centred: (600 − 680) / 2 = −40 and (400 − 540) / 2 = −70. It is clipped at
    // the overlay's edges, and its box colour still shows at both sides.
    overlay.setSize (600, 400);   // the card starts at (-40, -70)
    const auto image = paintOver (overlay, juce::Colours::white);
    EXPECT_TRUE (colourNear (image.getPixelAt (2, 200), palette::box));
    EXPECT_TRUE (colourNear (image.getPixelAt (598, 200), palette::box));
}

TEST (AboutOverlay, AnyClickHidesIt)
{
    auto overlay = makeOverlay();
    overlay.setSize (1200, 780);
    overlay.setVisible (true);
    const auto position = juce::Point<float> (600.0f, 400.0f);
    // The click lands in the middle of the card, so hiding is not limited to clicks outside it.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay, juce::Time::getCurrentTime(), position,
                                  juce::Time::getCurrentTime(), 1, false);
    overlay.mouseDown (click);
    EXPECT_FALSE (overlay.isVisible());
}

TEST (AboutOverlay, TheEnglishStoryHasNoSwedishLeft)
{
    ScopedInterfaceLanguage english (true);
    const auto body = makeAboutBody();
    ASSERT_EQ (body.getNumAttributes(), 9);
    EXPECT_TRUE (body.getText().startsWith ("In the 90s, Stockholm's phattest techno club was in a rattling boatyard. It was called Deravezur."));
    for (const char* letter : { "å", "ä", "ö" })
        EXPECT_FALSE (body.getText().contains (utf8 (letter))) << body.getText();

    // Names stay, in bold green.
    for (const int run : { 1, 3, 5, 7 })
    {
        EXPECT_TRUE (body.getAttribute (run).font.isBold()) << run;
        EXPECT_EQ (body.getAttribute (run).colour, palette::accent) << run;
    }
    // Built while English is active, so the subtitle comes out translated.
    EXPECT_EQ (makeOverlay().subtitle, utf8 ("Voice machine: text, vocoder, talkbox and autotune · v0.2"));
}

TEST (AboutOverlay, TheSwedishStoryReadsAsWritten)
{
    ScopedInterfaceLanguage swedish (false);
    const auto body = makeAboutBody();
    EXPECT_TRUE (body.getText().startsWith (utf8 ("På 90-talet låg Stockholms fetaste technoklubb")));
    EXPECT_TRUE (body.getText().contains ("Deravezur"));
    EXPECT_FALSE (body.getAttribute (0).font.isBold());
    EXPECT_EQ (body.getAttribute (0).colour, palette::text);
}
