#include "tests/window/EmbeddedEditor.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <map>
#include <string>
#include <vector>

// The editor's window lives in the host's process, and Xlib has one error handler per process:
// the host's. A GTK host ends the process on any X error, and the framework's requests can fail
// on windows that the host has just destroyed (a host closing its window with the editor still
// inside). No error of the framework's own connection may reach the host's handler; the host's
// own errors must reach it as before, and its handler must be the installed one again once the
// editor has gone.

using windowtest::EmbeddedEditor;

namespace
{
    struct Reported
    {
        Display* display;
        int code, request;
    };

    // The handler runs on the thread that makes the failing request: here always the test's.
    std::vector<Reported> reportedToHost, reportedToLaterHandler;

    int hostHandler (Display* display, XErrorEvent* error)
    {
        reportedToHost.push_back ({ display, error->error_code, error->request_code });
        return 0;
    }

    int laterHostHandler (Display* display, XErrorEvent* error)
    {
        reportedToLaterHandler.push_back ({ display, error->error_code, error->request_code });
        return 0;
    }

    /** The host's X error handler, which records what reaches it, installed before any editor
        opens; the handler before it is put back at the end. */
    class RecordingHost
    {
    public:
        RecordingHost()
            : before (XSetErrorHandler (hostHandler))
        {
            reportedToHost.clear();
            reportedToLaterHandler.clear();
        }

        ~RecordingHost() { XSetErrorHandler (before); }

    private:
        const XErrorHandler before;
    };

    /** The handler installed now: Xlib tells it only in exchange for another, so it goes back. */
    XErrorHandler installedHandler()
    {
        const auto installed = XSetErrorHandler (nullptr);
        XSetErrorHandler (installed);
        return installed;
    }

    bool hostHandlerIsInstalledAgain()
    {
        return installedHandler() == hostHandler;
    }

    /** A request that fails with BadWindow on a connection: the tree of a window that is gone. */
    void queryTreeOfAWindowThatIsGone (Display* display, Window gone)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, gone, &root, &parent, &children, &count) != 0)
            XFree (children);
        XSync (display, False);
    }

    /** The id of a window that the host made and destroyed again. */
    Window aWindowThatIsGone (EmbeddedEditor& window)
    {
        auto* host = window.hostDisplay();
        const auto made = XCreateSimpleWindow (host, DefaultRootWindow (host), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (host, made);
        XSync (host, False);
        return made;
    }

    /** The errors reported, by connection, error and request, each with how often it came. */
    std::string describe (const std::vector<Reported>& reports, Display* hostDisplay)
    {
        std::map<std::string, int> counts;
        for (const auto& report : reports)
        {
            const auto* connection = report.display == hostDisplay ? "host's"
                                   : report.display == windowtest::frameworkDisplay() ? "framework's" : "another";
            ++counts[std::string (connection) + " connection: error " + std::to_string (report.code)
                     + " of request " + std::to_string (report.request)];
        }

        std::string text;
        for (const auto& [error, count] : counts)
            text += error + " (" + std::to_string (count) + "x); ";
        return text;
    }
}

TEST (XErrors, WhileTheEditorIsOpenOnlyTheHostsOwnErrorsReachItsHandler)
{
    RecordingHost recording;
    EmbeddedEditor window;
    auto* framework = windowtest::frameworkDisplay();
    ASSERT_NE (framework, nullptr);
    ASSERT_NE (framework, window.hostDisplay());
    const auto gone = aWindowThatIsGone (window);

    queryTreeOfAWindowThatIsGone (framework, gone);
    EXPECT_EQ (describe (reportedToHost, window.hostDisplay()), "") << "the framework's error reached the host";

    queryTreeOfAWindowThatIsGone (window.hostDisplay(), gone);
    ASSERT_EQ (reportedToHost.size(), 1u) << describe (reportedToHost, window.hostDisplay());
    EXPECT_EQ (reportedToHost[0].display, window.hostDisplay());
    EXPECT_EQ (reportedToHost[0].code, BadWindow);
    EXPECT_EQ (reportedToHost[0].request, X_QueryTree);
}

// A host's window closed with its close button, after a click inside it, again and again: the
// host takes the editor away and destroys its window, in either order.
TEST (XErrors, NoErrorOfTheFrameworkReachesTheHostAsItsWindowsOpenAndClose)
{
    struct Closing
    {
        const char* what;
        bool hostWindowFirst;
    };
    const Closing closings[] = {
        { "the editor taken away, then the host's window destroyed", false },
        { "the host's window destroyed with the editor inside, then the editor taken away", true },
    };

    RecordingHost recording;
    for (int round = 0; round < 3; ++round)
    {
        for (const auto& closing : closings)
        {
            EmbeddedEditor window;
            window.click (window.panel().textBox);
            window.type ("hej");

            if (closing.hostWindowFirst)
            {
                window.destroyHostWindow();
                EmbeddedEditor::pump (100);   // the framework's events of the windows that went
                window.closeEditor();
            }
            else
            {
                window.closeEditor();
                window.destroyHostWindow();
            }

            EXPECT_EQ (describe (reportedToHost, window.hostDisplay()), "") << closing.what << ", round " << round;
            EXPECT_TRUE (EmbeddedEditor::pumpUntil (hostHandlerIsInstalledAgain))
                << "the host's handler is not the installed one after " << closing.what;
            reportedToHost.clear();
        }
    }
}

TEST (XErrors, TheFrameworksErrorsAreKeptFromTheHostUntilTheLastEditorCloses)
{
    RecordingHost recording;
    auto first = std::make_unique<EmbeddedEditor>();
    EmbeddedEditor second;
    const auto gone = aWindowThatIsGone (second);

    first.reset();
    EmbeddedEditor::pump (200);
    queryTreeOfAWindowThatIsGone (windowtest::frameworkDisplay(), gone);
    EXPECT_EQ (describe (reportedToHost, second.hostDisplay()), "") << "with one editor of two open";

    second.closeEditor();
    second.destroyHostWindow();
    EXPECT_TRUE (EmbeddedEditor::pumpUntil (hostHandlerIsInstalledAgain));
}

TEST (XErrors, AHandlerTheHostInstalledAfterOursStaysWhenTheEditorCloses)
{
    RecordingHost recording;
    EmbeddedEditor window;
    const auto replaced = XSetErrorHandler (laterHostHandler);
    EXPECT_NE (replaced, hostHandler) << "no handler of the module was in front of the host's";

    window.closeEditor();
    window.destroyHostWindow();
    EmbeddedEditor::pump (200);
    EXPECT_EQ (installedHandler(), laterHostHandler);

    // The host's own errors still reach its handler, and only that.
    const auto gone = aWindowThatIsGone (window);
    queryTreeOfAWindowThatIsGone (window.hostDisplay(), gone);
    EXPECT_EQ (reportedToLaterHandler.size(), 1u);
    EXPECT_EQ (describe (reportedToHost, window.hostDisplay()), "");
}
