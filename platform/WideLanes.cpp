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
    }

    bool wideInUse() noexcept
    {
        static const bool available = processorHasAvx2();
        return available && ! plainOnlyAsked.load();
    }

    void usePlainOnly (bool plainOnly) noexcept
    {
        plainOnlyAsked.store (plainOnly);
    }
}
