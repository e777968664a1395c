/*
 * Draws the panel's buttons, combo boxes and rotary knobs in the palette's dark colours, and
 * places popup menus inside the plug-in window. The constructor writes the palette into the
 * look-and-feel's colour table, so controls without colours of their own pick them up there. The
 * draw methods use palette colours directly for frames, tracks and arrows. Each framed shape goes
 * through outlineFrame so that its 1-pixel outline falls on whole pixels. drawSectionBox is a free
 * function that the panel calls from its own paint.
 */
#include "editor/RostverkLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Translation.h"

namespace
{
    constexpr float cornerSize = 4.0f;                  // buttons and combo boxes
    const juce::Colour pointerColour { 0xfff2efe8 };    // the knob's pointer bar

    /** The component's bounds with the 1-pixel outline centred on its edge pixels. */
    juce::Rectangle<float> outlineFrame (int width, int height)
    {
        // Example: a 100 x 30 component gives the frame (0.5, 0.5, 99, 29), which puts a 1-pixel
        // stroke exactly over the outermost pixels.
        return juce::Rectangle<int> (width, height).toFloat().reduced (0.5f);
    }
}

RostverkLnF::RostverkLnF()
{
    const std::pair<int, juce::Colour> colourIds[] = {
        { juce::ResizableWindow::backgroundColourId, palette::background },
        { juce::TextButton::buttonColourId, palette::panel },
        { juce::TextButton::buttonOnColourId, palette::accent },
        { juce::TextButton::textColourOffId, palette::text },
        { juce::TextButton::textColourOnId, palette::background },
        { juce::ComboBox::backgroundColourId, palette::panel },
        { juce::ComboBox::textColourId, palette::text },
        { juce::ComboBox::outlineColourId, palette::outline },
        { juce::ComboBox::arrowColourId, palette::accent },
        { juce::PopupMenu::backgroundColourId, palette::box },
        { juce::PopupMenu::textColourId, palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::accent },
        { juce::PopupMenu::highlightedTextColourId, palette::background },
        { juce::PopupMenu::headerTextColourId, palette::muted },
        { juce::Slider::rotarySliderFillColourId, palette::accent },
        { juce::Slider::textBoxTextColourId, palette::text },
        { juce::Slider::textBoxBackgroundColourId, palette::panel },
        { juce::Slider::textBoxOutlineColourId, palette::outline },
        { juce::Label::textColourId, palette::text },
        { juce::ListBox::backgroundColourId, palette::box },
        { juce::ScrollBar::thumbColourId, palette::outline },
        { juce::ToggleButton::textColourId, palette::text },
        { juce::ToggleButton::tickColourId, palette::accent },
    };
    // Each pair goes into this look-and-feel's colour table; a colour set on a control itself
    // still takes precedence.
    for (const auto& [id, colour] : colourIds)
        setColour (id, colour);
}

void RostverkLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = button.getToggleState();
    // A toggled-on button ignores the colour it was handed and uses buttonOnColourId. Pressing
    // brightens more than hovering does.
    auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    if (shouldDrawButtonAsDown)
        base = base.brighter (0.15f);
    else if (shouldDrawButtonAsHighlighted)
        base = base.brighter (0.06f);

    const auto frame = outlineFrame (button.getWidth(), button.getHeight());
    g.setColour (base);
    g.fillRoundedRectangle (frame, cornerSize);

    // An on button's outline matches its fill, so it shows no separate frame; an off button gets a
    // faint accent frame while hovered.
    g.setColour (on ? base
                    : shouldDrawButtonAsHighlighted ? palette::accent.withAlpha ((juce::uint8) 153)
                                                    : palette::outline);
    g.drawRoundedRectangle (frame, cornerSize, 1.0f);
}

juce::Font RostverkLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size is half the button height, at most 13: a 20-pixel button gets 10-pixel text, a
    // 32-pixel one gets 13.
    return juce::Font (juce::jmin (0.5f * (float) buttonHeight, 13.0f), juce::Font::bold);
}

juce::Font RostverkLnF::getPopupMenuFont()
{
    return juce::Font (14.0f);
}

juce::Component* RostverkLnF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // An explicit parent wins. Otherwise the target's enclosing plug-in editor is used, then the
    // target's top-level component; with neither, nullptr.
    if (auto* parent = options.getParentComponent())
        return parent;
    if (auto* target = options.getTargetComponent())
    {
        if (auto* editor = target->findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor;
        return target->getTopLevelComponent();
    }
    return nullptr;
}

void RostverkLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto frame = outlineFrame (width, height);
    g.setColour (palette::panel);
    g.fillRoundedRectangle (frame, cornerSize);
    // The outline turns accent while the box or one of its children holds the keyboard.
    g.setColour (box.hasKeyboardFocus (true) ? palette::accent : palette::outline);
    g.drawRoundedRectangle (frame, cornerSize, 1.0f);

    const auto w = (float) width, middle = (float) height / 2.0f;
    juce::Path arrow;
    // A down-pointing triangle 8 pixels wide and 5 high, with its right corner 10 pixels in from
    // the right edge.
    arrow.addTriangle (w - 18.0f, middle - 2.0f, w - 10.0f, middle - 2.0f, w - 14.0f, middle + 3.0f);
    g.setColour (palette::accent);
    g.fillPath (arrow);
}

juce::Font RostverkLnF::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (13.0f, juce::Font::bold);
}

void RostverkLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 18 pixels before the right edge, exactly where the arrow begins, so long text
    // is cut before it reaches the arrow.
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void RostverkLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The largest square inside the bounds less 2 pixels on every side, centred.
    const float bw = (float) juce::jmax (width - 4, 0), bh = (float) juce::jmax (height - 4, 0);
    // Example: an 80 x 62 knob gives bw 76 and bh 58, so a 58-pixel square starting 11 pixels in
    // from the left and 2 from the top.
    const float size = juce::jmin (bw, bh);
    const float left = (float) x + 2.0f + bw / 2.0f - size / 2.0f;
    const float top = (float) y + 2.0f + bh / 2.0f - size / 2.0f;

    const float lineWidth = juce::jmax (0.09f * size, 2.5f);
    // The radius runs to the stroke's centre line, so the stroked arc stays inside the square: a
    // 58-pixel square gives a 5.22-pixel line and a radius of about 26.4.
    const float radius = juce::jmax (size - lineWidth, 0.0f) / 2.0f;
    const float centreX = left + size / 2.0f, centreY = top + size / 2.0f;
    const float valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    juce::Path track;
    track.addCentredArc (centreX, centreY, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (palette::border);
    g.strokePath (track, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // A range around zero grows its arc from twelve o'clock.
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // For a bipolar range the arc starts halfway between the start and end angles. Taking the min
    // and max of the two angles lets the arc run to either side of that origin.
    const float originAngle = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;
    juce::Path valueArc;
    valueArc.addCentredArc (centreX, centreY, radius, radius, 0.0f,
                            juce::jmin (originAngle, valueAngle), juce::jmax (originAngle, valueAngle), true);

    if (slider.isEnabled())
    {
        // A wide, faint glow under the value arc, drawn only while the slider is enabled.
        g.setColour (fill.withAlpha ((juce::uint8) 41));
        g.strokePath (valueArc, juce::PathStrokeType (2.4f * lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (slider.isEnabled() ? fill : palette::muted);
    g.strokePath (valueArc, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float inset = 1.7f * lineWidth;
    // The body sits 1.7 line widths in from the square, which leaves the track visible around it;
    // a 58-pixel square gives an inset of about 8.9 and a body of about 40.
    const float diameter = juce::jmax (size - 2.0f * inset, 0.0f);
    const juce::Rectangle<float> body (left + inset, top + inset, diameter, diameter);
    g.setColour (palette::panel);
    g.fillEllipse (body);
    g.setColour (palette::outline);
    g.drawEllipse (body, 1.0f);

    // A bar along the radius at the value angle, from 3 pixels inside the rim towards the centre.
    juce::Path pointer;
    // The bar is built pointing straight up from the origin, then rotated by the value angle and
    // moved to the body's centre. Its length is 0.32 of the body's diameter.
    pointer.addRoundedRectangle (-1.5f, 3.0f - diameter / 2.0f, 3.0f, 0.32f * diameter, 1.5f);
    g.setColour (pointerColour);
    g.fillPath (pointer, juce::AffineTransform::rotation (valueAngle).translated (body.getCentreX(), body.getCentreY()));
}

void drawSectionBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    constexpr float sectionCorner = 6.0f;
    g.setColour (palette::box);
    g.fillRoundedRectangle (area.toFloat(), sectionCorner);
    g.setColour (palette::border);
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), sectionCorner, 1.0f);

    // Without a title neither text is drawn, even when a subtitle is given.
    if (title.isEmpty())
        return;

    // The title row sits 12 pixels in from the sides and 8 from the top, is at most 16 high, and
    // never gets a negative size in a small area.
    const juce::Rectangle<int> row (area.getX() + 12, area.getY() + 8, juce::jmax (area.getWidth() - 24, 0),
                                    juce::jmin (juce::jmax (area.getHeight() - 16, 0), 16));
    g.setColour (palette::text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (sprak::translate (title), row, juce::Justification::centredLeft, true);

    if (subtitle.isEmpty())
        return;

    g.setColour (palette::muted);
    g.setFont (juce::Font (10.0f));
    // The subtitle shares the title's row, right-aligned.
    g.drawText (sprak::translate (subtitle), row, juce::Justification::centredRight, true);
}
