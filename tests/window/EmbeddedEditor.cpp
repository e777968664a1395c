/*
 * Drives the plugin editor in a live X11 session. It opens a display, creates and maps a host
 * top-level window, and puts a Wrapper component holding the processor's editor on the desktop as
 * a child of that window. Input is synthesised through XTest at screen positions found by
 * translating the editor's native window origin. After each step the message loop is pumped so the
 * framework reacts. The constructor needs the mapped host window before openEditor. The destructor
 * closes the editor before destroying the host window. closeEditor and openEditor can be called
 * again in between, sharing host, topLevel, peerWindow, wrapper and the cached spare keycode.
 */
#include "tests/window/EmbeddedEditor.h"

// After every other header: X.h's macros (None, Bool, KeyPress ...) would break them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <vector>

namespace windowtest
{
    namespace
    {
        constexpr int settleMs = 25;          // the framework takes in what one input step caused
        constexpr int windowTimeoutMs = 5000; // the window manager maps a window well within this
        // A drag is sent as this many separate motion events, each followed by a settle.
        constexpr int dragSteps = 8;

        // Every failure is thrown as std::runtime_error, so it ends the test as an exception
        // instead of leaving it to hang.
        [[noreturn]] void fail (const char* what) { throw std::runtime_error (what); }
    }

    /** What JUCE 7.0.5's VST3 wrapper puts on the desktop on Linux (its ContentWrapperComponent):
        an opaque component holding the editor at its top left. Its editor is deleted before its
        native window, which goes with the component itself. */
    class EmbeddedEditor::Wrapper : public juce::Component
    {
    public:
        explicit Wrapper (juce::AudioProcessor& processor)
            : editor (processor.createEditorIfNeeded())
        {
            setOpaque (true);
            setBroughtToFrontOnMouseClick (true);
            if (editor == nullptr)
                fail ("the processor made no editor");

            addAndMakeVisible (*editor);
            editor->setTopLeftPosition (0, 0);
            // The wrapper takes the editor's bounds, so the host window created next can be sized
            // to the editor.
            setBounds (getLocalArea (editor.get(), editor->getLocalBounds()));
        }

        ~Wrapper() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            // The processor is told before the unique_ptr member destroys the editor, and open
            // menus are dismissed first.
            editor->processor.editorBeingDeleted (editor.get());
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    void EmbeddedEditor::CloseConnection::operator() (XDisplay* display) const
    {
        XCloseDisplay (display);
    }

    EmbeddedEditor::EmbeddedEditor()
        : connection (XOpenDisplay (nullptr))
    {
        host = connection.get();
        if (host == nullptr)
            fail ("no X display");

        // The wrapper is built before the host window because the window is sized from its width
        // and height.
        wrapper = std::make_unique<Wrapper> (processor);

        // The host's window, the size the editor asks for.
        const auto screen = DefaultScreen (host);
        topLevel = XCreateSimpleWindow (host, RootWindow (host, screen), 0, 0,
                                        (unsigned) wrapper->getWidth(), (unsigned) wrapper->getHeight(), 0,
                                        BlackPixel (host, screen), BlackPixel (host, screen));
        XStoreName (host, topLevel, "ROSTVERK host");
        // StructureNotifyMask is what delivers the MapNotify event waited for below.
        XSelectInput (host, topLevel, StructureNotifyMask);
        XMapWindow (host, topLevel);

        XEvent event;
        const auto mapped = pumpUntil ([this, &event]
        {
            // Flushing and round-tripping first ensures that the map request has reached the
            // server before the event queue is checked.
            XSync (host, False);
            return XCheckTypedWindowEvent (host, topLevel, MapNotify, &event) == True;
        }, windowTimeoutMs);
        if (! mapped)
            fail ("the window manager did not map the host's window");

        openEditor();
    }

    void EmbeddedEditor::openEditor()
    {
        // After closeEditor the wrapper is null and gets rebuilt here. Opening twice without
        // closing fails.
        if (wrapper == nullptr)
            wrapper = std::make_unique<Wrapper> (processor);
        else if (wrapper->isOnDesktop())
            fail ("the editor is open already");

        // As the wrapper's attached(): on the desktop inside the host's window, then shown.
        wrapper->setOpaque (true);
        // The host window handle is passed as the native parent, so the editor's peer becomes a
        // child window of topLevel.
        wrapper->addToDesktop (0, reinterpret_cast<void*> (topLevel));
        wrapper->setVisible (true);

        if (auto* peer = wrapper->getPeer())
            peerWindow = (XWindowId) peer->getNativeHandle();
        // closeEditor resets peerWindow to 0, so this also catches a reopen that produced no peer.
        if (peerWindow == 0)
            fail ("the framework made no window for the editor");

        if (! pumpUntil ([this] { return editorIsViewable(); }, windowTimeoutMs))
            fail ("the editor's window was not shown");
        pump (100);   // painted and settled
    }

    bool EmbeddedEditor::editorIsViewable() const
    {
        XWindowAttributes attributes;
        // X reports IsViewable only when the window and all its ancestors are mapped, so hiding
        // the host window also makes the editor not viewable.
        return XGetWindowAttributes (host, peerWindow, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    void EmbeddedEditor::showHostWindow (bool shown)
    {
        if (shown)
            XMapWindow (host, topLevel);
        else
            XUnmapWindow (host, topLevel);
        if (! pumpUntil ([this, shown] { return editorIsViewable() == shown; }, windowTimeoutMs))
            fail (shown ? "the host's window was not shown again" : "the host's window was not hidden");
        pump (100);   // what the window manager and the framework make of it
    }

    EmbeddedEditor::~EmbeddedEditor()
    {
        if (wrapper != nullptr)
            closeEditor();
        if (topLevel != 0)
            destroyHostWindow();
        pump (50);   // what the closing posted
    }

    RostverkEditor& EmbeddedEditor::editor()
    {
        if (wrapper == nullptr)
            fail ("the editor is closed");
        // This cast assumes that the processor's editor is a RostverkEditor.
        return *static_cast<RostverkEditor*> (wrapper->editor.get());
    }

    juce::Point<int> EmbeddedEditor::editorScreenPosition() const
    {
        if (peerWindow == 0)
            fail ("the editor is closed");

        int x = 0, y = 0;
        ::Window child = 0;
        // Translates the origin of the editor's native window into root-window coordinates, so
        // editor-local points can be offset into screen positions.
        XTranslateCoordinates (host, peerWindow, DefaultRootWindow (host), 0, 0, &x, &y, &child);
        return { x, y };
    }

    void EmbeddedEditor::pump (int milliseconds)
    {
        editortest::dispatchMessagesUntil ([] { return false; }, milliseconds);
    }

    bool EmbeddedEditor::pumpUntil (const std::function<bool()>& done, int timeoutMs)
    {
        return editortest::dispatchMessagesUntil (done, timeoutMs);
    }

    void EmbeddedEditor::settle()
    {
        XSync (host, False);
        pump (settleMs);
    }

    void EmbeddedEditor::moveTo (juce::Point<int> position)
    {
        const auto onScreen = editorScreenPosition() + position;
        XTestFakeMotionEvent (host, DefaultScreen (host), onScreen.x, onScreen.y, CurrentTime);
        settle();
    }

    void EmbeddedEditor::click (juce::Point<int> position)
    {
        moveTo (position);
        XTestFakeButtonEvent (host, 1, True, CurrentTime);
        settle();
        XTestFakeButtonEvent (host, 1, False, CurrentTime);
        settle();
    }

    void EmbeddedEditor::click (juce::Component& target)
    {
        // Clicks the centre of target, converted into the editor's coordinate space.
        click (editor().getLocalPoint (&target, target.getLocalBounds().getCentre()));
    }

    void EmbeddedEditor::drag (juce::Point<int> from, juce::Point<int> to)
    {
        moveTo (from);
        XTestFakeButtonEvent (host, 1, True, CurrentTime);
        settle();
        for (int step = 1; step <= dragSteps; ++step)
            moveTo (from + (to - from) * step / dragSteps);
        XTestFakeButtonEvent (host, 1, False, CurrentTime);
        settle();
    }

    void EmbeddedEditor::pressWith (unsigned int keycode, const std::vector<unsigned int>& modifiers)
    {
        for (auto modifier : modifiers)
            XTestFakeKeyEvent (host, modifier, True, CurrentTime);
        XTestFakeKeyEvent (host, keycode, True, CurrentTime);
        XTestFakeKeyEvent (host, keycode, False, CurrentTime);
        // Modifiers are released in the reverse of the order they were pressed.
        for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
            XTestFakeKeyEvent (host, *modifier, False, CurrentTime);
        settle();
    }

    unsigned int EmbeddedEditor::spareKeyFor (unsigned long keysym)
    {
        // A key with no symbols at all, found once, carries the character on both levels.
        if (spareKeycode == 0)
        {
            int first = 0, last = 0, perKey = 0;
            XDisplayKeycodes (host, &first, &last);
            auto* map = XGetKeyboardMapping (host, (KeyCode) first, last - first + 1, &perKey);
            // Searches from the highest keycode down for the first key whose every level is
            // NoSymbol. The result is cached for later calls, and the lookup fails if no such key
            // exists.
            for (int key = last; key >= first && spareKeycode == 0; --key)
            {
                bool empty = true;
                for (int level = 0; level < perKey; ++level)
                    empty = empty && map[(key - first) * perKey + level] == NoSymbol;
                if (empty)
                    spareKeycode = (unsigned int) key;
            }
            XFree (map);
            if (spareKeycode == 0)
                fail ("the keyboard map has no spare key");
        }

        KeySym both[] = { keysym, keysym };
        // Maps the keysym to both levels of that one keycode, so it types the character with or
        // without Shift.
        XChangeKeyboardMapping (host, (int) spareKeycode, 2, both, 1);
        settle();   // the framework reads the new map before the key comes
        return spareKeycode;
    }

    void EmbeddedEditor::type (const juce::String& text)
    {
        const std::vector<unsigned int> shift { XKeysymToKeycode (host, XK_Shift_L) };
        bool spareKeyUsed = false;

        for (auto character : text)
        {
            // Newline and tab become Return and Tab. Code points below 0x100 are used directly as
            // keysyms, and everything else uses the Unicode keysym range.
            const auto keysym = character == '\n' ? (unsigned long) XK_Return
                              : character == '\t' ? (unsigned long) XK_Tab
                              : character < 0x100 ? (unsigned long) character
                                                  : 0x01000000ul | (unsigned long) character;   // X's Unicode keysyms
            const auto code = XKeysymToKeycode (host, keysym);
            // A character on level 0 of its key is typed plainly, and one on level 1 is typed with
            // Shift. Any other character goes through the spare key.
            if (code != 0 && XkbKeycodeToKeysym (host, code, 0, 0) == keysym)
                pressWith (code, {});
            else if (code != 0 && XkbKeycodeToKeysym (host, code, 0, 1) == keysym)
                pressWith (code, shift);
            else
            {
                pressWith (spareKeyFor (keysym), {});
                spareKeyUsed = true;
            }
        }

        // The spare key is emptied again so that it can still be found as spare later.
        if (spareKeyUsed)
        {
            KeySym none[] = { NoSymbol, NoSymbol };
            XChangeKeyboardMapping (host, (int) spareKeycode, 2, none, 1);
            settle();
        }
    }

    void EmbeddedEditor::pressKey (const juce::String& combination)
    {
        // Splits a name like "ctrl+shift+Return": the last token is an X keysym name, and every
        // earlier token must be ctrl, shift or alt.
        auto names = juce::StringArray::fromTokens (combination, "+", {});
        const auto keyName = names[names.size() - 1];
        names.removeRange (names.size() - 1, 1);

        std::vector<unsigned int> modifiers;
        for (const auto& name : names)
        {
            const auto modifier = name.equalsIgnoreCase ("ctrl")  ? XK_Control_L
                                : name.equalsIgnoreCase ("shift") ? XK_Shift_L
                                : name.equalsIgnoreCase ("alt")   ? XK_Alt_L
                                                                  : 0;
            if (modifier == 0)
                fail ("unknown modifier");
            modifiers.push_back (XKeysymToKeycode (host, (KeySym) modifier));
        }

        const auto code = XKeysymToKeycode (host, XStringToKeysym (keyName.toRawUTF8()));
        if (code == 0)
            fail ("no such key");
        pressWith (code, modifiers);
    }

    juce::Component* EmbeddedEditor::openList()
    {
        // Returns the first visible child of the editor named "menu", or null when none is open.
        for (auto* child : editor().getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;
        return nullptr;
    }

    void EmbeddedEditor::closeEditor()
    {
        wrapper.reset();
        // With peerWindow at 0, editorScreenPosition and the input methods that use it fail until
        // openEditor is called again.
        peerWindow = 0;
        settle();
    }

    void EmbeddedEditor::destroyHostWindow()
    {
        XDestroyWindow (host, topLevel);
        topLevel = 0;
        settle();
    }
}
