#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Keeps the computer keyboard with the text box in a window that a host holds. A host's window
    manager takes the window system's focus for the host's frame at every click inside the window,
    a little after the framework has taken it for the window itself; keys then reach the host.
    After every click or pick that ends inside the window (a mouse button let go over it, a menu's
    item included), the keeper watches for a short while, until the window manager's change has
    settled: focus that sits on the frame around the window comes back to the window, and the
    framework's keyboard focus goes back to the text box. Clicks outside the window start nothing,
    and focus that another top-level window holds is never taken.

    A host whose frame keeps the window system's focus without a focus window of its own (a Qt
    host, say) has the keys of a pointer resting over the window delivered to the window, while
    no component in it holds the keyboard, right after the window opens: the first such key makes
    the text box take the keyboard, and is typed there. Opening the window takes nothing. */
class KeyboardKeeper : private juce::MouseListener,
                       private juce::KeyListener,
                       private juce::ComponentListener,
                       private juce::Timer
{
public:
    /** Watches the clicks in window and all its children; textBox gives the component that is to
        keep the keyboard (or nullptr while there is none). */
    KeyboardKeeper (juce::Component& window, std::function<juce::Component*()> textBox);
    ~KeyboardKeeper() override;

    /** Watches the focus for a while from now, as after a click. */
    void watch();

    /** One look at the focus: brings it back to the text box where it has gone astray. */
    void bringFocusBack();

private:
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    /** Keys that nothing in the window took: those that reach the window's native window while no
        component of it holds the keyboard go to the text box. */
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    /** The keys come to the component that holds the native window: the listener moves with it. */
    void componentParentHierarchyChanged (juce::Component&) override;
    void listenToKeysOf (juce::Component* topLevel);

    juce::Component& window;
    std::function<juce::Component*()> textBox;
    juce::Component::SafePointer<juce::Component> keysFrom;
    int looksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardKeeper)
};
