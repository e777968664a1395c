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
    is shown can be clicked: nothing covers a row. The list is the window's modal component while
    it is open, so keys reach it wherever the keyboard focus is, and it never takes the focus. */
class PagedComboBox : public juce::ComboBox
{
public:
    PagedComboBox() = default;

    /** Opens the list inside the window that holds the box. */
    void showPopup() override;

    /** The open list: a child of the window named "menu", as the framework names its menus. */
    class List : public juce::Component,
                 private juce::ScrollBar::Listener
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
        void close (int pickedItemId);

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
        std::optional<juce::Point<int>> pointerAtRest;   // where the pointer was when it last came in or moved

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
    };

    /** The list while it is open, else nullptr. */
    List* getOpenList() noexcept;

private:
    List list { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PagedComboBox)
};
