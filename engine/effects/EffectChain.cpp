#include "engine/clock/VoiceEngine.h"

#include "platform/WideLanes.h"

#include <algorithm>
#include <cmath>

// The effect chain, last stage of every block: drive, ring modulator, bit crusher, horn filter,
// grain cloud, DC blocker, echo, room (sheet-metal comb and shimmer reverb), width, volume and
// the look-ahead limiter, in that order and in place on both channels.

namespace
{
    constexpr float stageThreshold = 0.001f;   // a stage whose amount is at or below this is off

    constexpr float driveGainByAmount = 8.0f;      // input gain 1 + 8 * drive into the soft clip
    constexpr float driveMakeUpByAmount = 2.5f;    // output gain 1 / (1 + 2.5 * drive)
    constexpr float driveOutputGain = 1.6f;

    constexpr float ringDepthGain = 1.3f;          // the modulated part at full `ring`
    constexpr int ringPiece = 256;                 // samples whose modulator is worked out at once

    constexpr float crushBitsAtZero = 14.0f;       // quantisation levels 2^(14 - 11 * crush)
    constexpr float crushBitsRange = 11.0f;
    constexpr float crushHoldByAmount = 24.0f;     // hold rate 1 / (1 + 24 * crush^2)

    constexpr float echoTone = 0.55f;
    constexpr float echoWowDepth = 0.15f;
    constexpr float echoMaxFeedback = 0.7f;

    constexpr float plateResonanceHz[2] = { 147.0f, 163.0f };   // left and right comb tunings
    constexpr float plateFeedbackBase = 0.6f;      // comb feedback clamp(0.6 + 0.35 * plat, 0, 1) * 0.42 + 0.55
    constexpr float plateFeedbackByAmount = 0.35f;
    constexpr float plateFeedbackScale = 0.42f;
    constexpr float plateFeedbackOffset = 0.55f;
    constexpr float plateMixScale = 0.5f;          // the comb's share at full `plat`
    constexpr int platePiece = 32;                 // samples both combs take together before the mix

    constexpr double sixteenthsPerBeat = 4.0;
    constexpr double secondsPerMinute = 60.0;

    /** Non-finite samples become silence, so that one bad input sample cannot lodge in the
        feedback paths of the echo, the room or the limiter's envelope for good. */
    void silenceNonFinite (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
    }
}

// The stages that treat every sample alike take eight samples per instruction where the processor
// has AVX2; the arithmetic is the same in both versions.
float VoiceEngine::processEffects (float* left, float* right, int numSamples, const ParamSnapshot& p, double bpm) noexcept
{
    return wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        const int n = std::max (0, numSamples);

        tempo = bpm;
        sixteenthPosition += n / sampleRate * bpm / secondsPerMinute * sixteenthsPerBeat;
        sixteenthStep = (int32_t) sixteenthPosition;

        silenceNonFinite (left, n);
        silenceNonFinite (right, n);

        if (p.drive > stageThreshold)
        {
            const float k = 1.0f + driveGainByAmount * p.drive;
            const float g = 1.0f / (1.0f + driveMakeUpByAmount * p.drive) * driveOutputGain;
            for (int i = 0; i < n; ++i)
            {
                left[i] = softClip (k * left[i]) * g;
                right[i] = softClip (k * right[i]) * g;
            }
        }

        if (p.ring > stageThreshold)
        {
            const float increment = p.ringhz / (float) sampleRate;
            const float wet = p.ring * ringDepthGain;
            const float dry = 1.0f - p.ring;
            // A piece at a time: the phases, their sines, then the mix, which takes whole vectors.
            float phase = ringPhase;
            for (int start = 0; start < n; start += ringPiece)
            {
                const int count = std::min (ringPiece, n - start);
                float m[ringPiece];
                for (int k = 0; k < count; ++k)
                {
                    phase += increment;
                    if (phase > 1.0f)
                        phase -= 1.0f;
                    m[k] = phase;
                }
                for (int k = 0; k < count; ++k)
                    m[k] = std::sin (juce::MathConstants<float>::twoPi * m[k]);
                float* const l = left + start;
                float* const r = right + start;
                for (int k = 0; k < count; ++k)
                {
                    l[k] = m[k] * l[k] * wet + dry * l[k];
                    r[k] = m[k] * r[k] * wet + dry * r[k];
                }
            }
            ringPhase = phase;
        }

        if (p.crush >= stageThreshold)
        {
            const float levels = std::exp2 (crushBitsAtZero - crushBitsRange * p.crush);
            const float rate = 1.0f / (1.0f + crushHoldByAmount * p.crush * p.crush);
            float phase = crushPhase;
            float held[] = { crushHold[0], crushHold[1] };
            // The held samples first, in place; then their quantisation, which takes whole vectors.
            for (int i = 0; i < n; ++i)
            {
                phase += rate;
                if (phase >= 1.0f)
                {
                    phase -= 1.0f;
                    held[0] = left[i];
                    held[1] = right[i];
                }
                left[i] = held[0];
                right[i] = held[1];
            }
            for (int i = 0; i < n; ++i)
            {
                left[i] = (float) roundHalfAway (levels * left[i]) / levels;
                right[i] = (float) roundHalfAway (levels * right[i]) / levels;
            }
            crushPhase = phase;
            crushHold[0] = held[0];
            crushHold[1] = held[1];
        }

        hornFilter.process (left, right, n, p.tone, p.tonemix);

        if (p.korn > stageThreshold || grainsRunning)
        {
            grainCloud.process (left, right, n, p.korn);
            grainsRunning = p.korn > stageThreshold;
        }

        // On local copies, which stay in registers while the buffers are written.
        OnePole dc[] = { dcBlockers[0], dcBlockers[1] };
        for (int i = 0; i < n; ++i)
        {
            left[i] = dc[0].highPass (left[i]);
            right[i] = dc[1].highPass (right[i]);
        }
        dcBlockers[0] = dc[0];
        dcBlockers[1] = dc[1];

        if (p.ekomix > stageThreshold)
        {
            // A block beyond the prepared size (only possible against the processor's contract)
            // echoes only as far as the send buffer reaches.
            const int sendLength = std::min (n, (int) scratch.size());
            for (int i = 0; i < sendLength; ++i)
                scratch[(size_t) i] = (left[i] + right[i]) * 0.5f;
            const float delaySeconds = (float) (secondsPerMinute / bpm) * p.ekodivBeats;
            echo.process (scratch.data(), left, right, sendLength, delaySeconds,
                          std::min (echoMaxFeedback, p.ekofb), echoTone, echoWowDepth, p.ekomix);
        }

        if (p.rummix > stageThreshold || p.shimmer > stageThreshold)
        {
            if (p.plat > stageThreshold)
            {
                const float feedback = std::clamp (plateFeedbackBase + plateFeedbackByAmount * p.plat, 0.0f, 1.0f)
                                           * plateFeedbackScale + plateFeedbackOffset;
                for (int c = 0; c < 2; ++c)
                {
                    plateDelays[c].setDelay ((float) sampleRate / plateResonanceHz[c]);
                    plateDelays[c].feedback = feedback;
                }

                // Each comb takes its channel's input as it is before the mix; the mix follows in pieces.
                const float share = p.plat * plateMixScale;
                float* const channels[] = { left, right };
                for (int start = 0; start < n; start += platePiece)
                {
                    const int count = std::min (platePiece, n - start);
                    float taps[2][platePiece];
                    CombLine* const both[] = { &plateDelays[0], &plateDelays[1] };
                    CombLine::processTogether (both, { channels[0] + start, channels[1] + start }, { taps[0], taps[1] }, count);
                    for (int c = 0; c < 2; ++c)
                    {
                        float* const x = channels[c] + start;
                        for (int i = 0; i < count; ++i)
                            x[i] += ((taps[c][i] + x[i]) * 0.5f - x[i]) * share;
                    }
                }
            }

            reverb.process (left, right, n, p.rummix, p.rumsize, p.shimmer);
        }

        if (p.width > stageThreshold)
        {
            const float w = 1.0f + p.width;
            for (int i = 0; i < n; ++i)
            {
                const float mid = (left[i] + right[i]) * 0.5f;
                const float side = (left[i] - right[i]) * 0.5f * w;
                left[i] = mid + side;
                right[i] = mid - side;
            }
        }

        for (int i = 0; i < n; ++i)
        {
            left[i] *= p.volGain;
            right[i] *= p.volGain;
        }

        gainReduction = limiter.process (left, right, n);
        return gainReduction;
    });
}
