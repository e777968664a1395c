#include "platform/WideLanes.h"

#include <atomic>

namespace wideLanes
{
    namespace
    {
        std::atomic<bool> plainOnlyAsked { false };

        bool processorHasAvx2() noexcept
        {
#if defined(__x86_64__)
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2");
#else
            return false;
#endif
        }

        // Asked once when the library loads, so that no audio thread ever waits on a first-use guard.
        const bool avx2Available = processorHasAvx2();
    }

    bool wideInUse() noexcept
    {
        return avx2Available && ! plainOnlyAsked.load (std::memory_order_relaxed);
    }

    void usePlainOnly (bool plainOnly) noexcept
    {
        plainOnlyAsked.store (plainOnly, std::memory_order_relaxed);
    }
}
