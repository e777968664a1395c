/*
 * Paints a button as a square die whose face changes to a different random value on each click.
 * The face starts random and is kept in 1..6. `clicked` rolls it and repaints; `paintButton` fits
 * the die into the smaller side of the bounds and places the pips from fixed fractions of the
 * side.
 */
#include "editor/DiceButton.h"

#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"

#include <array>

namespace
{
    // Pip positions shared by every face; each face draws a subset of these four groups.
    struct Pip { float x, y; };   // fractions of the die's side from its top-left corner

    constexpr Pip centre { 0.5f, 0.5f };
    constexpr std::array<Pip, 2> mainDiagonal { { { 0.28f, 0.28f }, { 0.72f, 0.72f } } };
    constexpr std::array<Pip, 2> otherDiagonal { { { 0.72f, 0.28f }, { 0.28f, 0.72f } } };
    constexpr std::array<Pip, 2> middleRow { { { 0.28f, 0.5f }, { 0.72f, 0.5f } } };
}

DiceButton::DiceButton (const juce::String& tooltip)
    : juce::Button ("dice"),
      colour (palette::accent)
{
    setTooltip (tooltip.isNotEmpty() ? tooltip : sprak::translate ("Slumpa"));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // `nextInt (6)` gives 0..5, so the face starts anywhere from 1 to 6.
    face = 1 + juce::Random::getSystemRandom().nextInt (6);
}

DiceButton::~DiceButton() = default;

// For example, face 6 with a roll of 0 gives (6 % 6) + 1 = 1, and face 3 with a roll of 4 gives (7
// % 6) + 1 = 2. The base class then runs listeners and onClick after this returns.
void DiceButton::clicked()
{
    // A step of 1 to 5 faces: the new face always differs from the old one.
    face = ((face + juce::Random::getSystemRandom().nextInt (5)) % 6) + 1;
    repaint();
}

void DiceButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The die uses the smaller of width and height less 2 pixels, and never goes below 0.
    const float s = juce::jmax ((float) juce::jmin (getWidth(), getHeight()) - 2.0f, 0.0f);
    float x = (float) getWidth() / 2.0f - s / 2.0f;
    float y = (float) getHeight() / 2.0f - s / 2.0f;
    float side = s;
    if (shouldDrawButtonAsDown)
    {
        // Pressed: 2 pixels smaller around the same centre.
        x += 1.0f;
        y += 1.0f;
        side = juce::jmax (s - 2.0f, 0.0f);
    }

    const auto c = shouldDrawButtonAsHighlighted ? colour.brighter (0.25f) : colour;
    const auto fillAlpha = (juce::uint8) (shouldDrawButtonAsHighlighted ? 71 : 41);
    // Corner radius and pip size come from the unpressed side `s`, so both stay the same when the
    // die shrinks on press.
    const float corner = 0.22f * s;

    g.setColour (c.withAlpha (fillAlpha));
    g.fillRoundedRectangle (x, y, side, side, corner);
    g.setColour (c);
    g.drawRoundedRectangle (x + 0.6f, y + 0.6f, juce::jmax (side - 1.2f, 0.0f), juce::jmax (side - 1.2f, 0.0f), corner, 1.2f);

    // Never smaller than 2 pixels across, so pips stay visible on a tiny button.
    const float pipDiameter = juce::jmax (0.17f * s, 2.0f);
    const auto drawPip = [&] (Pip pip)
    {
        g.fillEllipse (juce::Rectangle<float> (pipDiameter, pipDiameter).withCentre ({ x + pip.x * side, y + pip.y * side }));
    };

    // Odd faces get the centre pip, 2 and up get one diagonal, 4 and up the other, and 6 adds the
    // middle row. For example, 5 draws the centre plus four corners.
    if (face % 2 == 1)
        drawPip (centre);
    if (face >= 2)
        for (auto pip : mainDiagonal)
            drawPip (pip);
    if (face >= 4)
        for (auto pip : otherDiagonal)
            drawPip (pip);
    if (face == 6)
        for (auto pip : middleRow)
            drawPip (pip);
}
