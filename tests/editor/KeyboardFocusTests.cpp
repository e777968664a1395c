#include "tests/editor/HeadlessWindow.h"
#include "tests/editor/PanelTestSupport.h"

#include <typeinfo>

// Who holds the computer keyboard in the editor's window: the text box, and nothing else, whatever
// was clicked before. A host's window manager takes the window's focus at every click; when the
// framework gets it back it hands the keyboard to the component that held it last, not to the one
// just clicked, so any other control that once took the keyboard would keep it for good.

using namespace editortest;

namespace
{
    juce::String describe (juce::Component& component)
    {
        return juce::String (typeid (component).name()) + " '" + component.getName() + "'";
    }

    /** Every component of the tree that would take the keyboard. */
    void collectKeyboardTakers (juce::Component& component, juce::StringArray& takers)
    {
        if (component.getWantsKeyboardFocus())
            takers.add (describe (component));
        for (auto* child : component.getChildren())
            collectKeyboardTakers (*child, takers);
    }

    /** A Swedish editor in a hosted window, on an empty home folder. */
    class KeyboardFocus : public HeadlessEditorTest
    {
    protected:
        /** A click as a host's window manager frames it: it takes the window's focus as the button
            goes down; the clicked component asks for the keyboard, as the framework's mouse-down
            does; then the framework takes the window's focus back. The click's action follows. */
        void click (juce::Component& target, const std::function<void()>& action = {})
        {
            window.peer().windowManagerTakesFocus();
            if (target.getMouseClickGrabsKeyboardFocus())
                target.grabKeyboardFocus();
            window.peer().focusComesBack();
            if (action)
                action();
            dispatchPendingMessages();
            panel().timerCallback();   // the panel shows what the click changed before the test types
        }

        void type (const juce::String& keys)
        {
            for (auto character : keys)
                window.peer().typeKey (character);
            dispatchPendingMessages();
        }

        juce::String keyboardTakers()
        {
            juce::StringArray takers;
            collectKeyboardTakers (editor, takers);
            return takers.joinIntoString (", ");
        }

        /** The component that a click on a row of the sound list lands on. */
        juce::Component* listRow (int row)
        {
            return panel().presetList.getComponentAt (panel().presetList.getRowPosition (row, true).getCentre());
        }

    };
}

TEST_F (KeyboardFocus, OnlyTheTextBoxWantsTheKeyboardInEitherLanguageAndWithTheAboutCardOpen)
{
    ASSERT_TRUE (editor.isShowing());
    for (const bool english : { false, true })
    {
        if (sprak::interfaceIsEnglish() != english)
        {
            click (editor.languageButton, [this] { editor.languageButton.triggerClick(); });
            ASSERT_EQ (sprak::interfaceIsEnglish(), english);
        }

        // Components that the framework makes inside the list, the choice boxes and the
        // on-screen keyboard are in the tree too.
        ASSERT_NE (listRow (0), nullptr);
        ASSERT_NE (listRow (0), &panel().presetList);
        EXPECT_EQ (keyboardTakers(), describe (panel().textBox)) << (english ? "English" : "Swedish");

        panel().mouseDown (mouseEventAt (panel(), { 100.0f, 30.0f }));
        ASSERT_TRUE (panel().about.isVisible());
        EXPECT_EQ (keyboardTakers(), describe (panel().textBox)) << "with the About card open";
        panel().about.mouseDown (mouseEventAt (panel().about, {}));
    }
}

TEST_F (KeyboardFocus, AfterAClickOnAnyControlTypingGoesToTheTextBox)
{
    auto& p = panel();
    auto& rhythmBox = *p.choiceBoxes[ParamIndex::rytm];
    struct Case { const char* what; juce::Component* target; std::function<void()> action; };
    const Case cases[] = {
        { "a voice-group button", p.groupButtons[4], [&p] { p.groupButtons[4]->triggerClick(); } },
        { "a sound in the list", listRow (2), [&p] { p.listBoxItemClicked (2, mouseEventAt (p.presetList, {})); } },
        { "the sound menu", &p.presetBox, {} },
        { "a choice box", &rhythmBox, [&rhythmBox] { rhythmBox.setSelectedItemIndex (2, juce::sendNotificationSync); } },
        { "a knob", &p.knobs[ParamIndex::gate]->slider, {} },
        { "a section die", &p.voiceDice, [&p] { p.voiceDice.triggerClick(); } },
        { "the group die", &p.groupDice, [&p] { p.groupDice.triggerClick(); } },
        { "the step button", &p.nextButton, [&p] { p.nextButton.triggerClick(); } },
        { "the undo button", &p.undoButton, [&p] { p.undoButton.triggerClick(); } },
        { "the freeze button", &p.frysButton, {} },
        { "the word die", &p.wordDiceButton, {} },
        { "the rhythm row", &p.rhythmRow, {} },
        { "the on-screen keyboard", &p.keyboard, {} },
        { "the logo", &p, [&p] { p.mouseDown (mouseEventAt (p, { 100.0f, 30.0f })); } },
        { "the About card", &p.about, [&p] { p.about.mouseDown (mouseEventAt (p.about, {})); } },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.target, nullptr) << c.what;
        click (*c.target, c.action);
        EXPECT_TRUE (p.textBox.hasKeyboardFocus (false)) << "after a click on " << c.what;

        click (p.textBox);
        p.textBox.clear();
        type ("ja");
        EXPECT_TRUE (p.textBox.hasKeyboardFocus (false)) << "after " << c.what << " and the text box";
        EXPECT_EQ (p.textBox.getText(), "ja") << "typed after a click on " << c.what;
        for (int note = 0; note < 128; ++note)
            ASSERT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, note)) << "typing played " << note;
    }
}

TEST_F (KeyboardFocus, ArrowKeysAfterAPickInAChoiceBoxLeaveTheChoiceAlone)
{
    auto& rhythmBox = *panel().choiceBoxes[ParamIndex::rytm];
    click (rhythmBox, [&rhythmBox] { rhythmBox.setSelectedItemIndex (2, juce::sendNotificationSync); });
    const float rhythm = processor.rawParams[ParamIndex::rytm]->load();

    for (const int key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::downKey })
        window.peer().pressKey (key);
    dispatchPendingMessages();

    EXPECT_EQ (rhythmBox.getSelectedItemIndex(), 2);
    EXPECT_EQ (processor.rawParams[ParamIndex::rytm]->load(), rhythm);
}

TEST_F (KeyboardFocus, TheTextBoxKeepsTheKeyboardWhenTheLanguageSwitchRebuildsThePanel)
{
    click (panel().textBox);
    for (const char* language : { "English", "Swedish" })
    {
        click (editor.languageButton, [this] { editor.languageButton.triggerClick(); });
        EXPECT_TRUE (panel().textBox.hasKeyboardFocus (false)) << "the new " << language << " panel's text box";

        panel().textBox.clear();
        type ("ord");
        EXPECT_EQ (panel().textBox.getText(), "ord") << language;
    }
}
