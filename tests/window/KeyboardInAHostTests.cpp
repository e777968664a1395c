#include "tests/window/EmbeddedEditor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <optional>
#include <vector>

// Typing in a window that a host holds, under a window manager. The window manager gives the
// keyboard to the host's window at every click inside the editor, a little after the framework
// took it for its own window; a menu in a window of its own takes it too. After any click or pick
// in the editor, typing must reach the text box all the same, and a click in another window must
// keep the keyboard there.

using windowtest::EmbeddedEditor;

namespace
{
    constexpr int afterClickMs = 250;   // the musician starts typing a moment after the click
    const juce::String word ("bony");

    /** Types the word and tells whether it reached the text box. */
    ::testing::AssertionResult typingArrives (EmbeddedEditor& window)
    {
        EmbeddedEditor::pump (afterClickMs);
        const auto before = window.panel().textBox.getText();
        window.type (word);
        const auto after = window.panel().textBox.getText();
        if (after.length() == before.length() + word.length() && after.contains (word))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the text box went from \"" << before << "\" to \"" << after << "\"";
    }

    /** What a window manager and a GTK host do a moment after a click in the editor: the host's
        own window takes the keyboard, after the framework took it for the editor's window. */
    void hostTakesTheKeyboard (EmbeddedEditor& window)
    {
        XSetInputFocus (window.hostDisplay(), window.hostWindow(), RevertToParent, CurrentTime);
        XSync (window.hostDisplay(), False);
    }

    juce::Point<int> centreOf (RostverkEditor& editor, juce::Component& c)
    {
        return editor.getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    /** Where the second row of an open list is: the second choice, or the first sound under the
        first heading of the sound menu's page. */
    std::optional<juce::Point<int>> secondRowOf (RostverkEditor& editor, juce::Component* menu)
    {
        if (auto* page = dynamic_cast<PagedComboBox::List*> (menu))
        {
            const auto firstSound = page->getRowBounds (1);
            if (firstSound.isEmpty())
                return {};
            return editor.getLocalPoint (page, firstSound.getCentre());
        }
        if (menu == nullptr || menu->getNumChildComponents() < 2)
            return {};
        return centreOf (editor, *menu->getChildComponent (1));
    }

    struct Click
    {
        const char* what;
        std::function<void (EmbeddedEditor&)> make;
    };

    const std::vector<Click> clicks {
        { "a voice-group button", [] (EmbeddedEditor& w) { w.click (*w.panel().groupButtons[10]); } },
        { "a row of the sound list", [] (EmbeddedEditor& w)
          {
              auto& list = w.panel().presetList;
              w.click (w.editor().getLocalPoint (&list, juce::Point<int> (100, list.getRowHeight() * 2 + 10)));
          } },
        { "a knob drag", [] (EmbeddedEditor& w)
          {
              const auto centre = centreOf (w.editor(), w.panel().knobs[ParamIndex::gate]->slider);
              w.drag (centre, centre.translated (0, -40));
          } },
        { "the previous sound", [] (EmbeddedEditor& w) { w.click (w.panel().prevButton); } },
        { "the next sound", [] (EmbeddedEditor& w) { w.click (w.panel().nextButton); } },
        { "a section die", [] (EmbeddedEditor& w) { w.click (w.panel().pitchDice); } },
        { "the group die", [] (EmbeddedEditor& w) { w.click (w.panel().groupDice); } },
        { "the word dice", [] (EmbeddedEditor& w) { w.click (w.panel().wordDiceButton); } },
        { "FRYS", [] (EmbeddedEditor& w) { w.click (w.panel().frysButton); } },
        { "undo", [] (EmbeddedEditor& w) { w.click (w.panel().undoButton); } },
        { "a key of the on-screen keyboard", [] (EmbeddedEditor& w)
          {
              auto& keys = w.panel().keyboard;
              w.click (w.editor().getLocalPoint (&keys, juce::Point<int> (keys.getWidth() / 2, keys.getHeight() - 10)));
          } },
        { "the logo and the About card", [] (EmbeddedEditor& w)
          {
              w.click (w.panel().logoArea.getCentre());
              w.click (w.panel().logoArea.getCentre());
          } },
        { "the language switch", [] (EmbeddedEditor& w)
          {
              w.click (w.editor().languageButton);
              EmbeddedEditor::pump (200);   // the panel is rebuilt after the click
          } },
    };

    /** Every choice box by its parameter, and the sound menu. */
    std::vector<std::pair<juce::String, juce::ComboBox*>> choiceBoxesOf (RostverkPanel& panel)
    {
        std::vector<std::pair<juce::String, juce::ComboBox*>> boxes { { "the sound menu", &panel.presetBox } };
        for (int i = 0; i < numParams; ++i)
            if (auto& box = panel.choiceBoxes[(size_t) i])
                boxes.emplace_back (getParamDescriptors()[i].id, box.get());
        return boxes;
    }
}

// Each kind of click twice: once as the window manager leaves the keyboard, once when the host's
// window takes it after the click.
TEST (KeyboardInAHost, TypingReachesTheTextBoxAfterEveryKindOfClick)
{
    EmbeddedEditor window;
    window.click (window.panel().textBox);

    for (int round = 0; round < 2; ++round)
        for (const auto& click : clicks)
        {
            click.make (window);
            if (round == 1)
                hostTakesTheKeyboard (window);
            EXPECT_TRUE (typingArrives (window)) << "after " << click.what << (round == 1 ? ", when the host took the keyboard" : "");
        }
}

// The list opens inside the editor, never in a window of its own; after a pick, typing goes to
// the text box and the arrow keys leave the choice alone.
TEST (KeyboardInAHost, TypingReachesTheTextBoxAfterAPickInEveryChoiceBox)
{
    EmbeddedEditor window;
    window.click (window.panel().textBox);
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();

    for (const auto& [what, boxPointer] : choiceBoxesOf (window.panel()))
    {
        auto& box = *boxPointer;

        // The list opens at a click on the box. A slow machine can take the button's release
        // for one outside the list, which closes it again: then the box is clicked once more.
        juce::Component::SafePointer<juce::Component> menu;
        juce::Point<int> row;
        for (int attempt = 0; attempt < 3 && menu == nullptr; ++attempt)
        {
            window.click (box);
            EmbeddedEditor::pumpUntil ([&] { return window.openList() != nullptr; });
            menu = window.openList();
            const auto second = secondRowOf (window.editor(), menu);
            if (! second.has_value())
                break;

            // A musician's pointer rests on the row before the click.
            row = *second;
            window.moveTo (row);
            EmbeddedEditor::pump (150);
            if (window.openList() != menu.getComponent())
                menu = nullptr;
        }
        ASSERT_NE (menu, nullptr) << what << ": no list inside the window";
        ASSERT_TRUE (secondRowOf (window.editor(), menu).has_value()) << what;
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows) << what;
        if (&box == &window.panel().presetBox || what == "rytm")
            editortest::writePng (window.editor().createComponentSnapshot (window.editor().getLocalBounds()),
                                  "menu-" + (what == "rytm" ? what : juce::String ("sounds")) + ".png");

        window.click (row);
        hostTakesTheKeyboard (window);
        ASSERT_TRUE (EmbeddedEditor::pumpUntil ([&] { return window.openList() == nullptr; })) << what << ": the list stayed open";
        EXPECT_TRUE (typingArrives (window)) << "after a pick in " << what;

        const int picked = box.getSelectedId();
        window.pressKey ("Up");
        window.pressKey ("Down");
        window.pressKey ("Down");
        EXPECT_EQ (box.getSelectedId(), picked) << "arrow keys after a pick in " << what;
    }
}

namespace
{
    constexpr int openingSettlesMs = 800;   // longer than the editor watches the focus after a click

    ::Window focusOf (EmbeddedEditor& window)
    {
        ::Window focus = 0;
        int revertTo = 0;
        XGetInputFocus (window.hostDisplay(), &focus, &revertTo);
        return focus;
    }

    juce::Point<int> overTheTextBox (EmbeddedEditor& window)
    {
        return centreOf (window.editor(), window.panel().textBox);
    }
}

// The window manager gives the keyboard to the host's window, which a host like Qtractor keeps
// when it opens the editor in it: keys then come to the editor's window while the pointer rests
// over it, with nothing in the editor holding the keyboard. Right after the window opens, and
// after it opens again, they reach the text box; opening it takes the keyboard from no one.
TEST (KeyboardInAHost, TypingRightAfterTheWindowOpensReachesTheTextBox)
{
    EmbeddedEditor window;
    for (int opening = 1; opening <= 3; ++opening)
    {
        if (opening > 1)
        {
            window.closeEditor();
            window.openEditor();
        }
        EmbeddedEditor::pump (openingSettlesMs);
        EXPECT_EQ (focusOf (window), window.hostWindow()) << "opening " << opening << " took the keyboard";
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr) << "opening " << opening;

        window.moveTo (overTheTextBox (window));
        EXPECT_TRUE (typingArrives (window)) << "right after opening " << opening;
        EXPECT_TRUE (window.panel().textBox.hasKeyboardFocus (false)) << "opening " << opening;
    }
}

// A host that keeps its keys in a focus window of its own, as GTK hosts such as Ardour do, keeps
// them when the editor opens, the pointer over it or not: its shortcuts go on working until the
// musician clicks in the editor, and from then on typing reaches the text box.
TEST (KeyboardInAHost, AHostWithAFocusWindowOfItsOwnKeepsItsKeysUntilAClickInTheEditor)
{
    EmbeddedEditor window;
    auto* display = window.hostDisplay();
    const ::Window hostFocus = XCreateWindow (display, window.hostWindow(), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                              CopyFromParent, 0, nullptr);
    XSelectInput (display, hostFocus, KeyPressMask);
    XMapWindow (display, hostFocus);
    XSync (display, False);

    const auto keysTheHostGot = [display, hostFocus]
    {
        int count = 0;
        XEvent event;
        while (XCheckTypedWindowEvent (display, hostFocus, KeyPress, &event) == True)
            ++count;
        return count;
    };

    for (int opening = 1; opening <= 2; ++opening)
    {
        window.closeEditor();
        XSetInputFocus (display, hostFocus, RevertToParent, CurrentTime);
        XSync (display, False);
        window.openEditor();
        EmbeddedEditor::pump (openingSettlesMs);
        EXPECT_EQ (focusOf (window), hostFocus) << "opening " << opening << " took the keyboard from the host";

        window.moveTo (overTheTextBox (window));
        keysTheHostGot();
        const auto before = window.panel().textBox.getText();
        window.type (word);
        EXPECT_EQ (window.panel().textBox.getText(), before) << "opening " << opening;
        EXPECT_EQ (keysTheHostGot(), word.length()) << "opening " << opening;
    }

    window.click (*window.panel().groupButtons[2]);
    EXPECT_TRUE (typingArrives (window)) << "after a click in the editor";
    XDestroyWindow (display, hostFocus);
    XSync (display, False);
}

// A click in the editor and then at once in another program's window: the keyboard stays with
// that window, whatever the editor does to keep the typing after its own click.
TEST (KeyboardInAHost, AClickInAnotherWindowKeepsTheKeyboardThere)
{
    EmbeddedEditor window;
    auto* display = window.hostDisplay();
    const int screen = DefaultScreen (display);
    const auto editorAt = window.editorScreenPosition();

    const ::Window other = XCreateSimpleWindow (display, RootWindow (display, screen), editorAt.x + 1250, 100, 300, 200, 0,
                                                WhitePixel (display, screen), WhitePixel (display, screen));
    XStoreName (display, other, "another program");
    XSelectInput (display, other, KeyPressMask | FocusChangeMask);
    XMapWindow (display, other);
    XSync (display, False);
    EmbeddedEditor::pump (500);   // mapped and placed by the window manager

    ::Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates (display, other, RootWindow (display, screen), 150, 100, &x, &y, &child);

    window.click (window.panel().textBox);
    window.click (*window.panel().groupButtons[4]);
    window.moveTo (juce::Point<int> (x, y) - editorAt);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    EmbeddedEditor::pump (1000);

    ::Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);
    EXPECT_EQ (focus, other);

    const auto before = window.panel().textBox.getText();
    window.type (word);
    EXPECT_EQ (window.panel().textBox.getText(), before);

    XDestroyWindow (display, other);
    XSync (display, False);
}
