/*
 * Replaces the global allocation functions so that each heap allocation raises a per-thread tally
 * while counting is switched on. AllocationCounter reports how much that tally grows during its
 * own lifetime. The constructor saves the tally and the previous flag, then turns counting on. The
 * destructor restores the flag, so guards nest and an inner guard leaves counting on for an outer
 * one. Every operator new passes through allocate or allocateAligned, which record the allocation
 * before getting memory, and every operator delete releases memory through free.
 */
#include "tests/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Every operator new is counted. Outside sanitizer builds, which intercept the C allocator
// themselves, malloc, calloc and realloc are counted as well (the framework uses them directly).

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ROSTVERK_COUNT_C_ALLOCATOR 0
#else
 #define ROSTVERK_COUNT_C_ALLOCATOR 1
#endif

namespace
{
    // Thread-local, so allocations made on other threads never reach a guard on this one.
    thread_local bool counting = false;
    thread_local size_t allocations = 0;

    void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }
}

#if ROSTVERK_COUNT_C_ALLOCATOR
extern "C"
{
    // These glibc entry points reach the underlying allocator, so the replacements below forward
    // to it without calling themselves again.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    // Releasing memory is not counted; only calls that acquire memory add to the tally, and
    // realloc counts once per call whatever its arguments.
    void free (void* p)
    {
        __libc_free (p);
    }
}

namespace { void* rawAllocate (std::size_t size) { return __libc_malloc (size); } }
#else
namespace { void* rawAllocate (std::size_t size) { return std::malloc (size); } }
#endif

namespace
{
    void* allocate (std::size_t size)
    {
        noteAllocation();
        // A zero-size request asks for one byte, because operator new must return a distinct
        // non-null pointer; a null result becomes std::bad_alloc.
        if (void* p = rawAllocate (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();
        const std::size_t a = (std::size_t) alignment;
        void* p = nullptr;
        // posix_memalign rejects alignments below sizeof (void*), so smaller ones are raised to
        // it; on a 64-bit target an alignment of 4 becomes 8.
        if (posix_memalign (&p, a < sizeof (void*) ? sizeof (void*) : a, size == 0 ? 1 : size) == 0)
            return p;
        throw std::bad_alloc();
    }
}

AllocationCounter::AllocationCounter() : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = wasCounting;
}

size_t AllocationCounter::count() const
{
    // Unsigned difference since this guard began, so it also includes allocations made while an
    // inner guard was alive.
    return allocations - startCount;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse allocate and turn its bad_alloc into nullptr, so they are counted in
    // the same way as the throwing forms.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// Every form of delete, aligned ones included, goes to free, which also releases memory obtained
// from posix_memalign.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
