#include "engine/params/ParamSnapshot.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Mouth-LFO period in beats for each "MUN-TAKT" choice: 4 bars down to 1/16.
    constexpr float flfodivBeatsTable[] = { 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f };
    // Echo time in beats for each "EKO-TID" choice.
    constexpr float ekodivBeatsTable[] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 1.0f / 3.0f, 2.0f / 3.0f, 0.375f };

    template <size_t N>
    float lookUp (const float (&table)[N], float raw) noexcept
    {
        return table[std::clamp (roundHalfAway (raw), 0, (int) N - 1)];
    }
}

ParamSnapshot makeParamSnapshot (const float (&values)[numParams]) noexcept
{
    // A value that is not finite reads as the parameter's default. A host can hand a parameter
    // NaN (the framework passes automation through unclamped); the engine's room and filters
    // would keep it, and an infinite grain amount would never let a block finish.
    const ParamDescriptor* rows = getParamDescriptors();
    float raw[numParams];
    for (int i = 0; i < numParams; ++i)
        raw[i] = std::isfinite (values[i]) ? values[i] : rows[i].defaultValue;

    namespace P = ParamIndex;
    auto nearest = [&raw] (int i) { return (int32_t) roundHalfAway (raw[i]); };

    ParamSnapshot s;
    s.english = nearest (P::lang) == 1;
    s.play = nearest (P::play);
    s.rytm = nearest (P::rytm);
    s.div = nearest (P::div);
    s.hits = nearest (P::hits);
    s.steps = nearest (P::steps);
    s.bars = nearest (P::bars);
    s.swing = raw[P::swing];
    s.gate = raw[P::gate];
    s.stammer = raw[P::stammer];
    s.taltempo = raw[P::taltempo];
    s.root = nearest (P::root);
    s.melody = nearest (P::melody);
    s.scale = nearest (P::scale);
    s.kor = nearest (P::kor);
    s.oct = nearest (P::oct);
    s.autotune = raw[P::autotune];
    s.glide = raw[P::glide];
    s.vibrato = raw[P::vibrato];
    s.kormix = raw[P::kormix];
    s.spread = raw[P::spread];
    s.input = nearest (P::input);
    s.route = nearest (P::route);
    s.source = nearest (P::source);
    s.formant = raw[P::formant];
    s.flfo = raw[P::flfo];
    s.flfodivBeats = lookUp (flfodivBeatsTable, raw[P::flfodiv]);
    s.breath = raw[P::breath];
    s.bright = raw[P::bright];
    s.sharp = raw[P::sharp];
    s.bands = nearest (P::bands);
    s.bandhits = nearest (P::bandhits);
    s.react = raw[P::react];
    s.bandrytm = raw[P::bandrytm];
    s.sibilans = raw[P::sibilans];
    s.frys = raw[P::frys] > 0.5f;
    s.ring = raw[P::ring];
    s.ringhz = raw[P::ringhz];
    s.crush = raw[P::crush];
    s.tonemix = raw[P::tonemix];
    s.korn = raw[P::korn];
    s.tone = nearest (P::tone);
    s.ekomix = raw[P::ekomix];
    s.ekodivBeats = lookUp (ekodivBeatsTable, raw[P::ekodiv]);
    s.ekofb = raw[P::ekofb];
    s.rummix = raw[P::rummix];
    s.rumsize = raw[P::rumsize];
    s.shimmer = raw[P::shimmer];
    s.plat = raw[P::plat];
    s.width = raw[P::width];
    s.drive = raw[P::drive];
    s.volGain = raw[P::vol] > -100.0f ? std::pow (10.0f, raw[P::vol] * 0.05f) : 0.0f;
    return s;
}
