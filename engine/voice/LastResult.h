#pragma once

#include <limits>

/** The value of a function at the argument it was last asked for: the voice asks for the same
    exponentials and cosines chunk after chunk while its settings hold. Only functions that give
    the same value at +0 and -0 may be used, as the two compare equal. */
struct LastResult
{
    float argument = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;

    template <typename Function>
    float of (float x, Function function) noexcept
    {
        if (! (x == argument))
        {
            argument = x;
            value = function (x);
        }
        return value;
    }
};
