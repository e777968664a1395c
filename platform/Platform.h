#pragma once

// The few calls that differ from the platform the instrument was first written for.
namespace platform
{
    /** Gives up the rest of the calling thread's time slice to other ready threads. */
    void yieldThread() noexcept;
}
