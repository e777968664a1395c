#include "tests/window/EmbeddedEditor.h"

#include "bank/FactoryBank.h"

#include <X11/Xlib.h>

#include <functional>
#include <optional>

// The sound menu as a musician meets it in a host's window, every input through XTest: its list
// opens as a full page with the current sound highlighted and in sight, whichever of the 205 sounds
// is current; the arrow keys move one sound from there, Return loads, Escape changes nothing, and
// every row the page shows can be clicked.

using windowtest::EmbeddedEditor;

namespace
{
    constexpr int minimumRows = 10;
    const int lastSound = (int) getFactoryBank().size() - 1;

    /** The first sound of the second voice group: a heading lies just above it. */
    int firstOfSecondGroup()
    {
        const auto& bank = getFactoryBank();
        for (size_t i = 1; i < bank.size(); ++i)
            if (bank[i].group != bank[0].group)
                return (int) i;
        return 1;
    }

    PagedComboBox::List* soundList (EmbeddedEditor& window)
    {
        return dynamic_cast<PagedComboBox::List*> (window.openList());
    }

    /** Makes a sound the current one, as the host's program change does, and lets the panel show it. */
    void makeCurrent (EmbeddedEditor& window, int sound)
    {
        window.processor.selectPreset (sound);
        EXPECT_TRUE (EmbeddedEditor::pumpUntil ([&] { return window.panel().presetBox.getSelectedId() == sound + 1; }))
            << "the sound menu does not show sound " << sound;
    }

    /** Clicks the sound menu open and checks the page it shows: at least ten rows, the current
        sound's row highlighted and on it. */
    PagedComboBox::List* openSoundMenu (EmbeddedEditor& window, int current)
    {
        window.click (window.panel().presetBox);
        EmbeddedEditor::pumpUntil ([&] { return soundList (window) != nullptr; });
        auto* list = soundList (window);
        if (list == nullptr)
        {
            ADD_FAILURE() << "sound " << current << ": no list opened inside the window";
            return nullptr;
        }
        EXPECT_GE (list->getNumRowsShown(), minimumRows) << "sound " << current;
        EXPECT_GE (list->getHeight(), minimumRows * 20) << "sound " << current;
        EXPECT_FALSE (list->getRowBounds (current + 1).isEmpty()) << "sound " << current << " is out of sight";

        EmbeddedEditor::pump (200);   // the pointer rests on the box, where the click left it
        EXPECT_EQ (list->getHighlightedItemId(), current + 1) << "sound " << current;
        return list;
    }

    juce::Point<int> rowCentre (EmbeddedEditor& window, PagedComboBox::List& list, int itemId)
    {
        return window.editor().getLocalPoint (&list, list.getRowBounds (itemId).getCentre());
    }

    /** The centre of a heading that the page shows, in the editor's coordinates. */
    std::optional<juce::Point<int>> headingShown (EmbeddedEditor& window, PagedComboBox::List& list)
    {
        const auto& bank = getFactoryBank();
        for (size_t i = 1; i < bank.size(); ++i)
        {
            const auto firstOfGroup = list.getRowBounds ((int) i + 1);
            if (bank[i].group != bank[i - 1].group && firstOfGroup.getY() > firstOfGroup.getHeight())
                return window.editor().getLocalPoint (&list, firstOfGroup.translated (0, -firstOfGroup.getHeight()).getCentre());
        }
        return {};
    }

    /** Whether the sound loaded and the panel shows it. */
    ::testing::AssertionResult loads (EmbeddedEditor& window, int sound)
    {
        const bool shown = EmbeddedEditor::pumpUntil ([&]
        {
            return window.processor.currentPreset.load() == sound && window.panel().lastPresetShown == sound;
        });
        if (shown)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "loaded " << window.processor.currentPreset.load() << ", not " << sound;
    }
}

// From the first sound, one in the middle, the first of a group (a heading above it) and the
// last ones: the arrow key moves the highlight one sound, in sight, and Return loads it.
TEST (SoundMenuInAHost, ArrowKeysMoveOneSoundFromTheCurrentOneAndReturnLoadsIt)
{
    const int middle = lastSound / 2, groupStart = firstOfSecondGroup();
    struct Case { int current; const char* key; int loaded; };
    const Case cases[] = {
        { 0, "Down", 1 },
        { 0, "Up", 0 },                               // nothing above the first sound
        { middle, "Down", middle + 1 },
        { middle, "Up", middle - 1 },
        { groupStart, "Up", groupStart - 1 },         // over the heading
        { lastSound - 1, "Down", lastSound },
        { lastSound, "Up", lastSound - 1 },
        { lastSound, "Down", lastSound },             // nothing below the last sound
    };

    EmbeddedEditor window;
    window.click (window.panel().textBox);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " from sound " + juce::String (c.current));
        makeCurrent (window, c.current);
        auto* list = openSoundMenu (window, c.current);
        ASSERT_NE (list, nullptr);
        if (c.current == 0 || c.current == middle || c.current == lastSound)
            editortest::writePng (window.editor().createComponentSnapshot (window.editor().getLocalBounds()),
                                  "menu-sounds-" + juce::String (c.current + 1).paddedLeft ('0', 3) + ".png");

        window.pressKey (c.key);
        EXPECT_EQ (list->getHighlightedItemId(), c.loaded + 1);
        EXPECT_FALSE (list->getRowBounds (c.loaded + 1).isEmpty()) << "the highlight went out of sight";

        window.pressKey ("Return");
        EXPECT_EQ (window.openList(), nullptr) << "the list stayed open";
        EXPECT_TRUE (loads (window, c.loaded));
    }

    // Typing goes on in the text box after the last pick.
    XSetInputFocus (window.hostDisplay(), window.hostWindow(), RevertToParent, CurrentTime);
    XSync (window.hostDisplay(), False);
    EmbeddedEditor::pump (250);
    const auto before = window.panel().textBox.getText();
    window.type ("ny");
    EXPECT_EQ (window.panel().textBox.getText(), before + "ny");
}

// A walk down and back through a whole page and more keeps the highlight in sight all the way.
TEST (SoundMenuInAHost, TheHighlightStaysInSightAllTheWayDownAndUp)
{
    EmbeddedEditor window;
    makeCurrent (window, 0);
    auto* list = openSoundMenu (window, 0);
    ASSERT_NE (list, nullptr);

    const int steps = list->getNumRowsShown() + 10;
    for (int step = 1; step <= steps; ++step)
    {
        window.pressKey ("Down");
        ASSERT_EQ (list->getHighlightedItemId(), step + 1);
        ASSERT_FALSE (list->getRowBounds (step + 1).isEmpty()) << "down to sound " << step;
    }
    for (int step = steps - 1; step >= 0; --step)
    {
        window.pressKey ("Up");
        ASSERT_EQ (list->getHighlightedItemId(), step + 1);
        ASSERT_FALSE (list->getRowBounds (step + 1).isEmpty()) << "up to sound " << step;
    }
    window.pressKey ("Escape");
}

// Escape, a click outside the list and a click on the box close it and leave the sound alone;
// a click on the first or the last row that the page shows loads that row's sound.
TEST (SoundMenuInAHost, EscapeKeepsTheSoundAndEveryShownRowCanBeClicked)
{
    EmbeddedEditor window;
    for (const int current : { 0, lastSound / 2, lastSound })
    {
        SCOPED_TRACE ("sound " + juce::String (current));
        struct Close { const char* how; std::function<void (EmbeddedEditor&)> close; };
        const Close closes[] = {
            { "Escape", [] (EmbeddedEditor& w) { w.pressKey ("Down"); w.pressKey ("Escape"); } },
            { "a click beside the list", [] (EmbeddedEditor& w) { w.click (juce::Point<int> (1100, 400)); } },
            { "a click on the box", [] (EmbeddedEditor& w) { w.click (w.panel().presetBox); } },
        };
        for (const auto& c : closes)
        {
            makeCurrent (window, current);
            ASSERT_NE (openSoundMenu (window, current), nullptr) << c.how;
            c.close (window);
            EmbeddedEditor::pump (100);
            EXPECT_EQ (window.openList(), nullptr) << c.how;
            EXPECT_EQ (window.processor.currentPreset.load(), current) << c.how;
        }

        for (const bool lastRow : { false, true })
        {
            makeCurrent (window, current);
            auto* list = openSoundMenu (window, current);
            ASSERT_NE (list, nullptr);

            // The first or last item row the page shows (a heading may be the very first row).
            std::vector<int> shown;
            for (int id = 1; id <= lastSound + 1; ++id)
                if (! list->getRowBounds (id).isEmpty())
                    shown.push_back (id);
            ASSERT_FALSE (shown.empty());
            const int target = lastRow ? shown.back() : shown.front();

            window.moveTo (rowCentre (window, *list, target));
            EmbeddedEditor::pump (300);   // resting there scrolls nothing
            ASSERT_EQ (window.openList(), list);
            EXPECT_FALSE (list->getRowBounds (target).isEmpty()) << "the row moved away under the pointer";
            window.click (rowCentre (window, *list, target));
            EXPECT_EQ (window.openList(), nullptr);
            EXPECT_TRUE (loads (window, target - 1)) << (lastRow ? "the last" : "the first") << " row shown";
        }
    }
}

// While the list is open, what it was opened for goes away: the host hides its window (as Ardour
// does when the musician closes it) and shows it again, the host changes the program, another
// program takes the keyboard. The list closes, and neither Return nor Escape loads a sound the
// musician did not pick after the change. While the musician is at it (the pointer resting, a
// click on a heading, the host's window taking the keyboard after the click), it stays open.
TEST (SoundMenuInAHost, TheListLastsAsLongAsWhatItWasOpenedFor)
{
    constexpr int current = 40, hostsPick = 120;
    struct Case { const char* what; std::function<void (EmbeddedEditor&, PagedComboBox::List&)> act; bool staysOpen; int loaded; };
    const Case cases[] = {
        { "the host hides its window and shows it again", [] (EmbeddedEditor& w, PagedComboBox::List&)
          {
              w.showHostWindow (false);
              w.showHostWindow (true);
          }, false, current },
        { "a program change, then Return", [] (EmbeddedEditor& w, PagedComboBox::List&)
          {
              w.pressKey ("Down");
              w.processor.setCurrentProgram (hostsPick);
              w.pressKey ("Return");
          }, false, hostsPick },
        { "a program change, shown, then Return", [] (EmbeddedEditor& w, PagedComboBox::List&)
          {
              w.processor.setCurrentProgram (hostsPick);
              EmbeddedEditor::pump (150);
              w.pressKey ("Return");
          }, false, hostsPick },
        { "a program change, then Escape", [] (EmbeddedEditor& w, PagedComboBox::List&)
          {
              w.processor.setCurrentProgram (hostsPick);
              w.pressKey ("Escape");
          }, false, hostsPick },
        { "another program's window takes the keyboard", [] (EmbeddedEditor& w, PagedComboBox::List&)
          {
              auto* display = w.hostDisplay();
              const auto other = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 200, 100, 0, 0, 0);
              XMapWindow (display, other);
              ASSERT_TRUE (EmbeddedEditor::pumpUntil ([display, other]
              {
                  XWindowAttributes attributes;
                  return XGetWindowAttributes (display, other, &attributes) != 0 && attributes.map_state == IsViewable;
              })) << "the window manager did not map the other window";
              XSetInputFocus (display, other, RevertToParent, CurrentTime);
              XSync (display, False);
              EmbeddedEditor::pump (300);
              XDestroyWindow (display, other);
              XSync (display, False);
          }, false, current },
        { "the pointer rests", [] (EmbeddedEditor&, PagedComboBox::List&) { EmbeddedEditor::pump (500); }, true, current },
        { "the host's window takes the keyboard", [] (EmbeddedEditor& w, PagedComboBox::List&)
          {
              XSetInputFocus (w.hostDisplay(), w.hostWindow(), RevertToParent, CurrentTime);
              XSync (w.hostDisplay(), False);
              EmbeddedEditor::pump (500);
          }, true, current },
        { "a click on a heading", [] (EmbeddedEditor& w, PagedComboBox::List& list)
          {
              const auto heading = headingShown (w, list);
              ASSERT_TRUE (heading.has_value());
              w.click (*heading);
              EmbeddedEditor::pump (500);
          }, true, current },
    };

    EmbeddedEditor window;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeCurrent (window, current);
        auto* list = openSoundMenu (window, current);
        ASSERT_NE (list, nullptr);
        c.act (window, *list);
        EXPECT_EQ (window.openList() != nullptr, c.staysOpen);
        if (c.staysOpen)
        {
            window.pressKey ("Down");
            window.pressKey ("Return");
            EXPECT_EQ (window.openList(), nullptr) << "the list took no keys";
            EXPECT_TRUE (loads (window, c.loaded + 1));
            continue;
        }
        EmbeddedEditor::pump (200);
        EXPECT_TRUE (loads (window, c.loaded));
        window.pressKey ("Return");   // nothing open: nothing to pick
        EXPECT_TRUE (loads (window, c.loaded));
    }
}

// A press on the box, dragged onto a row of the list that it opens and let go there, picks that
// row, as in every desktop's drop-down list. Let go on the box or on a heading, it leaves the
// list open; let go beside the list after passing over it, it closes the list and changes nothing.
TEST (SoundMenuInAHost, APressOnTheBoxDraggedOntoARowPicksItWhereItIsLetGo)
{
    constexpr int current = 100;
    enum class Target { threeRowsDown, bottomRow, box, heading, beside };
    struct Case { const char* what; Target target; bool staysOpen; };
    const Case cases[] = {
        { "three rows down", Target::threeRowsDown, false },
        { "the bottom row", Target::bottomRow, false },
        { "along the box", Target::box, true },
        { "a heading", Target::heading, true },
        { "beside the list, over it on the way", Target::beside, false },
    };

    EmbeddedEditor window;
    auto& box = window.panel().presetBox;
    const auto from = window.editor().getLocalPoint (&box, box.getLocalBounds().getCentre());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeCurrent (window, current);

        // Where the page will be: opened once and closed, it opens the same way again.
        auto* list = openSoundMenu (window, current);
        ASSERT_NE (list, nullptr);
        int bottom = 0;
        for (int id = 1; id <= lastSound + 1; ++id)
            if (! list->getRowBounds (id).isEmpty())
                bottom = id;
        const auto heading = headingShown (window, *list);
        ASSERT_TRUE (heading.has_value());
        const auto to = c.target == Target::threeRowsDown ? rowCentre (window, *list, current + 4)
                      : c.target == Target::bottomRow     ? rowCentre (window, *list, bottom)
                      : c.target == Target::box           ? from.translated (box.getWidth() / 3, 0)
                      : c.target == Target::heading       ? *heading
                                                          : juce::Point<int> (1100, 400);
        window.pressKey ("Escape");

        window.drag (from, to);
        EXPECT_EQ (window.openList() != nullptr, c.staysOpen);
        const int picked = c.target == Target::threeRowsDown ? current + 3
                         : c.target == Target::bottomRow     ? bottom - 1
                                                             : current;
        EXPECT_TRUE (loads (window, picked));
        if (c.staysOpen)
        {
            window.pressKey ("Escape");
            EXPECT_TRUE (loads (window, current));
        }
    }
}
