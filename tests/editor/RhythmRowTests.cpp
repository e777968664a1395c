/*
 * Checks the painted rhythm row pixel by pixel against numbers the test works out itself. Each
 * test parses a text into the processor, paints the row, and recovers the boxes as runs of
 * non-background pixels along a fixed line. `naturalWidth` recomputes the width a box should have
 * from its label, so positions can be summed and compared within a pixel or so. The row holds the
 * processor it is built on and reads its score, syllable texts and current syllable when it
 * paints, so setting those on the processor is enough to change the picture.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/RhythmRow.h"
#include "editor/RostverkLookAndFeel.h"
#include "processor/RostverkProcessor.h"

#include <cmath>
#include <vector>

// The rhythm row painted for parsed texts: box geometry from the pixels of its top band (y 7,
// above any text), outlines from its top edge (y 5), rest marks from its middle.

using namespace editortest;

namespace
{
    constexpr int rowWidth = 882, rowHeight = 36;   // as the panel places it
    constexpr int bandY = 7, topEdgeY = 5, middleY = 18;

    class RhythmRowTest : public ::testing::Test
    {
    protected:
        RhythmRowTest()
        {
            row.setSize (rowWidth, rowHeight);
            // With -1 no syllable is lit, which the first case of the lit test shows: no box gets
            // the amber fill.
            processor.engine.currentSyllable.store (-1);
        }

        juce::Image paintText (const juce::String& text)
        {
            // The parsed score and syllable texts land on the processor, and the row reads them
            // when `paintOver` paints it.
            processor.setText (text, false);
            return paintOver (row, juce::Colours::magenta);
        }

        static bool isBackground (juce::Colour c) { return colourNear (c, palette::background, 6); }

        /** Pixel runs along a line that are not the row's background: the boxes (or dashes). */
        static std::vector<juce::Range<int>> runs (const juce::Image& image, int y)
        {
            // Each run is half-open, from its first non-background pixel to the first background
            // pixel after it: pixels 4 to 21 give {4, 22}.
            std::vector<juce::Range<int>> found;
            int start = -1;
            // Two pixels are left out at each end so the border, which the empty-text test finds
            // at x 0, never counts as a run.
            for (int x = 2; x < rowWidth - 2; ++x)
            {
                const bool inside = ! isBackground (image.getPixelAt (x, y));
                if (inside && start < 0)
                    start = x;
                if (! inside && start >= 0)
                {
                    found.push_back ({ start, x });
                    start = -1;
                }
            }
            // A run still open at the scan's end is closed there, so a box reaching the right
            // margin is kept.
            if (start >= 0)
                found.push_back ({ start, rowWidth - 2 });
            return found;
        }

        static float naturalWidth (const juce::String& label, int stretch = 0)
        {
            const juce::Font font (12.0f, juce::Font::bold);
            // The label's width in 12-point bold plus 12, at least 18, times 1 + 0.5 per stretch
            // step. Two `~` give a factor of 2, which is why the stretch test expects twice the
            // plain width.
            return juce::jmax (font.getStringWidthFloat (label) + 12.0f, 18.0f) * (1.0f + 0.5f * (float) stretch);
        }

        // Holds one interface language for the whole test, so the row's prompt and labels do not
        // follow the machine's settings.
        ScopedInterfaceLanguage language { false };
        RostverkProcessor processor;
        // Declared after the processor so it is built on one that already exists, since members
        // are initialised in order.
        RhythmRow row { processor };
    };
}

TEST_F (RhythmRowTest, AnEmptyTextShowsOnlyThePrompt)
{
    const auto image = paintText ("");
    ASSERT_EQ (processor.parseScore->numEvents, 0);
    EXPECT_TRUE (runs (image, bandY).empty());
    // The border is anti-aliased, hence the loose tolerance of 40; a quarter in from the left
    // stays plain background.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, rowHeight / 2), palette::border, 40)) << "the border";
    EXPECT_TRUE (colourNear (image.getPixelAt (rowWidth / 4, rowHeight / 2), palette::background));

    // Searches a box 120 pixels wide around the middle, at y 10 to 25, for any pixel in the muted
    // colour.
    bool prompt = false;
    for (int x = rowWidth / 2 - 60; x < rowWidth / 2 + 60; ++x)
        for (int y = 10; y < 26; ++y)
            prompt = prompt || colourNear (image.getPixelAt (x, y), palette::muted, 30);
    EXPECT_TRUE (prompt) << "the prompt is drawn in the middle";
}

TEST_F (RhythmRowTest, RestsAreDashesWithoutBoxes)
{
    // Three rests make three events but no syllable, so the band above the text stays empty.
    const auto image = paintText ("- - -");
    const int events = processor.parseScore->numEvents;
    ASSERT_EQ (events, 3);
    EXPECT_TRUE (runs (image, bandY).empty()) << "no boxes";

    const auto dashes = runs (image, middleY);
    ASSERT_EQ ((int) dashes.size(), events);
    for (const auto& dash : dashes)
        EXPECT_TRUE (colourNear (image.getPixelAt (dash.getStart() + dash.getLength() / 2, middleY), palette::outline));

    // Each dash is half the natural width of a "-" box, starting a quarter into it.
    const float slot = naturalWidth ("-");
    // The row starts at x 4, and the dash starts a quarter of a slot in. Slots follow one another
    // at slot + 3, 3 being the gap.
    EXPECT_NEAR (dashes[0].getStart(), 4.0f + slot / 4.0f, 1.0f);
    EXPECT_NEAR (dashes[0].getLength(), slot / 2.0f, 1.5f);
    EXPECT_NEAR (dashes[1].getStart() - dashes[0].getStart(), slot + 3.0f, 1.0f);
}

TEST_F (RhythmRowTest, BoxesFollowTheSyllablesWithThreePixelsBetween)
{
    const auto image = paintText ("hoppa ja");
    ASSERT_EQ (processor.syllableTexts.size(), 3) << "two syllables and one";
    const auto boxes = runs (image, bandY);
    ASSERT_EQ (boxes.size(), 3u);

    // Left edges add up from 4: box i starts at 4 plus the widths of the boxes before it, plus 3
    // for each.
    float x = 4.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float width = naturalWidth (processor.syllableTexts[i]);
        EXPECT_NEAR (boxes[(size_t) i].getStart(), x, 1.0f) << i;
        EXPECT_NEAR (boxes[(size_t) i].getEnd(), x + width, 1.0f) << i;
        x += width + 3.0f;
    }

    // Fill, and the outline that marks the first syllable of each word.
    const juce::Colour wordStart (0xff3fbf66);
    // "hoppa" gives two syllables, so only its first box and the box of "ja" get the word-start
    // outline.
    const juce::Colour expectedOutline[] = { wordStart, palette::outline, wordStart };
    for (size_t i = 0; i < 3; ++i)
    {
        const int centre = boxes[i].getStart() + boxes[i].getLength() / 2;
        EXPECT_TRUE (colourNear (image.getPixelAt (centre, bandY), palette::panel)) << i;
        EXPECT_TRUE (colourNear (image.getPixelAt (centre, topEdgeY), expectedOutline[i])) << i;
    }
}

TEST_F (RhythmRowTest, TheSyllableStartedLastIsLitAndAccentsAreTinted)
{
    processor.setText ("ja! nej hej", false);
    struct Case { int current; juce::Colour fills[3]; };
    // The accent at alpha 64 over the background: the fill the `!` syllable shows while another is
    // lit.
    const auto tint = over (palette::background, palette::accent.withAlpha ((juce::uint8) 64));
    const Case cases[] = {
        { -1, { tint, palette::panel, palette::panel } },
        { 1, { tint, palette::amber, palette::panel } },
        { 0, { palette::amber, palette::panel, palette::panel } },   // lit wins over the accent
        { 7, { tint, palette::panel, palette::panel } },             // a syllable the row does not show
    };
    for (const auto& c : cases)
    {
        processor.engine.currentSyllable.store (c.current);
        const auto image = paintOver (row, juce::Colours::magenta);
        const auto boxes = runs (image, bandY);
        ASSERT_EQ (boxes.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            const int centre = boxes[i].getStart() + boxes[i].getLength() / 2;
            EXPECT_TRUE (colourNear (image.getPixelAt (centre, bandY), c.fills[i])) << "current " << c.current << ", box " << i;
            // Only the lit box is checked for an amber top edge; the outlines of the others were
            // covered above.
            if ((int) i == c.current)
            {
                EXPECT_TRUE (colourNear (image.getPixelAt (centre, topEdgeY), palette::amber));
            }
        }
    }
}

TEST_F (RhythmRowTest, StretchWidensTheBoxAndAStutterMarkDoesNot)
{
    const auto plain = runs (paintText ("ja"), bandY);
    const auto stretched = runs (paintText ("ja~~"), bandY);
    ASSERT_EQ (plain.size(), 1u);
    ASSERT_EQ (stretched.size(), 1u);
    // A tolerance of 1.5 allows for rounding at both ends of each run.
    EXPECT_NEAR ((float) stretched[0].getLength(), 2.0f * (float) plain[0].getLength(), 1.5f) << "two ~ make it twice as wide";

    const auto unstuttered = paintText ("ja nej");
    ASSERT_EQ (processor.parseScore->events[0].stutter, 0);
    const auto stuttered = paintText ("ja* nej");
    ASSERT_EQ (processor.parseScore->events[0].stutter, 1);
    // Both texts give the same syllables, upper case and without the mark, so any difference in
    // pixels can only come from the mark.
    ASSERT_EQ (processor.syllableTexts.joinIntoString (","), "JA,NEJ");

    const auto boxesBefore = runs (unstuttered, bandY), boxesAfter = runs (stuttered, bandY);
    ASSERT_EQ (boxesBefore.size(), 2u);
    ASSERT_EQ (boxesAfter.size(), 2u);
    EXPECT_EQ (boxesAfter[0], boxesBefore[0]) << "boxes are measured without the mark";

    // The mark is drawn in the first box: its pixels differ; the second box is the same.
    const auto differs = [&] (juce::Range<int> box)
    {
        // Rows 5 to 30 only, the box's height inside the row's edge.
        for (int x = box.getStart(); x < box.getEnd(); ++x)
            for (int y = 5; y < rowHeight - 5; ++y)
                if (unstuttered.getPixelAt (x, y) != stuttered.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (boxesBefore[0]));
    EXPECT_FALSE (differs (boxesBefore[1]));
}

TEST_F (RhythmRowTest, MoreSyllablesThanFitShrinkEveryBoxAndGapAlike)
{
    juce::StringArray words;
    for (int i = 0; i < 36; ++i)
        words.add ("ja");
    const auto image = paintText (words.joinIntoString (" "));
    ASSERT_EQ (processor.parseScore->numEvents, 36);

    const float natural = naturalWidth ("JA");
    // Natural widths plus one 3-pixel gap per box must exceed the 874 pixels between the 4-pixel
    // margins. If the sum were 1748, the scale would be 0.5 for every box and every gap.
    const float sum = 36.0f * (natural + 3.0f);
    ASSERT_GT (sum, (float) rowWidth - 8.0f);
    const float scale = ((float) rowWidth - 8.0f) / sum;

    // The row is filled from x 4 to 4 pixels (less the last scaled gap) before its end.
    const auto band = runs (image, bandY);
    ASSERT_FALSE (band.empty());
    EXPECT_NEAR (band.front().getStart(), 4.0f, 1.0f);
    // The sum counts a gap after the last box as well, so the filled band stops one scaled gap
    // short of rowWidth - 4.
    EXPECT_NEAR (band.back().getEnd(), (float) rowWidth - 4.0f - 3.0f * scale, 1.0f);

    // Every box has the same scaled width: the middle of each is filled.
    for (int i = 0; i < 36; ++i)
    {
        const float left = 4.0f + (float) i * (natural + 3.0f) * scale;
        EXPECT_TRUE (colourNear (image.getPixelAt (juce::roundToInt (left + natural * scale / 2.0f), bandY), palette::panel)) << i;
        // Gaps are tested at y 26, below the labels, so text cannot be mistaken for a box.
        const int gapPixel = (int) std::floor (left + (natural + 1.5f) * scale);   // the pixel around the gap's middle
        EXPECT_TRUE (isBackground (image.getPixelAt (gapPixel, middleY + 8))) << "gap " << i;
    }
}

TEST_F (RhythmRowTest, ASyllableWithoutTextIsMeasuredAsADashAndDrawnEmpty)
{
    processor.setText ("hoppa ja", false);
    // The score keeps its three events while the texts are gone, so every box falls back to the
    // width of a `-` and is drawn with no label.
    processor.syllableTexts.clear();
    const auto image = paintOver (row, juce::Colours::magenta);
    const auto boxes = runs (image, bandY);
    ASSERT_EQ (boxes.size(), 3u);
    for (const auto& box : boxes)
    {
        EXPECT_NEAR ((float) box.getLength(), naturalWidth ("-"), 1.0f);
        for (int x = box.getStart() + 2; x < box.getEnd() - 2; ++x)
            EXPECT_TRUE (colourNear (image.getPixelAt (x, middleY), palette::panel)) << "no text at " << x;
    }
}

TEST_F (RhythmRowTest, RefreshRemembersWhatItWasRepaintedFor)
{
    // Before any refresh the row holds -2 and -1, values no current syllable or generation has
    // yet, so the first refresh always records new ones.
    EXPECT_EQ (row.lastSyllable, -2);
    EXPECT_EQ (row.lastGeneration, -1);

    row.refresh();
    EXPECT_EQ (row.lastSyllable, -1);
    EXPECT_EQ (row.lastGeneration, processor.scoreGeneration.load());

    processor.engine.currentSyllable.store (3);
    row.refresh();
    EXPECT_EQ (row.lastSyllable, 3);

    // New text raises the score generation, which the next refresh records.
    processor.setText ("nytt", false);
    row.refresh();
    EXPECT_EQ (row.lastGeneration, processor.scoreGeneration.load());
}
