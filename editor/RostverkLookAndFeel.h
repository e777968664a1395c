#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's nine colours, all opaque. */
namespace palette
{
    inline const juce::Colour background { 0xff0c100f };   // window and overlay; text on lit buttons and menu rows
    inline const juce::Colour panel      { 0xff1b2320 };   // buttons, combo boxes, knob bodies, plain rhythm boxes
    inline const juce::Colour accent     { 0xff6dff95 };   // value arcs, lit buttons, arrows, menu highlight, dice
    inline const juce::Colour amber      { 0xffffd23f };   // the current syllable, the About overlay's first line
    inline const juce::Colour text       { 0xffdcefe4 };   // normal text
    inline const juce::Colour muted      { 0xff83968d };   // captions, subtitles, disabled value arcs
    inline const juce::Colour outline    { 0xff33403b };   // outlines of buttons, boxes and knob bodies; rest marks
    inline const juce::Colour box        { 0xff131917 };   // section boxes, popup menus, list box, About card
    inline const juce::Colour border     { 0xff25302c };   // section and rhythm-row borders; the knob's track
}

/** The editor's one dark look. The panel installs it, so every control on the panel is drawn by
    it; knobs take their value-arc colour from the slider's own rotarySliderFillColourId when set. */
class RostverkLnF : public juce::LookAndFeel_V4
{
public:
    RostverkLnF();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    juce::Font getPopupMenuFont() override;

    /** Menus open inside the window that holds their control, never as windows of their own: a
        menu window takes the window system's focus and, once it closes, leaves the keyboard with
        whatever the host or the window manager chooses, so that typing no longer reaches the
        text box. */
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** Angles as the framework's: radians, 0 at twelve o'clock, clockwise. A range that runs
        from below 0 to above 0 draws its value arc from the middle angle. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/** A framed section of the panel with an optional title on the left and a subtitle on the right
    of its top row; both are Swedish texts that pass through sprak::translate. */
void drawSectionBox (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle);
