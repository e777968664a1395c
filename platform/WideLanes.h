#pragma once

// Functions whose loops run many independent lanes are built twice, for AVX2 and for any x86-64
// processor, and one of the two is chosen at every call: the wide one where the processor has
// AVX2. Both compute the same arithmetic (no fused multiply-add), so the output does not depend
// on the machine; the plain one can be asked for, so that a test shows both give the same bits.
//
// A function hands its body to run() as a lambda, which is inlined into each version:
//     return wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY { ... });
namespace wideLanes
{
    /** True while the wide versions run: the processor has AVX2 and the plain ones are not asked for. */
    bool wideInUse() noexcept;

    /** Makes every such function run its plain version (true), or the one the processor allows
        (false, the default). For tests, between renders. */
    void usePlainOnly (bool plainOnly) noexcept;

#if defined(__x86_64__)
    template <typename Body>
    __attribute__ ((target ("avx2"))) auto runWide (Body& body) noexcept { return body(); }

    template <typename Body>
    auto runPlain (Body& body) noexcept { return body(); }

    template <typename Body>
    inline auto run (Body&& body) noexcept { return wideInUse() ? runWide (body) : runPlain (body); }
#else
    template <typename Body>
    inline auto run (Body&& body) noexcept { return body(); }
#endif
}

/** Marks the body handed to wideLanes::run, so that each version compiles it for its processor. */
#define ROSTVERK_LANES_BODY __attribute__ ((always_inline))
