#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/params/ParamTable.h"

// The 52 parameter values of one block as the engine reads them.
struct ParamSnapshot
{
    bool english = false;
    int32_t play = 0;
    int32_t rytm = 0;
    int32_t div = 1;
    int32_t hits = 5;
    int32_t steps = 8;
    int32_t bars = 2;
    float swing = 0.0f;
    float gate = 0.85f;
    float stammer = 0.0f;
    float taltempo = 1.0f;
    int32_t root = 48;
    int32_t melody = 0;
    int32_t scale = 0;
    int32_t kor = 0;
    int32_t oct = 0;
    float autotune = 0.0f;
    float glide = 0.03f;        // seconds
    float vibrato = 0.0f;
    float kormix = 0.6f;
    float spread = 10.0f;       // cents
    int32_t input = 0;
    int32_t route = 0;
    int32_t source = 0;
    float formant = 0.0f;       // semitones
    float flfo = 0.0f;
    float flfodivBeats = 1.0f;  // mouth-LFO period in beats
    float breath = 0.0f;
    float bright = 0.5f;
    float sharp = 0.5f;
    int32_t bands = 20;
    int32_t bandhits = 5;
    float react = 15.0f;        // milliseconds
    float bandrytm = 0.0f;
    float sibilans = 0.4f;
    bool frys = false;
    float ring = 0.0f;
    float ringhz = 60.0f;       // Hz
    float crush = 0.0f;
    float tonemix = 0.7f;
    float korn = 0.0f;
    int32_t tone = 0;
    float ekomix = 0.0f;
    float ekodivBeats = 0.75f;  // echo time in beats
    float ekofb = 0.35f;
    float rummix = 0.15f;
    float rumsize = 0.6f;
    float shimmer = 0.0f;
    float plat = 0.0f;
    float width = 0.3f;
    float drive = 0.0f;
    float volGain = 1.0f;       // linear output gain
};

static_assert (std::is_trivially_copyable_v<ParamSnapshot>);

/** Turns the raw (plain) parameter values, in table order, into one block's snapshot; a value
    that is not finite counts as the parameter's default. */
ParamSnapshot makeParamSnapshot (const float (&raw)[numParams]) noexcept;
