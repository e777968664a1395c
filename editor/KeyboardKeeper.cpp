/*
 * Keeps the keyboard with the text box while the window sits in a host. A mouse listener on the
 * window and its children starts a watch at each release: one look at once, then one every 40 ms
 * until the count runs out. Each look asks the platform to take focus back from the host's frame,
 * then gives the framework focus to the box. A key listener follows the window's top-level
 * component and sends keys that no component of the window took to the box.
 */
#include "editor/KeyboardKeeper.h"

#include "platform/Platform.h"

namespace
{
    constexpr int lookIntervalMs = 40;   // how often the focus is looked at after a click
    constexpr int looksPerClick = 15;    // about 600 ms: window managers settle well within that
}

KeyboardKeeper::KeyboardKeeper (juce::Component& w, std::function<juce::Component*()> box)
    : window (w), textBox (std::move (box))
{
    window.addMouseListener (this, true);
    window.addComponentListener (this);
}

KeyboardKeeper::~KeyboardKeeper()
{
    // The listener leaves the top-level component first; the safe pointer is null if that
    // component is already gone.
    listenToKeysOf (nullptr);
    window.removeComponentListener (this);
    window.removeMouseListener (this);
}

void KeyboardKeeper::componentParentHierarchyChanged (juce::Component&)
{
    listenToKeysOf (window.getTopLevelComponent());
}

void KeyboardKeeper::listenToKeysOf (juce::Component* topLevel)
{
    if (keysFrom == topLevel)
        return;
    if (keysFrom != nullptr)
        keysFrom->removeKeyListener (this);
    keysFrom = topLevel;
    if (keysFrom != nullptr)
        keysFrom->addKeyListener (this);
}

bool KeyboardKeeper::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto* box = textBox();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Returning false leaves the key alone when the window's own components hold focus or a modal
    // component, such as an open list, is up.
    if (box == nullptr || ! box->isShowing() || juce::Component::getCurrentlyModalComponent() != nullptr
        || (focused != nullptr && (focused == &window || window.isParentOf (focused))))
        return false;

    box->grabKeyboardFocus();
    // The key is forwarded only if the box really took focus.
    return box->hasKeyboardFocus (false) && box->keyPressed (key);
}

void KeyboardKeeper::mouseUp (const juce::MouseEvent&)
{
    watch();
}

void KeyboardKeeper::watch()
{
    looksLeft = looksPerClick;
    bringFocusBack();
    startTimer (lookIntervalMs);
}

void KeyboardKeeper::timerCallback()
{
    // Counting from 15 down to 0 gives 15 timed looks, the last of which still looks, plus the one
    // in watch: 16 in all.
    if (--looksLeft <= 0)
        stopTimer();
    bringFocusBack();
}

void KeyboardKeeper::bringFocusBack()
{
    auto* box = textBox();
    auto* peer = window.getPeer();
    if (box == nullptr || peer == nullptr || ! box->isShowing())
        return;

    platform::takeKeyboardBackFromFrame (peer->getNativeHandle());

    // Grabbing only while the native window is focused leaves other top-level windows their focus.
    if (peer->isFocused() && ! box->hasKeyboardFocus (false))
        box->grabKeyboardFocus();
}
