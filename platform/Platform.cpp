#include "platform/Platform.h"

#include <sched.h>

namespace platform
{
    void yieldThread() noexcept
    {
        sched_yield();
    }
}
