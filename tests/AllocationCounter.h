#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a guard is alive.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    size_t count() const;

private:
    size_t startCount;
    bool wasCounting;
};
