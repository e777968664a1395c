#pragma once

#include <functional>

// The few calls that differ from the platform the instrument was first written for.
namespace platform
{
    /** Gives up the rest of the calling thread's time slice to other ready threads. */
    void yieldThread() noexcept;

    /** Reads one environment variable; nullptr when it is not set. */
    using EnvironmentLookup = std::function<const char* (const char* name)>;

    /** Whether the locale in an environment asks for Swedish, judged as Linux programs judge it:
        the locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty; when
        that does not begin with "sv", the first entry of the preference list LANGUAGE decides.
        Case is ignored; an environment without any of them is not Swedish. */
    bool localeIsSwedish (const EnvironmentLookup& getVariable);

    /** localeIsSwedish for this process's own environment. */
    bool userLocaleIsSwedish();

    /** Whether the calling thread is the host's user-interface thread: the framework's message
        thread, unless that is the thread the VST3 wrapper runs on its own. On Linux the wrapper
        serves the framework's messages from a private thread while no window of the module is
        attached to the host's run loop; once one is, the host's thread takes the messages over.
        A host may be called back (parameter edits, restarts) only from its own thread. */
    bool isHostUiThread() noexcept;

    /** Takes the window system's keyboard focus for a native window of the framework when a window
        manager has put it on the top-level window that holds it (a host's frame around an embedded
        window), and returns whether it did. Focus that is on the window or inside it already, on
        another top-level window, or nowhere, is left where it is. Message thread. */
    bool takeKeyboardBackFromFrame (void* nativeWindow);

    /** Whether the window system's keyboard focus has left the top-level window that holds a
        native window of the framework: it lies on another top-level window, or on none. Focus on
        the window, inside it, or on the top-level around it (a host's frame, or the focus window
        a host keeps inside its frame) has not. False when the window system cannot tell. Message
        thread. */
    bool keyboardIsElsewhere (void* nativeWindow);

    /** Whether a native window of the framework is off the screen: it, or a window that holds it,
        is unmapped (a host's window closed or hidden with the editor inside, a program's window
        minimised or hidden), or it is gone. False when the window system cannot tell. Message
        thread. */
    bool isWindowHidden (void* nativeWindow);
}
