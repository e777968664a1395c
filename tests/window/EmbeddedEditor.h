#pragma once

#include "tests/editor/EditorTestSupport.h"

#include "editor/RostverkEditor.h"
#include "processor/RostverkProcessor.h"

#include <functional>
#include <memory>
#include <vector>

// The editor in real windows on a display with a window manager, put in place as a VST3 host puts
// it. Xlib's types appear here under names of their own, so that a test sees no X macro (X.h's
// KeyPress, None, Bool ...) unless it includes the X headers itself.
struct _XDisplay;

namespace windowtest
{
    using XDisplay = _XDisplay;     // Xlib's Display
    using XWindowId = unsigned long; // Xlib's Window

    /** The framework's own X connection: the one whose errors must never reach a host's handler. */
    XDisplay* frameworkDisplay();

    /** A Swedish editor, on an empty home folder, inside a plain top-level window that a "host"
        made on an X connection of its own, attached to it as JUCE 7's VST3 wrapper attaches an
        editor on Linux: the editor inside a wrapper component, which goes on the desktop with the
        host's window as its parent. Clicks, drags and keys go through XTest on the host's
        connection, as a user at the display would, and let the framework's message loop run after
        every step: what they cause has arrived when they return. Positions are in the editor's
        coordinates. The test's thread is the framework's message thread (the test program's
        main holds the framework's initialiser); nothing runs on it unless the test pumps. */
    class EmbeddedEditor
    {
    public:
        /** Opens the host's window (mapped by the window manager) with the editor shown inside. */
        EmbeddedEditor();

        /** Closes what the test left open, as a host does: the editor, then the host's window. */
        ~EmbeddedEditor();

        RostverkEditor& editor();
        RostverkPanel& panel() { return *editor().panel; }

        XDisplay* hostDisplay() const noexcept { return host; }
        XWindowId hostWindow() const noexcept { return topLevel; }

        /** The framework's native window (its peer) of the editor, a child of the host's window. */
        XWindowId editorWindow() const noexcept { return peerWindow; }

        /** Where the editor's top left corner is on the screen, as the X server has it. */
        juce::Point<int> editorScreenPosition() const;

        /** Runs the framework's message loop (its X events, timers and posted calls) this long. */
        static void pump (int milliseconds);

        /** Runs the message loop until the condition holds; false when the time ran out. */
        static bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 2000);

        void moveTo (juce::Point<int> position);
        void click (juce::Point<int> position);

        /** A click at the centre of a component of the editor. */
        void click (juce::Component& target);

        /** Button 1 held from one point to the other, moved there in a few steps. */
        void drag (juce::Point<int> from, juce::Point<int> to);

        /** Types a text key by key, Shift where the keyboard map needs it; a character that the
            map lacks ("å" on a US map) is put on a spare key for the time it is typed. "\n" is
            Return and "\t" is Tab. */
        void type (const juce::String& text);

        /** Presses and releases one key, named as X names keys, with modifiers before it joined
            by "+": "Return", "BackSpace", "Left", "ctrl+a", "shift+Tab". */
        void pressKey (const juce::String& combination);

        /** The list of a choice box or of the sound menu while it is open: a child of the editor
            named "menu", as the framework names its menus; nullptr while none is open. */
        juce::Component* openList();

        /** The host opens the editor again in its window after closeEditor, as the constructor
            opened it first: a new editor, attached and shown. */
        void openEditor();

        /** The host takes the editor away (a VST3 host's removed()): the editor is deleted, then
            the wrapper's native window. */
        void closeEditor();

        /** The host destroys its window, whether or not the editor is still inside it. */
        void destroyHostWindow();

        /** The host hides its window with the editor inside, or shows it again, as a host does when
            the musician closes the window and opens it again; returns once the editor's window is
            off the screen, or back on it. */
        void showHostWindow (bool shown);

    private:
        class Wrapper;

        void settle();
        bool editorIsViewable() const;
        void pressWith (unsigned int keycode, const std::vector<unsigned int>& modifiers);
        unsigned int spareKeyFor (unsigned long keysym);

        editortest::ScopedInterfaceLanguage savedLanguage;
        editortest::ScopedHome home;
        // Swedish by the preferred languages; a locale that every system has, in which the
        // framework reads typed keys as UTF-8, as in a host.
        const editortest::ScopedEnvironment environment { editortest::locale ("C.UTF-8", "sv") };

    public:
        RostverkProcessor processor;

    private:
        struct CloseConnection
        {
            void operator() (XDisplay*) const;
        };

        // The connection closes last: the wrapper, and with it the editor, goes first.
        std::unique_ptr<XDisplay, CloseConnection> connection;
        XDisplay* host = nullptr;
        XWindowId topLevel = 0, peerWindow = 0;
        std::unique_ptr<Wrapper> wrapper;
        unsigned int spareKeycode = 0;   // a key with no symbols, borrowed for characters the map lacks

        JUCE_DECLARE_NON_COPYABLE (EmbeddedEditor)
    };
}
