#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The fixed, ordered table of the instrument's parameters. The row index is a parameter's
// identity everywhere: raw-value pointers, snapshots, factory sounds and editor controls.

enum ParamType : int32_t
{
    paramFloat = 0,
    paramInt = 1,
    paramChoice = 2,
    paramBool = 3
};

inline constexpr int numParams = 52;

struct ParamDescriptor
{
    const char* id;
    const char* label;        // Swedish, UTF-8; the host parameter's name
    int32_t type;             // ParamType
    float minValue;
    float maxValue;
    float defaultValue;
    float skewCentre;         // 0 for a linear range, else the value at mid-travel
    const char* unit;         // selects the value-text rule; "" when none
    const char* const* choicesBegin;
    const char* const* choicesEnd;

    int numChoices() const noexcept { return (int) (choicesEnd - choicesBegin); }
};

// Row indices used by name elsewhere in the code.
namespace ParamIndex
{
    enum : int
    {
        lang, play, rytm, div, hits, steps, bars, swing, gate, stammer, taltempo,
        root, melody, scale, autotune, glide, vibrato, oct, kor, kormix, spread,
        input, route, source, formant, flfo, flfodiv, breath, bright, sharp,
        bands, react, bandrytm, bandhits, frys, sibilans,
        ring, ringhz, crush, tone, tonemix, korn, ekomix, ekodiv, ekofb,
        rummix, rumsize, shimmer, plat, width, drive, vol
    };
}

/** The 52 rows in index order; built once, on the first call, from any thread. */
const ParamDescriptor* getParamDescriptors();

/** Text of a UTF-8 literal from the table. */
juce::String utf8 (const char* text);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Value text of a float or int parameter by its unit; does not clamp. */
juce::String formatParameterValue (const ParamDescriptor& row, float value);

/** Note name with octave number: 60 gives C3. */
juce::String midiNoteName (int noteNumber);

/** Nearest integer, halves away from zero. Non-finite input gives 0 and values beyond the
    int range stop at its ends, so a broken host value can never make the conversion undefined. */
inline int roundHalfAway (double v) noexcept
{
    if (! (v == v))
        return 0;
    const double r = v < 0.0 ? std::ceil (v - 0.5) : std::floor (v + 0.5);
    return (int) std::clamp (r, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}
