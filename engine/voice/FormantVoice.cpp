#include "engine/voice/FormantVoice.h"

#include "engine/text/PhonemeTable.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float leftPhaseOffset = 0.0f;          // start-phase offset of the left carrier bank
    constexpr float rightPhaseOffset = 0.37f;        // the right bank starts apart from the left one
    constexpr uint32_t leftNoiseSeed = 0x01234567u;
    constexpr uint32_t rightNoiseSeed = 0x07654321u;
    constexpr uint32_t voiceNoiseSeed = 0xABCDEFu;
    constexpr uint32_t constructedCarrierSeed = 12345u;

    // Timing of segments.
    constexpr float secondsPerMs = 0.001f;
    constexpr float minSpeakingRate = 0.4f;
    constexpr float maxSpeakingRate = 2.5f;
    constexpr float longVowelFactor = 1.35f;          // length mark 1
    constexpr float shortVowelFactor = 0.75f;         // length mark 2
    constexpr float accentFactor = 1.15f;             // an accented syllable's vowels are longer
    constexpr float closureFactor = 0.6f;             // plosive closure, of the phoneme's duration
    constexpr float burstFactor = 0.4f;               // plosive burst, of the phoneme's duration
    constexpr float minBurstSeconds = 0.008f;
    constexpr float aspirationSeconds = 0.028f;       // at speaking rate 1
    constexpr float fitMarginSeconds = 0.01f;         // a syllable ends this much before its step
    constexpr float minFitSeconds = 0.02f;            // the shortest time a syllable is given
    constexpr float squeezedVowelShare = 0.35f;       // vowels shrink to this share before everything scales
    constexpr uint8_t fallbackVowel = Phoneme::schwa; // formants for a syllable without a vowel

    // Segment targets.
    constexpr float voicedClosureF1 = 220.0f;         // Hz: the low murmur of a voiced closure
    constexpr float voicedClosureVoicing = 0.22f;
    constexpr float voicedBurstVoicing = 0.45f;
    constexpr float aspirationLevel = 0.45f;

    // Glides and envelope, time constants in seconds.
    constexpr float sonorantGlideSeconds = 0.02f;
    constexpr float obstruentGlideSeconds = 0.007f;
    constexpr float excitationGlideSeconds = 0.004f;
    constexpr float envelopeSeconds = 0.01f;
    constexpr float silentEnvelope = 0.0003f;         // below this, with the gate closed, the voice stops

    // Resonators and filters.
    constexpr float fixedFormantHz[2] = { 3500.0f, 4500.0f };     // the two resonators above F3
    constexpr float fixedBandwidthHz[2] = { 250.0f, 300.0f };
    constexpr float rightFormantSpread = 0.03f;       // right channel's formant ratio per unit of stereo width
    constexpr float minResonatorHz = 60.0f;
    constexpr float maxResonatorRatio = 0.45f;        // of the sample rate
    constexpr float minBandwidthHz = 20.0f;
    constexpr float maxBandwidthRatio = 0.3f;         // of the sample rate
    constexpr float minNoiseCentreScale = 0.7f;       // the fricative band follows the formant shift by its square root, within these
    constexpr float maxNoiseCentreScale = 1.4f;
    constexpr float minNoiseBandwidthHz = 100.0f;
    constexpr float minNoiseQ = 0.6f;
    constexpr float tiltCornerHz = 1800.0f;           // brightness tilt: one-pole low-pass corner
    constexpr float tiltBaseGain = 0.35f;             // gain above the corner at brightness 0
    constexpr float tiltBrightnessGain = 1.6f;        // extra gain above the corner per unit of brightness
    constexpr float minVoicing = 0.001f;              // below this the carriers are not run

    // Mix of one sample.
    constexpr float breathExcitationCut = 0.6f;       // carrier excitation lost per unit of breath
    constexpr float breathNoiseGain = 1.1f;           // breath noise per unit of breath and voicing
    constexpr float cascadeGain = 0.16f;
    constexpr float breathFricativeCut = 0.45f;
    constexpr float fricativeGain = 0.9f;

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    bool isSonorant (PhonemeKind kind) noexcept
    {
        return kind == PhonemeKind::vowel || kind == PhonemeKind::nasal || kind == PhonemeKind::liquid
            || kind == PhonemeKind::glide;
    }

    void setFormants (VoiceParams& p, const PhonemeRow& row) noexcept
    {
        p.f1 = row.f1;
        p.f2 = row.f2;
        p.f3 = row.f3;
        p.b1 = row.b1;
        p.b2 = row.b2;
        p.b3 = row.b3;
    }

    /** The part of a resonator's coefficients that its bandwidth alone sets: c, and the factor of
        the cosine in b. Both channels share it, as they share the bandwidths. */
    struct ResonatorDecay
    {
        float c;
        float twiceRadius;
    };

    float exponential (float x) noexcept
    {
        return std::exp (x);
    }

    float cosine (float x) noexcept
    {
        return std::cos (x);
    }

    ResonatorDecay resonatorDecay (float bandwidth, float sampleRate, LastResult (&results)[2]) noexcept
    {
        const float bw = bandwidth < minBandwidthHz ? minBandwidthHz : std::min (maxBandwidthRatio * sampleRate, bandwidth);
        return { -results[0].of (-twoPi * bw / sampleRate, exponential),
                 2.0f * results[1].of (-pi * bw / sampleRate, exponential) };
    }

    void setResonator (Resonator& r, float frequency, const ResonatorDecay& decay, float sampleRate, LastResult& result) noexcept
    {
        const float f = frequency < minResonatorHz ? minResonatorHz : std::min (maxResonatorRatio * sampleRate, frequency);
        r.c = decay.c;
        r.b = decay.twiceRadius * result.of (twoPi * f / sampleRate, cosine);
        r.a = 1.0f - r.b - r.c;
    }

    float glideStep (int n, float sampleRate, float seconds, LastResult& result) noexcept
    {
        return 1.0f - result.of (-(float) n / (sampleRate * seconds), exponential);
    }
    /** The per-chunk levels of one chunk's mix. */
    struct ChunkMix
    {
        float voicing;
        float excitationGain;   // carrier excitation kept against the breath
        float noiseGain;        // breath and aspiration noise into the cascade
        float fricativeMix;
        float fricativeLevel;
        float tiltPole;
        float highGain;         // the tilt's gain above its corner
        float envelope;
    };

    /** Excitation through the cascade, plus the fricative band, through the tilt and envelope into
        the outputs. The channels run side by side as the lanes of one vector (each with its own
        coefficients and state), so both take one instruction per step and the state stays in
        registers; in mono the second lane repeats the first and is not kept. */
    using ChannelLanes = float __attribute__ ((vector_size (16)));

    void mixChannels (Resonator (&resonators)[2][voiceResonators], BandPass (&fricatives)[2], float (&tiltStates)[2],
                      uint32_t& noiseState, float* const (&outs)[2], const float (&excitation)[2][voiceMaxChunk],
                      const float (&leftNoise)[voiceMaxChunk], int n, int channels, const ChunkMix& m) noexcept
    {
        const int second = channels - 1;
        auto lanes = [second] (const auto& perChannel, auto member) noexcept
        {
            return ChannelLanes { perChannel[0].*member, perChannel[second].*member, 0.0f, 0.0f };
        };

        // Local copies: the outputs could alias the members, which would keep the state in memory.
        ResonatorOf<ChannelLanes> r[voiceResonators];
        for (int j = 0; j < voiceResonators; ++j)
        {
            const Resonator column[2] = { resonators[0][j], resonators[1][j] };
            r[j] = { lanes (column, &Resonator::a), lanes (column, &Resonator::b), lanes (column, &Resonator::c),
                     lanes (column, &Resonator::y1), lanes (column, &Resonator::y2) };
        }
        BandPassOf<ChannelLanes> fricative { lanes (fricatives, &BandPass::b0), lanes (fricatives, &BandPass::b2),
                                             lanes (fricatives, &BandPass::a1), lanes (fricatives, &BandPass::a2),
                                             lanes (fricatives, &BandPass::s1), lanes (fricatives, &BandPass::s2) };
        ChannelLanes tilt { tiltStates[0], tiltStates[second], 0.0f, 0.0f };
        uint32_t state = noiseState;

        // The cascade runs skewed: in pass i, resonator j takes sample i - j from what resonator
        // j - 1 gave in the pass before, and the tilt takes sample i - voiceResonators. So the
        // work of one pass depends only on the pass before, not on a chain through all five
        // resonators, and the processor overlaps it; each resonator still takes its samples in order.
        ChannelLanes stageInputs[voiceResonators + 1] {};   // [j]: resonator j - 1's output, for resonator j or the tilt
        ChannelLanes fricativeOut[voiceMaxChunk];
        for (int i = 0; i < n + voiceResonators; ++i)
        {
            const int k = i - voiceResonators;
            if (k >= 0)
            {
                const ChannelLanes s = cascadeGain * stageInputs[voiceResonators] + m.fricativeMix * (m.fricativeLevel * fricativeOut[k]);
                const ChannelLanes lp = s + m.tiltPole * (tilt - s);
                tilt = lp;
                const ChannelLanes out = (lp + m.highGain * (s - lp)) * m.envelope;
                outs[0][k] += out[0];
                if (channels == 2)
                    outs[1][k] += out[1];
            }
            for (int j = voiceResonators - 1; j >= 1; --j)
                if (i - j >= 0 && i - j < n)
                    stageInputs[j + 1] = r[j].process (stageInputs[j]);
            if (i < n)
            {
                const ChannelLanes e { excitation[0][i], excitation[second][i], 0.0f, 0.0f };
                const ChannelLanes z { leftNoise[i], channels == 2 ? bipolarNoise (state) : leftNoise[i], 0.0f, 0.0f };
                stageInputs[1] = r[0].process (m.excitationGain * (m.voicing * e) + m.noiseGain * z);
                fricativeOut[i] = fricative.process (z);
            }
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int j = 0; j < voiceResonators; ++j)
            {
                resonators[ch][j].y1 = r[j].y1[ch];
                resonators[ch][j].y2 = r[j].y2[ch];
            }
            fricatives[ch].s1 = fricative.s1[ch];
            fricatives[ch].s2 = fricative.s2[ch];
            tiltStates[ch] = tilt[ch];
        }
        noiseState = state;
    }
}

FormantVoice::FormantVoice()
{
    for (auto& bank : carriers)
        bank.noiseState = constructedCarrierSeed;
}

void FormantVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    carriers[0].prepare (leftPhaseOffset, leftNoiseSeed);
    carriers[1].prepare (rightPhaseOffset, rightNoiseSeed);
    for (auto& channel : resonators)
        for (auto& r : channel)
            r.y1 = r.y2 = 0.0f;
    for (auto& f : noiseFilters)
        f.reset();
    tiltState[0] = tiltState[1] = 0.0f;
    numSegments = 0;
    segmentIndex = 0;
    segmentElapsed = 0.0f;
    envelope = 0.0f;
    gate = 0.0f;
    active = false;
    current = VoiceParams();
    target = VoiceParams();
    noiseState = voiceNoiseSeed;
}

void FormantVoice::trigger (const SyllableRecord& syllable, float durationSeconds, const VoiceSettings& settings, bool reverse) noexcept
{
    buildSegments (syllable, durationSeconds, settings, reverse);
    gate = 1.0f;
    segmentIndex = 0;
    segmentElapsed = 0.0f;

    // A silent voice starts from the last targets it had, with empty filters; a sounding one glides on.
    if (! active)
    {
        current = target;
        for (auto& channel : resonators)
            for (auto& r : channel)
                r.y1 = r.y2 = 0.0f;
        for (auto& f : noiseFilters)
            f.reset();
    }

    active = true;
    startSegment();
}

void FormantVoice::buildSegments (const SyllableRecord& syllable, float durationSeconds, const VoiceSettings& settings, bool reverse) noexcept
{
    numSegments = 0;
    released = false;
    holdMode = durationSeconds <= 0.0f;

    const float rate = settings.speakingRate < minSpeakingRate ? minSpeakingRate : std::min (maxSpeakingRate, settings.speakingRate);
    const float inv = 1.0f / rate;

    const int count = std::min ((int) syllable.numPhonemes, maxPhonemesPerSyllable);
    uint8_t codes[maxPhonemesPerSyllable];
    uint8_t marks[maxPhonemesPerSyllable];
    for (int i = 0; i < count; ++i)
    {
        const int from = reverse ? count - 1 - i : i;
        codes[i] = syllable.phonemes[from];
        marks[i] = syllable.lengthMarks[from];
    }

    auto neighbouringVowel = [&] (int i) noexcept -> uint8_t
    {
        for (int j = i + 1; j < count; ++j)
            if (isVowelPhoneme (codes[j]))
                return codes[j];
        for (int j = i - 1; j >= 0; --j)
            if (isVowelPhoneme (codes[j]))
                return codes[j];
        return fallbackVowel;
    };

    bool holdMarked = false;
    auto append = [&] (uint8_t phoneme, uint8_t part, uint8_t vowel, uint8_t isVowel, bool hold, float duration) noexcept
    {
        if (numSegments >= maxVoiceSegments)
            return;
        segments[numSegments++] = { phoneme, part, vowel, isVowel, (uint8_t) (hold ? 1 : 0), duration };
        holdMarked = holdMarked || hold;
    };

    for (int i = 0; i < count; ++i)
    {
        const uint8_t p = codes[i];
        const PhonemeRow& row = phonemeRow (p);
        const float base = row.durationMs * secondsPerMs * inv * sampleRate;

        if (row.kind == PhonemeKind::vowel)
        {
            float d = marks[i] == 1 ? base * longVowelFactor : marks[i] == 2 ? base * shortVowelFactor : base;
            if (syllable.accent != 0)
                d *= accentFactor;
            append (p, SegmentPart::steady, 0, 1, holdMode && ! holdMarked, d);
        }
        else if (row.kind == PhonemeKind::voicelessPlosive || row.kind == PhonemeKind::voicedPlosive)
        {
            const uint8_t v = neighbouringVowel (i);
            append (p, SegmentPart::closure, v, 0, false, closureFactor * base);
            append (p, SegmentPart::burst, v, 0, false, std::max (burstFactor * base, minBurstSeconds * sampleRate));
            if (row.kind == PhonemeKind::voicelessPlosive && i + 1 < count && isVowelPhoneme (codes[i + 1]))
                append (p, SegmentPart::aspiration, v, 0, false, aspirationSeconds * sampleRate * inv);
        }
        else
        {
            const bool holdsHere = holdMode && ! holdMarked
                                && (row.kind == PhonemeKind::nasal || row.kind == PhonemeKind::liquid)
                                && i == count - 1;
            append (p, SegmentPart::steady, neighbouringVowel (i), 0, holdsHere, base);
        }
    }

    if (holdMode)
    {
        if (! holdMarked && numSegments > 0)
            segments[numSegments - 1].hold = 1;
        return;
    }

    // The consonants keep their natural length and the vowels take up the rest of the step; when
    // that is too little, vowels are squeezed first and then everything scales to fit.
    const float available = std::max (minFitSeconds * sampleRate, durationSeconds * sampleRate - fitMarginSeconds * sampleRate);
    float vowels = 0.0f;
    float others = 0.0f;
    for (int s = 0; s < numSegments; ++s)
        (segments[s].isVowel != 0 ? vowels : others) += segments[s].duration;

    const float squeezed = squeezedVowelShare * vowels + others;
    if (vowels > 0.0f && available > squeezed)
    {
        const float stretch = (available - others) / vowels;
        for (int s = 0; s < numSegments; ++s)
            if (segments[s].isVowel != 0)
                segments[s].duration *= stretch;
    }
    else
    {
        const float k = squeezed > 0.0f ? available / squeezed : 1.0f;
        for (int s = 0; s < numSegments; ++s)
            segments[s].duration *= segments[s].isVowel != 0 ? squeezedVowelShare * k : k;
    }
}

void FormantVoice::startSegment() noexcept
{
    if (segmentIndex >= numSegments)
    {
        gate = 0.0f;
        return;
    }

    const VoiceSegment& s = segments[segmentIndex];
    const PhonemeRow& row = phonemeRow (s.phoneme);
    const PhonemeRow& vowel = phonemeRow (s.vowel);
    sonorant = isSonorant (row.kind);

    switch (s.part)
    {
        case SegmentPart::closure:
            if (row.kind == PhonemeKind::voicedPlosive)
            {
                target.f1 = voicedClosureF1;
                target.voicing = voicedClosureVoicing;
            }
            else
            {
                target.voicing = 0.0f;
            }
            target.noise = 0.0f;
            target.aspiration = 0.0f;
            break;

        case SegmentPart::burst:
            setFormants (target, vowel);
            target.voicing = row.kind == PhonemeKind::voicedPlosive ? voicedBurstVoicing : 0.0f;
            target.noise = row.noise;
            target.aspiration = 0.0f;
            target.noiseCentre = row.noiseCentre;
            target.noiseBandwidth = row.noiseBandwidth;
            break;

        case SegmentPart::aspiration:
            setFormants (target, vowel);
            target.voicing = 0.0f;
            target.noise = 0.0f;
            target.aspiration = aspirationLevel;
            break;

        default:
            if (row.kind == PhonemeKind::h)
            {
                setFormants (target, vowel);
                target.voicing = 0.0f;
                target.noise = 0.0f;
                target.aspiration = row.noise;
            }
            else
            {
                setFormants (target, row);
                target.voicing = row.voicing;
                target.noise = row.noise;
                target.aspiration = 0.0f;
                if (row.noise > 0.0f)
                {
                    target.noiseCentre = row.noiseCentre;
                    target.noiseBandwidth = row.noiseBandwidth;
                }
            }
            break;
    }
}

void FormantVoice::render (float* outL, float* outR, int n, const float* freqsL, const float* freqsR, const float* amps,
                           int count, const VoiceSettings& settings, bool freeze, bool mono) noexcept
{
    if (! active)
        return;
    n = std::clamp (n, 0, voiceMaxChunk);

    // Segment clock: at most one segment is left per chunk, so a short segment lasts one chunk.
    if (segmentIndex < numSegments)
    {
        const VoiceSegment& s = segments[segmentIndex];
        if ((s.hold == 0 || released) && (! freeze || s.isVowel == 0))
        {
            segmentElapsed += (float) n;
            if (segmentElapsed >= s.duration)
            {
                segmentElapsed = 0.0f;
                ++segmentIndex;
                startSegment();
            }
        }
    }
    if (segmentIndex >= numSegments && ! freeze)
        gate = 0.0f;

    const float k = glideStep (n, sampleRate, sonorant ? sonorantGlideSeconds : obstruentGlideSeconds, glideResults[0]);
    const float kv = glideStep (n, sampleRate, excitationGlideSeconds, glideResults[1]);
    current.f1 += k * (target.f1 - current.f1);
    current.f2 += k * (target.f2 - current.f2);
    current.f3 += k * (target.f3 - current.f3);
    current.b1 += k * (target.b1 - current.b1);
    current.b2 += k * (target.b2 - current.b2);
    current.b3 += k * (target.b3 - current.b3);
    current.voicing += kv * (target.voicing - current.voicing);
    current.noise += kv * (target.noise - current.noise);
    current.aspiration += kv * (target.aspiration - current.aspiration);
    current.noiseCentre += k * (target.noiseCentre - current.noiseCentre);
    current.noiseBandwidth += k * (target.noiseBandwidth - current.noiseBandwidth);

    envelope += glideStep (n, sampleRate, envelopeSeconds, glideResults[2]) * (gate - envelope);
    if (gate <= 0.0f && envelope < silentEnvelope)
    {
        active = false;
        envelope = 0.0f;
        return;
    }

    const int channels = mono ? 1 : 2;
    const float w = settings.bandwidthFactor;
    const float noiseCentre = current.noiseCentre
                            * std::clamp (std::sqrt (settings.formantRatio), minNoiseCentreScale, maxNoiseCentreScale);
    const float noiseQ = std::max (current.noiseCentre / std::max (current.noiseBandwidth, minNoiseBandwidthHz), minNoiseQ);
    const float formants[voiceResonators] = { current.f1, current.f2, current.f3, fixedFormantHz[0], fixedFormantHz[1] };
    const float bandwidths[voiceResonators] = { w * current.b1, w * current.b2, w * current.b3, w * fixedBandwidthHz[0],
                                                w * fixedBandwidthHz[1] };
    const float ratios[2] = { settings.formantRatio * 1.0f,
                              settings.formantRatio * (1.0f + rightFormantSpread * settings.stereoWidth) };
    // The right channel takes the left one's coefficients wherever its arguments are the same: the
    // bandwidths and the fricative band always, the formants when the two ratios are equal.
    const bool sameFormants = ratios[1] == ratios[0];
    for (int j = 0; j < voiceResonators; ++j)
    {
        const ResonatorDecay decay = resonatorDecay (bandwidths[j], sampleRate, decayResults[j]);
        setResonator (resonators[0][j], ratios[0] * formants[j], decay, sampleRate, cosineResults[0][j]);
        if (channels == 1)
            continue;
        if (sameFormants)
            resonators[1][j] = { resonators[0][j].a, resonators[0][j].b, resonators[0][j].c, resonators[1][j].y1,
                                 resonators[1][j].y2 };
        else
            setResonator (resonators[1][j], ratios[1] * formants[j], decay, sampleRate, cosineResults[1][j]);
    }
    makeBandPass (noiseFilters[0], noiseCentre, noiseQ, sampleRate);
    if (channels == 2)
        noiseFilters[1] = { noiseFilters[0].b0, noiseFilters[0].b2, noiseFilters[0].a1, noiseFilters[0].a2,
                            noiseFilters[1].s1, noiseFilters[1].s2 };

    const ChunkMix mix { current.voicing,
                         1.0f - breathExcitationCut * settings.breathLevel,
                         breathNoiseGain * settings.breathLevel * current.voicing + current.aspiration,
                         1.0f - breathFricativeCut * settings.breathLevel,
                         fricativeGain * current.noise,
                         tiltPoleResult.of (-twoPi * tiltCornerHz / sampleRate, exponential),
                         tiltBaseGain + tiltBrightnessGain * settings.brightness,
                         envelope };

    float excitation[2][voiceMaxChunk] {};
    if (current.voicing > minVoicing)
    {
        if (mono)
            carriers[0].render (settings.carrierSource, freqsL, amps, count, settings.detuneCents, excitation[0], n, sampleRate);
        else
            CarrierBank::renderPair (carriers[0], carriers[1], settings.carrierSource, freqsL, freqsR, amps, count,
                                     settings.detuneCents, excitation[0], excitation[1], n, sampleRate);
    }

    // The left channel draws the first n noise values, the right channel the next n. The stereo
    // mix draws the right channel's values itself, so that their recursion overlaps the filters'.
    float leftNoise[voiceMaxChunk];
    for (int i = 0; i < n; ++i)
        leftNoise[i] = bipolarNoise (noiseState);

    float* const outs[2] = { outL, outR };
    mixChannels (resonators, noiseFilters, tiltState, noiseState, outs, excitation, leftNoise, n, channels, mix);
}
