#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button painted as a die. A click rolls it to another face before the button's listeners and
    onClick run; what the roll does belongs to the owner. */
class DiceButton : public juce::Button
{
public:
    /** An empty tooltip gives "Slumpa" in the interface language. */
    explicit DiceButton (const juce::String& tooltip);
    ~DiceButton() override;

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int face = 1;           // 1..6
    juce::Colour colour;    // palette::accent unless the owner recolours it (repaint after)

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceButton)
};
