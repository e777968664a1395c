#include "platform/Platform.h"

// The framework's own X connection and its Xlib entry points, as its own wrappers reach them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <sched.h>
#include <strings.h>

#include <cstdlib>
#include <string>

namespace platform
{
    void yieldThread() noexcept
    {
        sched_yield();
    }

    namespace
    {
        bool beginsWithSv (const std::string& name)
        {
            return name.size() >= 2 && strncasecmp (name.c_str(), "sv", 2) == 0;
        }

        std::string valueOf (const EnvironmentLookup& getVariable, const char* name)
        {
            const char* value = getVariable (name);
            return value != nullptr ? std::string (value) : std::string();
        }
    }

    bool localeIsSwedish (const EnvironmentLookup& getVariable)
    {
        // glibc takes the message locale from the first of these that is set.
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        {
            const auto locale = valueOf (getVariable, name);
            if (! locale.empty())
            {
                if (beginsWithSv (locale))
                    return true;
                break;
            }
        }

        // LANGUAGE lists the preferred languages of the user interface, most wanted first.
        const auto preferred = valueOf (getVariable, "LANGUAGE");
        return beginsWithSv (preferred.substr (0, preferred.find (':')));
    }

    bool userLocaleIsSwedish()
    {
        return localeIsSwedish ([] (const char* name) { return static_cast<const char*> (std::getenv (name)); });
    }

    // The wrapper's private message thread is a juce::Thread of this module; the host's thread,
    // and the main thread of the program, never are.
    bool isHostUiThread() noexcept
    {
        return juce::MessageManager::existsAndIsCurrentThread() && juce::Thread::getCurrentThread() == nullptr;
    }

    namespace
    {
        /** The parent of an X window; 0 at the root or when the window is gone. */
        ::Window parentOf (::Display* display, ::Window window)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            auto* x = juce::X11Symbols::getInstance();
            if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                x->xFree (children);
            return parent == root ? 0 : parent;
        }

        bool isWithin (::Display* display, ::Window window, ::Window ancestor)
        {
            for (; window != 0; window = parentOf (display, window))
                if (window == ancestor)
                    return true;
            return false;
        }

        ::Window topLevelOf (::Display* display, ::Window window)
        {
            for (auto parent = parentOf (display, window); parent != 0; parent = parentOf (display, window))
                window = parent;
            return window;
        }
    }

    namespace
    {
        /** Where the window system's keyboard focus lies, seen from a native window of the framework. */
        enum class FocusPlace
        {
            unknown,    // no display, no window, or focus that follows the pointer
            nowhere,    // the keyboard goes to no window
            window,     // on the window or inside it
            frame,      // on the top-level window that holds it (a host's frame, its focus window)
            elsewhere   // on another top-level window
        };

        FocusPlace focusPlace (::Display* display, ::Window window)
        {
            if (display == nullptr || window == 0)
                return FocusPlace::unknown;

            ::Window focus = 0;
            int revertTo = 0;
            juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revertTo);
            if (focus == PointerRoot)
                return FocusPlace::unknown;
            if (focus == None)
                return FocusPlace::nowhere;
            if (isWithin (display, focus, window))
                return FocusPlace::window;
            return isWithin (display, focus, topLevelOf (display, window)) ? FocusPlace::frame : FocusPlace::elsewhere;
        }

        ::Display* frameworkDisplay()
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }

        ::Window xWindow (void* nativeWindow)
        {
            return (::Window) (juce::pointer_sized_uint) nativeWindow;
        }
    }

    bool takeKeyboardBackFromFrame (void* nativeWindow)
    {
        auto* display = frameworkDisplay();
        const auto window = xWindow (nativeWindow);
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (focusPlace (display, window) != FocusPlace::frame)
            return false;

        juce::X11Symbols::getInstance()->xSetInputFocus (display, window, RevertToParent, CurrentTime);
        return true;
    }

    bool keyboardIsElsewhere (void* nativeWindow)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto place = focusPlace (frameworkDisplay(), xWindow (nativeWindow));
        return place == FocusPlace::nowhere || place == FocusPlace::elsewhere;
    }

    bool isWindowHidden (void* nativeWindow)
    {
        auto* display = frameworkDisplay();
        const auto window = xWindow (nativeWindow);
        if (display == nullptr || window == 0)
            return false;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        XWindowAttributes attributes {};
        // A window that is gone is as hidden as one that is unmapped.
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0
            || attributes.map_state != IsViewable;
    }
}
