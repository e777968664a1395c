#include "platform/Platform.h"

#include <juce_events/juce_events.h>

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
}
