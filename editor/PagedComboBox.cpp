#include "editor/PagedComboBox.h"

#include "platform/Platform.h"

#include <utility>

namespace
{
    constexpr int rowHeight = 26;         // headings and items alike, so that a page is whole rows
    constexpr int frame = 1;              // the outline around the rows
    constexpr int gapToBox = 2;           // between the box and its list
    constexpr int windowMargin = 2;       // the list keeps this far from the window's edges
    constexpr int scrollBarWidth = 10;
    constexpr int textPadding = 48;       // the tick's column and the margins around an item's text
    constexpr double wheelRows = 1.0;     // rows per wheel step, as the scroll bar counts them
    constexpr int looksPerSecond = 20;    // how often the open list looks at its item and window, as the framework's menus do
}

//==============================================================================
void PagedComboBox::showPopup()
{
    auto* window = getLookAndFeel().getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (this));
    if (window == nullptr || ! isShowing())
    {
        hidePopup();
        return;
    }
    list.open (*window);
}

PagedComboBox::List* PagedComboBox::getOpenList() noexcept
{
    return list.isVisible() ? &list : nullptr;
}

void PagedComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (getOpenList() != nullptr)
        list.close (0);   // and opens no new one
    else
        juce::ComboBox::mouseDown (e);
}

void PagedComboBox::mouseDrag (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseDrag (e);
    if (getOpenList() != nullptr)
        list.followPress (e.getScreenPosition());
}

void PagedComboBox::mouseUp (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseUp (e);
    if (getOpenList() != nullptr)
        list.endPress (e.getScreenPosition());
}

//==============================================================================
PagedComboBox::List::List (PagedComboBox& o)
    : juce::Component ("menu"), owner (o)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);
    setOpaque (true);

    scrollBar.setWantsKeyboardFocus (false);   // hides itself while the page holds every row
    scrollBar.setSingleStepSize (wheelRows);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
}

PagedComboBox::List::~List()
{
    scrollBar.removeListener (this);
}

void PagedComboBox::List::open (juce::Component& window)
{
    rows.clear();
    if (auto* menu = owner.getRootMenu())
        for (juce::PopupMenu::MenuItemIterator it (*menu, false); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                rows.push_back ({ item.text, 0, false });
            else if (item.itemID != 0 && ! item.isSeparator)
                rows.push_back ({ item.text, item.itemID, item.isEnabled });
        }
    if (rows.empty())
    {
        owner.hidePopup();
        return;
    }

    // The page: under the box, or over it where there is more room there, whole rows high.
    setLookAndFeel (&owner.getLookAndFeel());
    if (getParentComponent() != &window)
        window.addChildComponent (this);

    const auto box = window.getLocalArea (&owner, owner.getLocalBounds());
    const auto area = window.getLocalBounds().reduced (windowMargin);
    const int roomBelow = area.getBottom() - (box.getBottom() + gapToBox);
    const int roomAbove = box.getY() - gapToBox - area.getY();
    const bool below = roomBelow >= roomAbove;
    const int rowsFit = juce::jmax (1, ((below ? roomBelow : roomAbove) - 2 * frame) / rowHeight);
    rowsShown = juce::jmin ((int) rows.size(), rowsFit);
    const int height = rowsShown * rowHeight + 2 * frame;

    const auto itemFont = getLookAndFeel().getPopupMenuFont();
    int width = owner.getWidth();
    for (const auto& row : rows)
        width = juce::jmax (width, (row.itemId == 0 ? itemFont.boldened() : itemFont).getStringWidth (row.text) + textPadding);
    width = juce::jmin (width + (rowsShown < (int) rows.size() ? scrollBarWidth : 0), area.getWidth());
    const int x = juce::jlimit (area.getX(), area.getRight() - width, box.getX());
    setBounds (x, below ? box.getBottom() + gapToBox : box.getY() - gapToBox - height, width, height);

    scrollBar.setRangeLimits (0.0, (double) rows.size(), juce::dontSendNotification);

    // The chosen item highlighted in the middle of the page, as near as the ends allow.
    highlighted = indexOfItem (owner.getSelectedId());
    if (! canPick (highlighted))
        highlighted = -1;
    scrollTo (highlighted < 0 ? 0 : highlighted - rowsShown / 2);

    openedOn = owner.getSelectedId();
    pointerAtRest.reset();
    pressHasBeenOver = false;
    windowHadFocus = false;
    setVisible (true);
    toFront (false);
    enterModalState (false);
    startTimerHz (looksPerSecond);
    repaint();
}

void PagedComboBox::List::close (int pickedItemId)
{
    if (! isVisible())
        return;
    stopTimer();
    if (owner.getSelectedId() != openedOn)
        pickedItemId = 0;   // the highlight was chosen against an item that is no longer the box's
    exitModalState (0);
    setVisible (false);

    // As the framework's own list: the box forgets its open list first, then takes the pick.
    owner.hidePopup();
    if (pickedItemId != 0)
        owner.setSelectedId (pickedItemId);
}

int PagedComboBox::List::getHighlightedItemId() const noexcept
{
    return highlighted >= 0 ? rows[(size_t) highlighted].itemId : 0;
}

juce::Rectangle<int> PagedComboBox::List::getRowBounds (int itemId) const
{
    const int index = indexOfItem (itemId);
    if (index < firstRow || index >= firstRow + rowsShown)
        return {};
    const auto area = rowsArea();
    return { area.getX(), area.getY() + (index - firstRow) * rowHeight, area.getWidth(), rowHeight };
}

juce::Rectangle<int> PagedComboBox::List::rowsArea() const
{
    auto area = getLocalBounds().reduced (frame);
    if (rowsShown < (int) rows.size())
        area.removeFromRight (scrollBarWidth);
    return area;
}

void PagedComboBox::List::resized()
{
    scrollBar.setBounds (getLocalBounds().reduced (frame).removeFromRight (scrollBarWidth));
}

void PagedComboBox::List::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    lf.drawPopupMenuBackground (g, getWidth(), getHeight());

    const auto area = rowsArea();
    const int selectedId = owner.getSelectedId();
    for (int i = firstRow; i < firstRow + rowsShown && i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const juce::Rectangle<int> bounds (area.getX(), area.getY() + (i - firstRow) * rowHeight, area.getWidth(), rowHeight);
        if (row.itemId == 0)
            lf.drawPopupMenuSectionHeader (g, bounds, row.text);
        else
            lf.drawPopupMenuItem (g, bounds, false, row.enabled, i == highlighted, row.itemId == selectedId, false,
                                  row.text, {}, nullptr, nullptr);
    }
}

//==============================================================================
int PagedComboBox::List::indexOfItem (int itemId) const
{
    if (itemId == 0)
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].itemId == itemId)
            return (int) i;
    return -1;
}

bool PagedComboBox::List::canPick (int index) const
{
    return index >= 0 && index < (int) rows.size() && rows[(size_t) index].itemId != 0 && rows[(size_t) index].enabled;
}

int PagedComboBox::List::pickableFrom (int index, int direction) const
{
    for (int i = index; i >= 0 && i < (int) rows.size(); i += direction)
        if (canPick (i))
            return i;
    return -1;
}

int PagedComboBox::List::rowAt (juce::Point<int> position) const
{
    const auto area = rowsArea();
    if (! area.contains (position))
        return -1;
    const int index = firstRow + (position.y - area.getY()) / rowHeight;
    return index < (int) rows.size() ? index : -1;
}

void PagedComboBox::List::scrollTo (int newFirstRow)
{
    firstRow = juce::jlimit (0, juce::jmax (0, (int) rows.size() - rowsShown), newFirstRow);
    scrollBar.setCurrentRange ((double) firstRow, (double) rowsShown, juce::dontSendNotification);
    repaint();
}

void PagedComboBox::List::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    const int row = juce::roundToInt (newRangeStart);
    if (row != firstRow)
        scrollTo (row);
}

void PagedComboBox::List::highlight (int index, bool keepInSight)
{
    if (index < 0)
        return;
    highlighted = index;
    if (keepInSight)
    {
        // Upwards onto the first item of a section, its heading comes into sight with it.
        const int top = index > 0 && rows[(size_t) index - 1].itemId == 0 ? index - 1 : index;
        if (top < firstRow)
            scrollTo (top);
        else if (index >= firstRow + rowsShown)
            scrollTo (index - rowsShown + 1);
    }
    repaint();
}

//==============================================================================
bool PagedComboBox::List::keyPressed (const juce::KeyPress& key)
{
    const int last = (int) rows.size() - 1;
    const auto step = [this] (int from, int direction)
    {
        const int next = pickableFrom (from, direction);
        return next >= 0 ? next : highlighted;
    };
    // A page on: the item nearest a page away on this side of it, else the first beyond it.
    const auto page = [&] (int direction)
    {
        const int from = highlighted < 0 ? firstRow : highlighted;
        const int target = juce::jlimit (0, last, from + direction * (rowsShown - 1));
        const int near = pickableFrom (target, -direction);
        return near >= 0 && (near - from) * direction > 0 ? near : step (target, direction);
    };

    if (key.isKeyCode (juce::KeyPress::downKey))
        highlight (highlighted < 0 ? step (firstRow, 1) : step (highlighted + 1, 1), true);
    else if (key.isKeyCode (juce::KeyPress::upKey))
        highlight (highlighted < 0 ? step (firstRow + rowsShown - 1, -1) : step (highlighted - 1, -1), true);
    else if (key.isKeyCode (juce::KeyPress::pageDownKey))
        highlight (page (1), true);
    else if (key.isKeyCode (juce::KeyPress::pageUpKey))
        highlight (page (-1), true);
    else if (key.isKeyCode (juce::KeyPress::homeKey))
        highlight (step (0, 1), true);
    else if (key.isKeyCode (juce::KeyPress::endKey))
        highlight (step (last, -1), true);
    else if (key.isKeyCode (juce::KeyPress::returnKey))
        close (getHighlightedItemId());
    else if (key.isKeyCode (juce::KeyPress::escapeKey))
        close (0);
    else
        return false;
    return true;
}

void PagedComboBox::List::mouseEnter (const juce::MouseEvent& e)
{
    pointerAtRest = e.getScreenPosition();
}

void PagedComboBox::List::mouseMove (const juce::MouseEvent& e)
{
    // A pointer resting where the list opens is no choice: the highlight follows it once it moves.
    const auto previous = std::exchange (pointerAtRest, e.getScreenPosition());
    if (! previous.has_value() || *previous == e.getScreenPosition())
        return;
    const int index = rowAt (e.getPosition());
    if (canPick (index) && index != highlighted)
        highlight (index, false);
}

void PagedComboBox::List::mouseDrag (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void PagedComboBox::List::mouseUp (const juce::MouseEvent& e)
{
    pickAt (e.getPosition());
}

void PagedComboBox::List::pickAt (juce::Point<int> position)
{
    const int index = rowAt (position);
    if (canPick (index))
        close (rows[(size_t) index].itemId);
}

void PagedComboBox::List::followPress (juce::Point<int> screenPosition)
{
    const auto position = getLocalPoint (nullptr, screenPosition);
    if (! getLocalBounds().contains (position))
        return;
    pressHasBeenOver = true;
    const int index = rowAt (position);
    if (canPick (index) && index != highlighted)
        highlight (index, false);
}

// As the framework's lists: let go on a row, the press picks it; on the box or on a heading, it
// leaves the list open, as a click does; anywhere else, after it has been over the list, it closes
// the list and changes nothing.
void PagedComboBox::List::endPress (juce::Point<int> screenPosition)
{
    const auto position = getLocalPoint (nullptr, screenPosition);
    if (getLocalBounds().contains (position))
        pickAt (position);
    else if (pressHasBeenOver && ! owner.reallyContains (owner.getLocalPoint (nullptr, screenPosition), true))
        close (0);
}

void PagedComboBox::List::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    scrollBar.mouseWheelMove (e.getEventRelativeTo (&scrollBar), wheel);
}

// A click elsewhere in the window closes the list and goes on to what was clicked, as with the
// framework's menus.
void PagedComboBox::List::inputAttemptWhenModal()
{
    close (0);
}

bool PagedComboBox::List::canModalEventBeSentToComponent (const juce::Component* target)
{
    return target == &owner || owner.isParentOf (target);
}

//==============================================================================
void PagedComboBox::List::timerCallback()
{
    if (owner.getSelectedId() != openedOn || ! windowIsInUse())
        close (0);
}

bool PagedComboBox::List::windowIsInUse()
{
    auto* peer = getPeer();
    if (peer == nullptr || ! isShowing() || platform::isWindowHidden (peer->getNativeHandle()))
        return false;

    // A host's window manager gives the keyboard to the host's frame at every click in the window,
    // and the window takes it back after the click: while it lies anywhere inside the host's
    // window, the musician is still at the instrument.
    return frameworkSeesFocus() || ! platform::keyboardIsElsewhere (peer->getNativeHandle());
}

// The framework's menus stay open while the program is in the foreground and a component or a
// window of it holds the keyboard, or none has held it since the menu opened.
bool PagedComboBox::List::frameworkSeesFocus()
{
    if (! juce::Process::isForegroundProcess())
        return false;
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return true;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer::getPeer (i)->isFocused())
        {
            windowHadFocus = true;
            return true;
        }
    return ! windowHadFocus;
}
