/*
 * Paints the look and feel's parts into images and checks single pixels against the palette. It
 * covers framework colour ids, font sizes, rotary knob arcs, pointers and glow, button
 * backgrounds, the combo box frame and arrow, and section boxes. The knob fixture fixes a 100 x
 * 100 slider, and KnobGeometry derives from it the radii where the arc, glow and pointer lie.
 * Helpers turn an angle and radius into a pixel, so each test samples a few points along the
 * knob's travel. Colours are compared with colourNear, which tolerates anti-aliasing, and blends
 * are rebuilt with over.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/Knob.h"
#include "editor/RostverkLookAndFeel.h"

using namespace editortest;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    /** The point at an angle (0 at twelve o'clock, clockwise) and a distance from a centre. */
    juce::Point<int> pointAt (juce::Point<float> centre, float radius, float angle)
    {
        // The angle runs clockwise from twelve o'clock. For example, 1.5 pi at the arc radius
        // 43.68 gives (50 - 43.68, 50) = (6.32, 50), which rounds to pixel (6, 50). Angles above 2
        // pi wrap through sin and cos, so top can be written as 2 pi and the travel constants keep
        // rising from start to end.
        return (centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle))).roundToInt();
    }

    // A knob whose slider is 100 x 100: the square inside is 96 wide, so the line width is
    // 0.09 x 96 and the knob body 96 - 3.4 line widths across, both centred at (50, 50).
    struct KnobGeometry
    {
        static constexpr float size = 96.0f;
        // 0.09 x 96 = 8.64 pixels.
        static constexpr float lineWidth = 0.09f * size;
        // The middle of the line: (96 - 8.64) / 2 = 43.68 from the centre.
        static constexpr float arcRadius = (size - lineWidth) / 2.0f;
        // 96 - 3.4 x 8.64 = 66.624, a body radius of 33.312.
        static constexpr float bodyDiameter = size - 3.4f * lineWidth;
        // 43.68 - 0.85 x 8.64 = 36.336, which lies between the body's edge at 33.3 and the line's
        // inner edge at 39.4.
        static constexpr float glowRadius = arcRadius - 0.85f * lineWidth;   // inside the line, outside the body
        // 33.312 - 3 - 0.16 x 66.624 gives about 19.65, partway along the pointer from the centre.
        static constexpr float pointerMiddle = bodyDiameter / 2.0f - 3.0f - 0.16f * bodyDiameter;
        const juce::Point<float> centre { 50.0f, 50.0f };
    };

    class KnobPainting : public ::testing::Test
    {
    protected:
        KnobPainting()
        {
            knob->setLookAndFeel (&lookAndFeel);
            knob->setBounds (0, 0, 100, 113);   // no caption: a 13-pixel value row below the slider
        }

        // This runs before the members are destroyed, so the knob lets go of lookAndFeel first.
        ~KnobPainting() override { knob->setLookAndFeel (nullptr); }

        // The range is set before the value because setValue clamps to the current range. Setting
        // the value first, -12 would be clamped while the default range is still in force.
        juce::Image paintAt (double minimum, double maximum, double value)
        {
            knob->slider.setRange (minimum, maximum);
            knob->slider.setValue (value, juce::dontSendNotification);
            return paintOver (*knob, palette::background);
        }

        // The pixel on the middle of the arc's line at that angle.
        juce::Colour arcAt (const juce::Image& image, float angle) const
        {
            const auto p = pointAt (geometry.centre, KnobGeometry::arcRadius, angle);
            return image.getPixelAt (p.x, p.y);
        }

        juce::Colour pointerAt (const juce::Image& image, float angle) const
        {
            const auto p = pointAt (geometry.centre, KnobGeometry::pointerMiddle, angle);
            return image.getPixelAt (p.x, p.y);
        }

        RostverkLnF lookAndFeel;
        std::unique_ptr<Knob> knob = makeKnob();
        KnobGeometry geometry;
        const juce::Colour pointerColour { 0xfff2efe8 };
    };

    // Angles of the knob's travel: from half past seven over the top to half past four.
    constexpr float start = 1.25f * pi, quarterPast = 1.5f * pi, top = 2.0f * pi, quarterTo = 2.5f * pi, end = 2.75f * pi;
}

// Each pair joins a framework colour id to the palette colour the look and feel must return for
// it. On a failure the id is printed in hex, so it matches the table.
TEST (LookAndFeel, SetsTheFrameworkColoursFromThePalette)
{
    RostverkLnF lnf;
    const std::pair<int, juce::Colour> expected[] = {
        { 0x1005700, palette::background }, { 0x1000100, palette::panel }, { 0x1000101, palette::accent },
        { 0x1000102, palette::text }, { 0x1000103, palette::background }, { 0x1000b00, palette::panel },
        { 0x1000a00, palette::text }, { 0x1000c00, palette::outline }, { 0x1000e00, palette::accent },
        { 0x1000700, palette::box }, { 0x1000600, palette::text }, { 0x1000900, palette::accent },
        { 0x1000800, palette::background }, { 0x1000601, palette::muted }, { 0x1001311, palette::accent },
        { 0x1001400, palette::text }, { 0x1001500, palette::panel }, { 0x1001700, palette::outline },
        { 0x1000281, palette::text }, { 0x1002800, palette::box }, { 0x1000400, palette::outline },
        { 0x1006501, palette::text }, { 0x1006502, palette::accent },
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lnf.findColour (id), colour) << std::hex << id;
}

TEST (LookAndFeel, FontsHaveTheirHeightsAndStyles)
{
    RostverkLnF lnf;
    juce::TextButton button;
    juce::ComboBox box;

    struct Case { int buttonHeight; float fontHeight; };
    // 20 gives 10, while 26 and 40 both give 13, so the button font stops growing past a certain
    // height.
    for (const auto c : { Case { 20, 10.0f }, Case { 26, 13.0f }, Case { 40, 13.0f } })
    {
        const auto font = lnf.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.buttonHeight;
        EXPECT_TRUE (font.isBold());
    }
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_TRUE (lnf.getComboBoxFont (box).isBold());
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE (lnf.getPopupMenuFont().isBold());

    // The box lays out its label only once it has bounds under this look and feel. On a 120 x 26
    // box the label spans x 6 to 102 and y 1 to 25, leaving the right side for the arrow.
    box.setLookAndFeel (&lnf);
    box.setBounds (0, 0, 120, 26);
    const auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (6, 1, 96, 24));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.0f);
    box.setLookAndFeel (nullptr);
}

// Nothing is filled at the minimum, so the whole track shows the border colour. The point opposite
// the pointer, at start + pi, must show the body's panel colour, which proves the pointer is drawn
// on one side only.
TEST_F (KnobPainting, AtTheMinimumTheTrackIsBareAndThePointerAtHalfPastSeven)
{
    const auto image = paintAt (0.0, 1.0, 0.0);
    for (const float angle : { quarterPast, top, quarterTo, end - 0.1f })
        EXPECT_TRUE (colourNear (arcAt (image, angle), palette::border)) << angle;
    EXPECT_TRUE (colourNear (pointerAt (image, start), pointerColour));
    EXPECT_TRUE (colourNear (pointerAt (image, start + pi), palette::panel));
}

TEST_F (KnobPainting, AtTheCentreTheArcReachesTwelveOClock)
{
    const auto image = paintAt (0.0, 1.0, 0.5);
    EXPECT_TRUE (colourNear (arcAt (image, quarterPast), palette::accent));
    EXPECT_TRUE (colourNear (arcAt (image, top - 0.15f), palette::accent));
    // top - 0.15 is still filled but top + 0.4 is not, so the fill stops near twelve o'clock.
    EXPECT_TRUE (colourNear (arcAt (image, top + 0.4f), palette::border));   // beyond the glow's round end
    EXPECT_TRUE (colourNear (arcAt (image, quarterTo), palette::border));
    EXPECT_TRUE (colourNear (pointerAt (image, top), pointerColour));
    EXPECT_TRUE (colourNear (pointerAt (image, pi), palette::panel));

    // The glow, 2.4 line widths wide: between the line and the body, the fill colour at alpha 0.16.
    const auto glow = pointAt (geometry.centre, KnobGeometry::glowRadius, quarterPast);
    // 0.16 x 255 = 40.8, which rounds to the alpha 41 used here.
    EXPECT_TRUE (colourNear (image.getPixelAt (glow.x, glow.y), over (palette::background, palette::accent.withAlpha ((juce::uint8) 41))));
}

TEST_F (KnobPainting, AtTheMaximumTheArcCoversTheWholeTrack)
{
    const auto image = paintAt (0.0, 1.0, 1.0);
    for (const float angle : { start + 0.1f, quarterPast, top, quarterTo, end - 0.1f })
        EXPECT_TRUE (colourNear (arcAt (image, angle), palette::accent)) << angle;
    EXPECT_TRUE (colourNear (pointerAt (image, end), pointerColour));
}

// With a range of -12 to 12, zero sits at twelve o'clock. A positive value fills the right half,
// which quarterTo samples, and a negative one fills the left half, which quarterPast samples.
TEST_F (KnobPainting, ARangeAroundZeroGrowsItsArcFromTwelveOClock)
{
    struct Case { double value; float pointer; juce::Colour left, right; };
    const Case cases[] = {
        { 0.0, top, palette::border, palette::border },
        { 12.0, end, palette::border, palette::accent },
        { -12.0, start, palette::accent, palette::border },
    };
    for (const auto& c : cases)
    {
        const auto image = paintAt (-12.0, 12.0, c.value);
        EXPECT_TRUE (colourNear (arcAt (image, quarterPast), c.left)) << c.value;
        EXPECT_TRUE (colourNear (arcAt (image, quarterTo), c.right)) << c.value;
        EXPECT_TRUE (colourNear (pointerAt (image, c.pointer), pointerColour)) << c.value;
    }
}

TEST_F (KnobPainting, TheSlidersOwnColourFillsTheArc)
{
    knob->slider.setColour (juce::Slider::rotarySliderFillColourId, palette::amber);
    const auto image = paintAt (0.0, 1.0, 1.0);
    EXPECT_TRUE (colourNear (arcAt (image, top), palette::amber));
}

TEST_F (KnobPainting, ADisabledKnobHasAMutedArcAndNoGlow)
{
    // 36.3 lies between the body and the line, so with no glow that pixel shows the plain
    // background.
    knob->setEnabled (false);
    const auto image = paintAt (0.0, 1.0, 1.0);
    EXPECT_TRUE (colourNear (arcAt (image, top), palette::muted));
    const auto outside = pointAt (geometry.centre, KnobGeometry::glowRadius, top);
    EXPECT_TRUE (colourNear (image.getPixelAt (outside.x, outside.y), palette::background));
}

TEST (LookAndFeel, ButtonBackgrounds)
{
    RostverkLnF lnf;
    juce::TextButton button;
    button.setLookAndFeel (&lnf);
    button.setSize (80, 30);
    const auto base = juce::Colours::black;

    // The button background is painted over black, so any part of the fill or outline that is not
    // fully opaque shows as a blend that can be computed.
    const auto paint = [&] (bool on, bool over, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        auto image = imageFilledWith (80, 30, base);
        juce::Graphics g (image);
        lnf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), over, down);
        return image;
    };

    {
        // Toggled on under the mouse: one colour for fill and outline.
        const auto image = paint (true, true, false);
        // Row 0 is the outline and (40, 15) the fill, and here both share one colour.
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 15), palette::accent.brighter (0.06f)));
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 0), palette::accent.brighter (0.06f)));
    }
    {
        const auto image = paint (false, false, false);
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 15), palette::panel));
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 0), palette::outline));
    }
    {
        // Pressed, the fill brightens by 0.15, more than the 0.06 of hover.
        const auto image = paint (false, false, true);
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 15), palette::panel.brighter (0.15f)));
    }
    {
        // Off under the mouse: a green outline at alpha 0.6 over the half-covered edge of the fill.
        const auto image = paint (false, true, false);
        // The top row is half covered by the hovered fill, so it shows alpha 0.5 over black. The
        // outline is drawn over that at 0.6 x 255 = 153, with a tolerance of 3 for rounding.
        const auto edge = over (base, palette::panel.brighter (0.06f).withAlpha (0.5f));
        EXPECT_TRUE (colourNear (image.getPixelAt (40, 0), over (edge, palette::accent.withAlpha ((juce::uint8) 153)), 3));
    }
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ComboBoxFrameAndArrow)
{
    RostverkLnF lnf;
    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    box.setBounds (0, 0, 120, 26);

    auto image = imageFilledWith (120, 26, juce::Colours::black);
    {
        juce::Graphics g (image);
        // The box is drawn unpressed, with a zero-size button area, at its full 120 x 26.
        lnf.drawComboBox (g, 120, 26, false, 0, 0, 0, 0, box);
    }
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 13), palette::panel));
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 0), palette::outline));
    // The arrow's triangle: (102, 11), (110, 11), (106, 16).
    EXPECT_TRUE (colourNear (image.getPixelAt (106, 12), palette::accent));
    // (106, 18) lies below the arrow's tip at y 16, so it must still be the fill.
    EXPECT_TRUE (colourNear (image.getPixelAt (106, 18), palette::panel));
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, SectionBoxes)
{
    const auto paint = [] (const juce::String& title, const juce::String& subtitle)
    {
        auto image = imageFilledWith (200, 100, juce::Colours::black);
        juce::Graphics g (image);
        drawSectionBox (g, { 10, 10, 180, 80 }, title, subtitle);
        return image;
    };

    const auto bare = paint ({}, {});
    EXPECT_TRUE (colourNear (bare.getPixelAt (100, 50), palette::box));
    EXPECT_TRUE (colourNear (bare.getPixelAt (100, 10), palette::border));
    EXPECT_TRUE (colourNear (bare.getPixelAt (10, 50), palette::border));
    // (5, 50) lies left of the box's edge at x 10 and must stay black.
    EXPECT_TRUE (colourNear (bare.getPixelAt (5, 50), juce::Colours::black));

    // A subtitle without a title is never drawn.
    const auto subtitleOnly = paint ({}, "note");
    // The comparison is exact, pixel by pixel, so even a faint subtitle would fail.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (subtitleOnly.getPixelAt (x, y), bare.getPixelAt (x, y)) << x << ", " << y;

    // The title row is the box less 12 pixels at the sides and 8 at the top, 16 high.
    const auto titled = paint ("TEXT", "note");
    // The title row of box {10, 10, 180, 80} spans x 22 to 178 (12 in from each side) and y 18 to
    // 34 (8 down, 16 high). Any changed pixel outside it counts against the test.
    int changedInRow = 0, changedOutside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (titled.getPixelAt (x, y) != bare.getPixelAt (x, y))
                (x >= 22 && x < 178 && y >= 18 && y < 34 ? changedInRow : changedOutside)++;
    EXPECT_GT (changedInRow, 0);
    EXPECT_EQ (changedOutside, 0);
}
