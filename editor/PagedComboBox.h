#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/** A combo box for a long list: its list opens inside the window as one page, under the box (over
    it where there is more room there), as many rows high as the window holds, with the chosen
    item highlighted in the middle of the page. Up and Down move the highlight from item to item
    over the headings and keep it in sight; Page Up, Page Down, Home and End move it by a page or
    to an end. Return or a click on a row picks; Escape, or a click anywhere else in the window,
    closes the list and changes nothing. The wheel and the scroll bar scroll, and every row that
    is shown can be clicked: nothing covers a row. A press on the box can go on as a drag onto a
    row and pick it where it is let go. The list is the window's modal component while it is
    open, so keys reach it wherever the keyboard focus is, and it never takes the focus.

    The list lives no longer than what it was opened for: it closes, changing nothing, when the
    box's item changes from elsewhere (a host's program change, say), when the window goes off the
    screen, and when the instrument loses the keyboard as the framework's own menus judge it. */
class PagedComboBox : public juce::ComboBox
{
public:
    PagedComboBox() = default;

    /** Opens the list inside the window that holds the box. */
    void showPopup() override;

    /** A click on the box while its list is open closes the list; a drag from the box moves the
        list's highlight, and letting go picks. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The open list: a child of the window named "menu", as the framework names its menus. */
    class List : public juce::Component,
                 private juce::ScrollBar::Listener,
                 private juce::Timer
    {
    public:
        explicit List (PagedComboBox& owner);
        ~List() override;

        /** The item that Return picks, or 0 when none is highlighted. */
        int getHighlightedItemId() const noexcept;

        /** Where the row of an item is, in the list's coordinates; empty when it is not shown. */
        juce::Rectangle<int> getRowBounds (int itemId) const;

        int getNumRowsShown() const noexcept { return rowsShown; }

        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void inputAttemptWhenModal() override;

        /** The box's own mouse events reach it while the list is modal: a press on the box goes on
            into the list. */
        bool canModalEventBeSentToComponent (const juce::Component*) override;

        /** One look at what the list was opened for, as the framework's menus look 20 times a
            second: closes the list when its item changed, or its window went away. */
        void timerCallback() override;

    private:
        friend class PagedComboBox;

        struct Row
        {
            juce::String text;
            int itemId = 0;          // 0 for a heading
            bool enabled = false;    // a heading or a disabled item cannot be picked
        };

        /** Reads the box's items, places the page in the window and shows the chosen item. */
        void open (juce::Component& window);

        /** Closes the list and picks an item; none (0), or one picked while the box's item changed
            from elsewhere, changes nothing. */
        void close (int pickedItemId);

        /** A press that began on the box, dragged to a point on the screen, and let go there. */
        void followPress (juce::Point<int> screenPosition);
        void endPress (juce::Point<int> screenPosition);

        /** Picks the item of the row at a point of the list, if it has one that can be picked. */
        void pickAt (juce::Point<int> position);

        /** Whether the window is still where the musician uses it: on the screen, and holding the
            keyboard as the framework's menus judge it, or with the keyboard still inside the
            top-level window around it (where a host's window manager puts it at every click). */
        bool windowIsInUse();
        bool frameworkSeesFocus();

        void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

        int rowAt (juce::Point<int> position) const;
        int indexOfItem (int itemId) const;
        bool canPick (int index) const;
        int pickableFrom (int index, int direction) const;   // the first pickable row from index on, -1 when none
        void highlight (int index, bool keepInSight);
        void scrollTo (int newFirstRow);
        juce::Rectangle<int> rowsArea() const;

        PagedComboBox& owner;
        juce::ScrollBar scrollBar { true };
        std::vector<Row> rows;
        int rowsShown = 0, firstRow = 0, highlighted = -1;
        int openedOn = 0;                 // the box's item when the list opened
        bool pressHasBeenOver = false;    // a press from the box has been dragged over the list
        bool windowHadFocus = false;      // a window of the program has held the keyboard since the list opened
        std::optional<juce::Point<int>> pointerAtRest;   // where the pointer was when it last came in or moved

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
    };

    /** The list while it is open, else nullptr. */
    List* getOpenList() noexcept;

private:
    List list { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PagedComboBox)
};
