// The framework declares its X window system (and with it its own display) only beside the X
// headers; this file is therefore compiled without the precompiled framework headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/XErrors.h"

#include "platform/Platform.h"

#include <atomic>
#include <mutex>

// Xlib is linked directly rather than through the framework's loaded symbols: those go with the
// framework's window system when the framework shuts down, and the handler must still be put back
// when the module is unloaded after that. There is one libX11 in a process, so its handler slot
// is the host's as well.
namespace platform
{
    namespace
    {
        // Xlib calls the handler on whichever thread met the error, with no lock of ours held:
        // both are atomics, stored before the handler goes in.
        std::atomic<::Display*> frameworkDisplay { nullptr };
        std::atomic<XErrorHandler> replacedHandler { nullptr };

        int dropFrameworkErrors (::Display* display, XErrorEvent* error)
        {
            if (display == frameworkDisplay.load())
                return 0;

            // Empty only in the moment between this handler going in and the one it replaced
            // being stored.
            auto replaced = replacedHandler.load();
            while (replaced == nullptr)
            {
                yieldThread();
                replaced = replacedHandler.load();
            }

            return replaced (display, error);
        }

        /** Puts back the handler that ours replaced, if ours is still the installed one. */
        void takeOutIfInstalled()
        {
            const auto replaced = replacedHandler.load();
            if (replaced == nullptr)
                return;   // never installed

            // Xlib has no call that only reads the installed handler.
            const auto installed = XSetErrorHandler (replaced);
            if (installed != dropFrameworkErrors)
                XSetErrorHandler (installed);   // the host installed its own after ours: it stays
        }

        /** The editors of the module that hold a shield, and the handler's comings and goings. */
        class Shields
        {
        public:
            // The module is being unloaded: no handler may point into it any longer. The
            // framework's display may be closed by now, so nothing is flushed.
            ~Shields()
            {
                const std::lock_guard<std::mutex> held (lock);
                takeOutIfInstalled();
            }

            void add()
            {
                const std::lock_guard<std::mutex> held (lock);
                if (editors++ > 0)
                    return;

                auto* display = juce::XWindowSystem::getInstance()->getDisplay();
                if (display == nullptr)
                    return;   // no X: nothing to keep from the host

                // Made after the framework's window system, so deleted before it closes the display.
                if (! watchingFramework)
                {
                    new FrameworkShutdown();
                    watchingFramework = true;
                }

                frameworkDisplay = display;
                const auto earlier = replacedHandler.exchange (nullptr);
                const auto replaced = XSetErrorHandler (dropFrameworkErrors);
                // Ours can still be installed: a host's handler that went in after ours may have
                // put ours back since. Then it still replaces the same handler as before.
                replacedHandler = replaced != dropFrameworkErrors ? replaced : earlier;
            }

            // The framework's window of the editor (its peer) is destroyed after the editor, and X
            // reports errors later than the requests that caused them: the handler stays until
            // the message thread has come round, and the errors due by then have been read.
            void remove()
            {
                const std::lock_guard<std::mutex> held (lock);
                if (--editors == 0)
                    juce::MessageManager::callAsync ([this] { settle(); });
            }

            // Once the framework's display is closed, a new connection of the host may get its
            // address: the handler, should it stay in a chain, must not take that one for ours.
            void frameworkClosing()
            {
                const std::lock_guard<std::mutex> held (lock);
                watchingFramework = false;
                flushAndTakeOut();
                frameworkDisplay = nullptr;
            }

        private:
            struct FrameworkShutdown : public juce::DeletedAtShutdown
            {
                ~FrameworkShutdown() override;
            };

            void settle()
            {
                const std::lock_guard<std::mutex> held (lock);
                if (editors == 0)
                    flushAndTakeOut();
            }

            void flushAndTakeOut()
            {
                if (auto* display = frameworkDisplay.load())
                    XSync (display, False);
                takeOutIfInstalled();
            }

            std::mutex lock;
            int editors = 0;
            bool watchingFramework = false;
        };

        Shields shields;

        Shields::FrameworkShutdown::~FrameworkShutdown()
        {
            shields.frameworkClosing();
        }
    }

    XErrorShield::XErrorShield()
    {
        if (! juce::JUCEApplicationBase::isStandaloneApp())
            shields.add();
    }

    XErrorShield::~XErrorShield()
    {
        if (! juce::JUCEApplicationBase::isStandaloneApp())
            shields.remove();
    }
}
