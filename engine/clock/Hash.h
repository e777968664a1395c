#pragma once

#include <cstdint>

/** The integer hash behind every repeatable random draw of the rhythm patterns and melodies,
    so that the same cycle always gives the same draw. Wrapping 32-bit arithmetic. */
constexpr uint32_t hash32 (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

static_assert (hash32 (5) == 0x5C45D53Eu && hash32 (17) == 0x4CA56AE5u, "hash32 must give the published values");
