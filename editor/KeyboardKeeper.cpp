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
}

KeyboardKeeper::~KeyboardKeeper()
{
    window.removeMouseListener (this);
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

    if (peer->isFocused() && ! box->hasKeyboardFocus (false))
        box->grabKeyboardFocus();
}
