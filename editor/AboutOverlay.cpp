/*
 * Paints a centred card over a darkened panel and hides the card on any click. The card holds a
 * striped top edge, four heading rows, a word-wrapped story and a footer row. The story is built
 * by `makeAboutBody` from bold and plain runs, each translated on its own, and then laid out to
 * the text width on every paint.
 */
#include "editor/AboutOverlay.h"

#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"
#include "engine/params/ParamTable.h"

namespace
{
    // Card size and row positions in pixels, measured from the card's top-left corner. The text
    // width is the card width less twice the inset: 680 − 2 × 44 = 592.
    constexpr int cardWidth = 680, cardHeight = 540;
    constexpr int textInset = 44, textWidth = 592;      // every text row of the card
    constexpr int stripeHeight = 10, stripePitch = 20;  // hazard stripe along the top edge
    constexpr int bodyTop = 178, bodyMaxHeight = 336;

    struct BodyRun
    {
        bool bold;
        const char* text;   // Swedish; each run is translated on its own
    };

    // The runs alternate plain and bold in reading order. Paragraph breaks sit inside the plain
    // runs as newline characters.
    const BodyRun bodyRuns[] = {
        { false, "På 90-talet låg Stockholms fetaste technoklubb i ett skramlande båtvarv. Den hette " },
        { true, "Deravezur" },
        { false, ".\n\nDär lärde jag mig hur techno ska kännas: basen som får plåten att skramla, golvet som svettas, "
                 "och rytmen som hänger efter, snubblar och ändå alltid landar på ettan.\n\nDärför heter familjen " },
        { true, "GJUTERIET" },
        { false, " och varje maskin i den gjuts av skrot, plåt och brus. Den här heter " },
        { true, "ROSTVERK" },
        { false, " efter rosten som äter sig in i plåten och järngallret som bär upp ett helt hus.\n\n" },
        { true, "Zirkofon AUDIO" },
        { false, " är en liten verkstad där varje maskin byggs för hand, för dig som vill att natten ska låta som ett båtvarv." },
    };

    // Every row uses the same inset and width, so justification only places the text within that
    // band. The final argument lets text too long for the row be shortened rather than spill out.
    void drawRow (juce::Graphics& g, const juce::String& text, int x0, int y, int height, juce::Justification justification)
    {
        g.drawText (text, juce::Rectangle<int> (x0 + textInset, y, textWidth, height), justification, true);
    }
}

// Built again on every paint, so a change of interface language shows up the next time the card is
// drawn.
juce::AttributedString makeAboutBody()
{
    juce::AttributedString body;
    body.setLineSpacing (5.0f);
    body.setJustification (juce::Justification::left);
    body.setWordWrap (juce::AttributedString::byWord);
    for (const auto& run : bodyRuns)
        body.append (sprak::translate (utf8 (run.text)),
                     juce::Font (14.5f, run.bold ? juce::Font::bold : juce::Font::plain),
                     run.bold ? palette::accent : palette::text);
    return body;
}

AboutOverlay::AboutOverlay (const juce::String& productName, const juce::String& description)
    : title (productName),
      subtitle (description)
{
}

AboutOverlay::~AboutOverlay() = default;

// Only hides the card; showing it again and bringing it to the front is left to the owner.
void AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // Alpha 230 of 255 dims the panel underneath without hiding it completely.
    g.fillAll (palette::background.withAlpha ((juce::uint8) 230));

    // Centres the card; if the component is smaller than 680 × 540, the offsets go negative and
    // the card is clipped.
    const int x0 = (getWidth() - cardWidth) / 2;
    const int y0 = (getHeight() - cardHeight) / 2;
    g.setColour (palette::box);
    g.fillRoundedRectangle ((float) x0, (float) y0, (float) cardWidth, (float) cardHeight, 8.0f);
    g.setColour (palette::accent);
    g.drawRoundedRectangle ((float) x0 + 0.5f, (float) y0 + 0.5f, (float) cardWidth - 1.0f, (float) cardHeight - 1.0f, 8.0f, 1.2f);

    {
        // The clip is limited to the stripe band just inside the border; the saved state restores
        // the full clip once the block ends.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (x0 + 1, y0, cardWidth - 2, stripeHeight);
        juce::Path stripes;
        // Each parallelogram is 10 pixels wide with a 10-pixel slant and repeats every 20 pixels.
        // Starting at x0 − 19 puts part of the first stripe over the left edge, and the clip trims
        // whatever lies outside the band. The fill uses the accent colour still set from the
        // border.
        for (int c = x0 - 19; c < x0 + cardWidth - 1; c += stripePitch)
        {
            const auto left = (float) c, top = (float) y0, bottom = (float) (y0 + stripeHeight);
            stripes.startNewSubPath (left, bottom);
            stripes.lineTo (left + 10.0f, top);
            stripes.lineTo (left + 20.0f, top);
            stripes.lineTo (left + 10.0f, bottom);
            stripes.closeSubPath();
        }
        g.fillPath (stripes);
    }

    g.setColour (palette::amber);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    drawRow (g, sprak::translate ("ZIRKOFON AUDIO PRESENTS"), x0, y0 + 36, 16, juce::Justification::centredLeft);

    g.setColour (palette::accent);
    g.setFont (juce::Font (46.0f, juce::Font::bold).withHorizontalScale (0.8f));
    drawRow (g, sprak::translate ("GJUTERIET"), x0, y0 + 52, 48, juce::Justification::centredLeft);

    g.setColour (palette::muted);
    g.setFont (juce::Font (10.5f));
    drawRow (g, sprak::translate ("ZIRKOFON AUDIO"), x0, y0 + 100, 16, juce::Justification::centredLeft);

    g.setColour (palette::text);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    drawRow (g, sprak::translate (utf8 ("Byggt i ett båtvarv.")), x0, y0 + 138, 30, juce::Justification::centredLeft);

    juce::TextLayout layout;
    layout.createLayout (makeAboutBody(), (float) textWidth);
    // The laid-out height plus 4 pixels, capped at 336. For example, a 300-pixel layout gets a
    // 304-pixel box.
    const int bodyHeight = juce::jmin ((int) layout.getHeight() + 4, bodyMaxHeight);
    layout.draw (g, juce::Rectangle<int> (x0 + textInset, y0 + bodyTop, textWidth, bodyHeight).toFloat());

    g.setColour (palette::muted);
    g.setFont (juce::Font (10.5f));
    // Both footer strings share one rectangle: the name and description are left-justified and the
    // close hint right-justified on the same line.
    drawRow (g, title + sprak::translate (utf8 ("  ·  ")) + subtitle, x0, y0 + 502, 18, juce::Justification::centredLeft);
    drawRow (g, sprak::translate (utf8 ("Klicka för att stänga")), x0, y0 + 502, 18, juce::Justification::centredRight);
}
