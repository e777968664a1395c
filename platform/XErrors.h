#pragma once

namespace platform
{
    /** Keeps the X errors of the framework's own X connection away from the host. A plug-in's
        window lives in the host's process, whose X error handler is the process's: GTK hosts end
        the process on any X error, and the framework's requests can fail on windows that the host
        has just destroyed. While an editor holds a shield, a handler of the module sits in front
        of the host's: it drops the errors of the framework's connection and passes every other
        one on, unchanged, to the handler it replaced. It is taken out once the last editor has
        gone and the errors of the requests made while its window was torn down have come in (a
        step posted to the message thread), when the framework shuts down, and at the latest when
        the module is unloaded; each time only if it is still the installed handler, so that a
        handler a host installed after it stays. The standalone program has the framework's own
        handler and needs none. */
    class XErrorShield
    {
    public:
        XErrorShield();
        ~XErrorShield();

        XErrorShield (const XErrorShield&) = delete;
        XErrorShield& operator= (const XErrorShield&) = delete;
    };
}
