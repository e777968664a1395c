#include "tests/editor/HeadlessWindow.h"
#include "tests/editor/PanelTestSupport.h"

#include "bank/FactoryBank.h"

// The sound menu's list, driven through its own keys and mouse handlers in a window without a
// display: a full page for every sound of the bank, the current sound highlighted in sight, the
// keys of a drop-down list, and a pointer that only counts once it moves.

using namespace editortest;

namespace
{
    constexpr int minimumRows = 10;
    const int bankSize = (int) getFactoryBank().size();

    class SoundMenu : public HeadlessEditorTest
    {
    protected:
        ~SoundMenu() override
        {
            if (auto* list = panel().presetBox.getOpenList())
                list->exitModalState (0);
        }

        /** Makes a sound current, as a host's program change does, and opens the menu's list. */
        PagedComboBox::List& open (int sound)
        {
            processor.selectPreset (sound);
            panel().timerCallback();
            return openAsIs();
        }

        PagedComboBox::List& openAsIs()
        {
            panel().presetBox.showPopup();
            auto* list = panel().presetBox.getOpenList();
            if (list == nullptr)
                throw std::runtime_error ("the list did not open");
            return *list;
        }

        void press (int keyCode)
        {
            window.peer().pressKey (keyCode);
            dispatchPendingMessages();
        }

        /** The first and last item the page shows. */
        std::pair<int, int> shownItems (PagedComboBox::List& list)
        {
            int first = 0, last = 0;
            for (int id = 1; id <= bankSize; ++id)
                if (! list.getRowBounds (id).isEmpty())
                {
                    first = first == 0 ? id : first;
                    last = id;
                }
            return { first, last };
        }

    };

    /** The first sound of each voice group after the first: a heading lies just above each. */
    std::vector<int> groupStarts()
    {
        std::vector<int> starts;
        const auto& bank = getFactoryBank();
        for (size_t i = 1; i < bank.size(); ++i)
            if (bank[i].group != bank[i - 1].group)
                starts.push_back ((int) i);
        return starts;
    }
}

TEST_F (SoundMenu, EverySoundOpensAFullPageUnderTheBoxWithItsRowHighlightedInSight)
{
    const auto box = editor.getLocalArea (&panel().presetBox, panel().presetBox.getLocalBounds());
    int rows = 0;
    for (int sound = 0; sound < bankSize; ++sound)
    {
        auto& list = open (sound);
        ASSERT_GE (list.getNumRowsShown(), minimumRows) << "sound " << sound;
        if (rows == 0)
            rows = list.getNumRowsShown();
        EXPECT_EQ (list.getNumRowsShown(), rows) << "sound " << sound << ": not a full page";
        EXPECT_TRUE (editor.getLocalBounds().contains (list.getBounds())) << "sound " << sound;
        EXPECT_GE (list.getY(), box.getBottom()) << "sound " << sound << ": the list covers the box";
        EXPECT_EQ (list.getHighlightedItemId(), sound + 1);
        EXPECT_TRUE (list.getLocalBounds().contains (list.getRowBounds (sound + 1))) << "sound " << sound << " is out of sight";
        press (juce::KeyPress::escapeKey);
        ASSERT_EQ (panel().presetBox.getOpenList(), nullptr);
        ASSERT_EQ (processor.currentPreset.load(), sound);
    }
}

// Keys as in a drop-down list, from sounds at the ends, in the middle and at a group's start.
TEST_F (SoundMenu, KeysMoveTheHighlightOverHeadingsAndKeepItInSight)
{
    const int last = bankSize - 1, start = groupStarts().at (3);
    struct Case { const char* what; int current; std::vector<int> keys; int highlighted; };
    const Case cases[] = {
        { "Down", 0, { juce::KeyPress::downKey }, 1 },
        { "Down twice", 5, { juce::KeyPress::downKey, juce::KeyPress::downKey }, 7 },
        { "Up on the first", 0, { juce::KeyPress::upKey }, 0 },
        { "Down on the last", last, { juce::KeyPress::downKey }, last },
        { "Up over a heading", start, { juce::KeyPress::upKey }, start - 1 },
        { "Down over a heading", start - 1, { juce::KeyPress::downKey }, start },
        { "End", 0, { juce::KeyPress::endKey }, last },
        { "Home", last, { juce::KeyPress::homeKey }, 0 },
        { "Page Down and back up", 20, { juce::KeyPress::pageDownKey, juce::KeyPress::pageUpKey }, 20 },
    };

    for (const auto& c : cases)
    {
        auto& list = open (c.current);
        for (const int key : c.keys)
            press (key);
        EXPECT_EQ (list.getHighlightedItemId(), c.highlighted + 1) << c.what;
        EXPECT_FALSE (list.getRowBounds (c.highlighted + 1).isEmpty()) << c.what << ": out of sight";
        press (juce::KeyPress::escapeKey);
        EXPECT_EQ (processor.currentPreset.load(), c.current) << c.what << ", then Escape";
    }

    // A page down moves a page, less a row for context, in sight.
    auto& list = open (0);
    press (juce::KeyPress::pageDownKey);
    const int paged = list.getHighlightedItemId() - 1;
    EXPECT_GE (paged, list.getNumRowsShown() - 3);
    EXPECT_LT (paged, list.getNumRowsShown());
    EXPECT_FALSE (list.getRowBounds (paged + 1).isEmpty());

    // Up onto a group's first sound brings the group's heading into sight with it.
    press (juce::KeyPress::endKey);
    while (list.getHighlightedItemId() - 1 > start)
        press (juce::KeyPress::upKey);
    EXPECT_GT (list.getRowBounds (start + 1).getY(), list.getRowBounds (start + 1).getHeight() / 2) << "the heading is cut off";

    press (juce::KeyPress::returnKey);
    EXPECT_EQ (panel().presetBox.getOpenList(), nullptr);
    EXPECT_EQ (processor.currentPreset.load(), start);
}

TEST_F (SoundMenu, ThePointerHighlightsOnlyOnceItMovesAndAClickPicksTheRowUnderIt)
{
    auto& list = open (40);
    const auto row = [&] (int id) { return list.getRowBounds (id).getCentre().toFloat(); };

    // The list opens under a resting pointer: the current sound stays highlighted.
    list.mouseEnter (mouseEventAt (list, row (38)));
    list.mouseMove (mouseEventAt (list, row (38)));
    EXPECT_EQ (list.getHighlightedItemId(), 41);

    list.mouseMove (mouseEventAt (list, row (39)));
    EXPECT_EQ (list.getHighlightedItemId(), 39);

    // The wheel scrolls the page; a click picks what is under the pointer then.
    for (int step = 0; step < 4; ++step)
        list.mouseWheelMove (mouseEventAt (list, row (39)), { 0.0f, -0.5f, false, false, false });
    dispatchPendingMessages();
    EXPECT_TRUE (list.getRowBounds (39).isEmpty()) << "the wheel did not scroll";
    const auto top = shownItems (list).first;
    list.mouseUp (mouseEventAt (list, list.getRowBounds (top).getCentre().toFloat()));
    dispatchPendingMessages();
    EXPECT_EQ (panel().presetBox.getOpenList(), nullptr);
    EXPECT_EQ (processor.currentPreset.load(), top - 1);
}

// A host changes the program while the list is open, with the musician's highlight elsewhere:
// Return after it loads nothing, whether the panel has shown the host's sound yet or not.
TEST_F (SoundMenu, APickNeverUndoesASoundChangedElsewhereWhileTheListWasOpen)
{
    constexpr int current = 40, hostsPick = 120;
    for (const bool shown : { false, true })
    {
        open (current);
        press (juce::KeyPress::downKey);
        processor.setCurrentProgram (hostsPick);
        if (shown)
            panel().timerCallback();
        press (juce::KeyPress::returnKey);
        EXPECT_EQ (panel().presetBox.getOpenList(), nullptr);
        EXPECT_EQ (processor.currentPreset.load(), hostsPick) << (shown ? "shown" : "not shown yet");
        panel().timerCallback();
        EXPECT_EQ (panel().presetBox.getSelectedId(), hostsPick + 1);
    }
}

TEST_F (SoundMenu, ABlendedSoundOpensAtTheTopWithNothingHighlighted)
{
    processor.rollGroupDice();
    ASSERT_LT (processor.currentPreset.load(), 0);
    panel().timerCallback();

    auto& list = openAsIs();
    EXPECT_EQ (list.getHighlightedItemId(), 0);
    EXPECT_EQ (shownItems (list).first, 1);
    press (juce::KeyPress::returnKey);   // nothing highlighted: nothing to pick
    EXPECT_LT (processor.currentPreset.load(), 0);

    auto& again = openAsIs();
    press (juce::KeyPress::downKey);
    EXPECT_EQ (again.getHighlightedItemId(), 1);
}

TEST_F (SoundMenu, TheHighlightedRowIsLitInTheAccentAndHeadingsAreMuted)
{
    auto& list = open (0);
    const auto image = list.createComponentSnapshot (list.getLocalBounds());
    writePng (image, "sound-menu-list.png");

    const auto lit = list.getRowBounds (1);
    EXPECT_TRUE (colourNear (image.getPixelAt (lit.getRight() - 8, lit.getCentreY()), palette::accent));

    const auto plain = list.getRowBounds (2);
    EXPECT_FALSE (colourNear (image.getPixelAt (plain.getRight() - 8, plain.getCentreY()), palette::accent, 40));

    // The heading above the first sound: muted text, nothing in the text colour.
    const auto heading = lit.translated (0, -lit.getHeight());
    int muted = 0, bright = 0;
    for (int y = heading.getY(); y < heading.getBottom(); ++y)
        for (int x = heading.getX(); x < heading.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            muted += colourNear (pixel, palette::muted, 12) ? 1 : 0;
            bright += colourNear (pixel, palette::text, 12) ? 1 : 0;
        }
    EXPECT_GT (muted, 20);
    EXPECT_EQ (bright, 0);
}
