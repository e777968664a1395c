#include "tests/window/EmbeddedEditor.h"

#include "bank/FactoryBank.h"

#include <X11/Xlib.h>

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
