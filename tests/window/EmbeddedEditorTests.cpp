#include "tests/window/EmbeddedEditor.h"

// The embedded editor as a user at the display meets it: the fixture's clicks, drags and keys land
// where they are aimed, in the framework's window inside the host's.

using windowtest::EmbeddedEditor;

TEST (EmbeddedEditor, TakesClicksDragsAndTypingWhereTheyAreAimed)
{
    EmbeddedEditor window;
    auto& panel = window.panel();

    window.click (panel.textBox);
    EXPECT_TRUE (panel.textBox.hasKeyboardFocus (false));

    // Over the text already there; "å" is not on the display's US keyboard map.
    window.pressKey ("ctrl+a");
    window.type (utf8 ("Hej på dig"));
    EXPECT_EQ (panel.textBox.getText(), utf8 ("Hej på dig"));
    window.pressKey ("BackSpace");
    EXPECT_EQ (panel.textBox.getText(), utf8 ("Hej på di"));

    // A knob turns up as the mouse is dragged upwards over it.
    auto& knob = panel.knobs[ParamIndex::gate]->slider;
    const auto before = knob.getValue();
    const auto centre = window.editor().getLocalPoint (&knob, knob.getLocalBounds().getCentre());
    window.drag (centre, centre.translated (0, -60));
    EXPECT_GT (knob.getValue(), before);
}
