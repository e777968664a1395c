#pragma once

// Eight floats as one vector of the compiler's vector extension: one AVX2 register in the wide
// versions of the wide-lane functions, two SSE registers in the plain ones.
using EightLanes = float __attribute__ ((vector_size (32)));

/** Stores a vector at any float: one vector store, where a copy of the vector's bytes can be
    split into halves that pass through general registers. */
inline __attribute__ ((always_inline)) void storeEight (float* to, EightLanes value) noexcept
{
    using AnyPlace = float __attribute__ ((vector_size (32), aligned (alignof (float)), may_alias));
    *reinterpret_cast<AnyPlace*> (to) = value;
}

/** Eight vectors of eight become their transpose: lane j of vector i goes to lane i of vector j.
    Only lanes move, so every value keeps its bits. */
inline __attribute__ ((always_inline)) void transposeEight (EightLanes (&v)[8]) noexcept
{
    using Indices = int __attribute__ ((vector_size (32)));
    const Indices pairsLow { 0, 8, 1, 9, 4, 12, 5, 13 }, pairsHigh { 2, 10, 3, 11, 6, 14, 7, 15 };
    const Indices quadsLow { 0, 1, 8, 9, 4, 5, 12, 13 }, quadsHigh { 2, 3, 10, 11, 6, 7, 14, 15 };
    const Indices halvesLow { 0, 1, 2, 3, 8, 9, 10, 11 }, halvesHigh { 4, 5, 6, 7, 12, 13, 14, 15 };

    EightLanes t[8], u[8];
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = __builtin_shuffle (v[i], v[i + 1], pairsLow);
        t[i + 1] = __builtin_shuffle (v[i], v[i + 1], pairsHigh);
    }
    for (int i = 0; i < 8; i += 4)
    {
        u[i] = __builtin_shuffle (t[i], t[i + 2], quadsLow);
        u[i + 1] = __builtin_shuffle (t[i], t[i + 2], quadsHigh);
        u[i + 2] = __builtin_shuffle (t[i + 1], t[i + 3], quadsLow);
        u[i + 3] = __builtin_shuffle (t[i + 1], t[i + 3], quadsHigh);
    }
    for (int i = 0; i < 4; ++i)
    {
        v[i] = __builtin_shuffle (u[i], u[i + 4], halvesLow);
        v[i + 4] = __builtin_shuffle (u[i], u[i + 4], halvesHigh);
    }
}
