#pragma once

#include <cstdint>

// The scales of "SKALA" as semitone degrees above the root, read by the melody modes and
// by the pull toward the scale.
struct Scale
{
    int32_t numDegrees;
    int32_t degrees[12];
};

inline constexpr Scale scaleTable[] = {
    { 7, { 0, 2, 3, 5, 7, 8, 10 } },                        // "Moll"
    { 7, { 0, 2, 4, 5, 7, 9, 11 } },                        // "Dur"
    { 7, { 0, 1, 3, 5, 7, 8, 10 } },                        // "Frygisk"
    { 7, { 0, 2, 3, 5, 7, 9, 10 } },                        // "Dorisk"
    { 5, { 0, 3, 5, 7, 10 } },                              // "Pentaton"
    { 7, { 0, 2, 3, 5, 7, 8, 11 } },                        // "Harmonisk"
    { 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },       // "Kromatisk"
};

inline constexpr int numScales = (int) (sizeof (scaleTable) / sizeof (scaleTable[0]));

/** The scale of a "SKALA" choice index; an index outside the table reads "Moll". */
constexpr const Scale& scaleFor (int32_t index) noexcept
{
    return index >= 0 && index < numScales ? scaleTable[index] : scaleTable[0];
}
