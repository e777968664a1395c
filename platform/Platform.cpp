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

    bool takeKeyboardBackFromFrame (void* nativeWindow)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;
        if (display == nullptr || window == 0)
            return false;

        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window focus = 0;
        int revertTo = 0;
        x->xGetInputFocus (display, &focus, &revertTo);
        if (focus == None || focus == PointerRoot || isWithin (display, focus, window)
            || ! isWithin (display, focus, topLevelOf (display, window)))
            return false;

        x->xSetInputFocus (display, window, RevertToParent, CurrentTime);
        return true;
    }
}
