/*
 * Draws the working Score as a row of boxes, one per step event, inside a rounded frame. refresh
 * compares the engine's current syllable and the processor's score generation with the values it
 * saw last, and repaints only when one of them differs. paint then reads the Score and the
 * syllable texts under the processor's state lock. Each box's width comes from its label's
 * measured width and the event's stretch, and the whole row is scaled down together when it would
 * overflow the component.
 */
#include "editor/RhythmRow.h"

#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"
#include "processor/RostverkProcessor.h"

#include <vector>

namespace
{
    constexpr float rowTop = 5.0f;               // boxes run from here to 5 pixels above the bottom
    constexpr float rowLeft = 4.0f;
    constexpr float gap = 3.0f;                  // between two boxes, before scaling
    constexpr float labelPadding = 12.0f;
    constexpr float minimumBoxWidth = 18.0f;
    constexpr float widthPerStretch = 0.5f;      // each "~" adds half a box
    constexpr float labelHeight = 12.0f;
    constexpr float smallestFontScale = 0.7f;    // labels shrink with the boxes, to 8.4 pixels at least
    constexpr float boxCorner = 3.0f, restCorner = 1.5f, restThickness = 3.0f;
    const juce::Colour wordStartOutline { 0xff3fbf66 };
}

RhythmRow::RhythmRow (RostverkProcessor& p)
    : processor (p)
{
}

RhythmRow::~RhythmRow() = default;

void RhythmRow::refresh()
{
    const int32_t syllable = processor.engine.currentSyllable.load();
    const int32_t generation = processor.scoreGeneration.load();
    // Either change causes a repaint: a new text bumps the generation even when the lit syllable
    // number stays the same.
    if (syllable == lastSyllable && generation == lastGeneration)
        return;

    lastSyllable = syllable;
    lastGeneration = generation;
    repaint();
}

void RhythmRow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (palette::background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (palette::border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);

    // Read before the lock is taken; a box is lit when its syllable index equals this value.
    const int32_t current = processor.engine.currentSyllable.load();

    // The working Score and the syllable texts change when the processor parses a text, which a
    // host may make it do from another thread: read them under the processor's state lock.
    const auto read = processor.readState();
    const Score& score = *processor.parseScore;
    const juce::StringArray& texts = processor.syllableTexts;

    // Clamped so that indexing score.events never goes past maxEvents, whatever numEvents holds.
    const int n = juce::jmin ((int) score.numEvents, maxEvents);
    if (n <= 0)
    {
        g.setColour (palette::muted);
        g.setFont (juce::Font (12.0f));
        g.drawText (sprak::translate (utf8 ("Skriv något i rutan ovan")), getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const juce::Font measuringFont (labelHeight, juce::Font::bold);
    std::vector<float> natural ((size_t) n);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const auto& event = score.events[i];
        // A rest (negative syllable) or an index past the end of the texts is measured as a dash.
        const bool hasText = event.syllable >= 0 && event.syllable < texts.size();
        const juce::String label = hasText ? texts[event.syllable] : juce::String ("-");
        const float labelWidth = measuringFont.getStringWidthFloat (label);
        // Example: a 20-pixel label with stretch 2 gives max(20 + 12, 18) * (1 + 0.5 * 2) = 64
        // pixels.
        natural[(size_t) i] = juce::jmax (labelWidth + labelPadding, minimumBoxWidth) * (1.0f + widthPerStretch * (float) event.stretch);
        sum += natural[(size_t) i] + gap;
    }

    // The boxes shrink to fit, never grow.
    const float scale = juce::jmin ((w - 2.0f * rowLeft) / juce::jmax (sum, 1.0f), 1.0f);
    // Box height: a 36-pixel row gives 26-pixel boxes.
    const float r = h - 2.0f * rowTop;
    // Example: a row 882 pixels wide with a natural sum of 1100 gives a scale of 874 / 1100 ≈ 0.79
    // and labels of about 9.5 pixels; a scale of 0.5 stops at the 0.7 floor.
    const juce::Font labelFont (labelHeight * juce::jmax (scale, smallestFontScale), juce::Font::bold);

    float x = rowLeft;
    for (int i = 0; i < n; ++i)
    {
        const auto& event = score.events[i];
        const float b = natural[(size_t) i] * scale;
        const int k = event.syllable;

        if (k < 0)
        {
            g.setColour (palette::outline);
            // A rest is a bar over the middle half of its slot, centred vertically in the box
            // height.
            g.fillRoundedRectangle (x + b / 4.0f, rowTop + (r - restThickness) / 2.0f, b / 2.0f, restThickness, restCorner);
        }
        else
        {
            const bool lit = k == current;
            // syllables is indexed only below both numSyllables and maxSyllables; a syllable
            // outside that range gets neither the accent fill nor the word-start outline.
            const bool inScore = k < juce::jmin ((int) score.numSyllables, maxSyllables);
            const bool accent = inScore && score.syllables[k].accent != 0;
            const bool wordStart = inScore && score.syllables[k].wordStart != 0;

            // Lit wins over accent for the fill, just as it wins over word start for the outline
            // below.
            g.setColour (lit ? palette::amber : accent ? palette::accent.withAlpha ((juce::uint8) 64) : palette::panel);
            g.fillRoundedRectangle (x, rowTop, b, r, boxCorner);

            g.setColour (lit ? palette::amber : wordStart ? wordStartOutline : palette::outline);
            g.drawRoundedRectangle (x + 0.5f, rowTop + 0.5f, juce::jmax (b - 1.0f, 0.0f), juce::jmax (r - 1.0f, 0.0f), boxCorner, 1.0f);

            juce::String label = k < texts.size() ? texts[k] : juce::String();
            // A stuttered event gets a trailing star on its label.
            if (event.stutter != 0)
                label << "*";
            g.setColour (lit ? palette::background : palette::text);
            g.setFont (labelFont);
            g.drawText (label, juce::Rectangle<int> (juce::roundToInt (x), (int) rowTop, juce::roundToInt (b), juce::roundToInt (r)),
                        juce::Justification::centred, true);
        }

        // Both the width and the gap are scaled, so the row keeps the proportions of the natural
        // widths.
        x += (natural[(size_t) i] + gap) * scale;
    }
}
