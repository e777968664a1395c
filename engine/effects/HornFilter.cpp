#include "engine/effects/HornFilter.h"

#include "platform/WideLanes.h"

#include "engine/voice/CarrierBank.h"

namespace
{
    constexpr float minimumMix = 0.001f;   // below this the colouring is bypassed

    // One colouring: main resonance, the corners of the input band, and the overdrive
    // shaped = softClip((resonanceWeight * resonance + band) * drive) * outputGain.
    struct HornVoicing
    {
        float centreHz;
        float q;
        float highPassHz;
        float lowPassHz;
        float resonanceWeight;
        float drive;
        float outputGain;
    };

    constexpr HornVoicing voicings[] = {
        { 1700.0f, 0.9f, 450.0f, 3800.0f, 1.5f, 3.0f, 0.55f },   // megaphone
        { 1100.0f, 0.6f, 320.0f, 3300.0f, 0.6f, 1.8f, 0.7f },    // telephone
        { 1500.0f, 0.5f, 220.0f, 4800.0f, 0.4f, 1.6f, 0.75f },   // radio
        { 900.0f, 1.2f, 150.0f, 6000.0f, 0.0f, 0.0f, 0.0f },     // tin pipe: resonators instead of overdrive
    };

    // The tin pipe's second resonance and its two pipe resonators (left, right).
    constexpr float pipeSecondCentreHz = 2600.0f;
    constexpr float pipeSecondQ = 3.0f;
    constexpr float pipeResonanceHz[2] = { 210.0f, 223.0f };
    constexpr float pipeFeedback = 0.865f;
    constexpr float pipeFirstWeight = 0.8f;      // main resonance in the pipes' input
    constexpr float pipeSecondWeight = 0.6f;     // second resonance in the pipes' input
    constexpr float pipeOutputGain = 0.4f;       // half pipe, half input, then 0.8
    constexpr int pipePiece = 32;                // samples filtered before both pipes take them together

    // Radio: amplitude wobble and hiss.
    constexpr float radioPhaseStep = 0.0002f;    // radians per sample of the wobble phase
    constexpr float radioWobbleRate = 7.0f;      // the wobble is sin(7 * phase)
    constexpr float radioWobbleDepth = 0.15f;
    constexpr float radioHissLevel = 0.004f;

    int voicingIndex (int mode) noexcept
    {
        return mode >= HornFilter::megaphone && mode <= HornFilter::radio ? mode - HornFilter::megaphone
                                                                          : HornFilter::tinPipe - HornFilter::megaphone;
    }
}

void HornFilter::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    for (auto& pipe : pipes)
        pipe.prepare();
    currentMode = -1;
}

void HornFilter::setMode (int mode) noexcept
{
    currentMode = mode;
    const auto& v = voicings[voicingIndex (mode)];
    for (int c = 0; c < 2; ++c)
    {
        makeBandPass (bandPass[c], v.centreHz, v.q, sampleRate);
        highPass[c].setCorner (v.highPassHz, sampleRate);
        lowPass[c].setCorner (v.lowPassHz, sampleRate);
    }

    if (voicingIndex (mode) == voicingIndex (tinPipe))
        for (int c = 0; c < 2; ++c)
        {
            makeBandPass (bandPass2[c], pipeSecondCentreHz, pipeSecondQ, sampleRate);
            pipes[c].setDelay (sampleRate / pipeResonanceHz[c]);
            pipes[c].feedback = pipeFeedback;
        }
}

// The tin pipe's feedback saturation and mix take eight samples per instruction where the
// processor has AVX2; the arithmetic is the same in both versions.
void HornFilter::process (float* left, float* right, int numSamples, int mode, float mix) noexcept
{
    wideLanes::run ([&]() noexcept ROSTVERK_LANES_BODY
    {
        if (mode == off || ! (mix >= minimumMix) || numSamples <= 0)
            return;

        if (mode != currentMode)
            setMode (mode);

        // Both channels run side by side, each with its own filters, on local copies of the filter
        // states so that they stay in registers; the copies go back at the end.
        float* const samples[2] = { left, right };
        OnePole high[] = { highPass[0], highPass[1] }, low[] = { lowPass[0], lowPass[1] };
        BandPass resonance[] = { bandPass[0], bandPass[1] }, resonance2[] = { bandPass2[0], bandPass2[1] };

        auto colour = [&] (auto&& shape)
        {
            for (int i = 0; i < numSamples; ++i)
                for (int c = 0; c < 2; ++c)
                {
                    const float x = samples[c][i];
                    const float band = low[c].lowPass (high[c].highPass (x));
                    samples[c][i] = x + (shape (band, c) - x) * mix;
                }
        };

        const auto& v = voicings[voicingIndex (currentMode)];
        auto overdrive = [&] (float band, int c)
        {
            return softClip ((v.resonanceWeight * resonance[c].process (band) + band) * v.drive);
        };

        if (voicingIndex (currentMode) == voicingIndex (tinPipe))
        {
            // The channels' filters side by side in one vector, left in lane 0 and right in lane 1.
            using Pair = float __attribute__ ((vector_size (16)));
            const auto pair = [] (float l, float r) { return Pair { l, r, 0.0f, 0.0f }; };
            const auto pairOfOnePoles = [&] (const OnePole (&f)[2])
            {
                return OnePoleOf<Pair> { pair (f[0].state, f[1].state), pair (f[0].coeff, f[1].coeff) };
            };
            const auto pairOfBandPasses = [&] (const BandPass (&f)[2])
            {
                return BandPassOf<Pair> { pair (f[0].b0, f[1].b0), pair (f[0].b2, f[1].b2), pair (f[0].a1, f[1].a1),
                                          pair (f[0].a2, f[1].a2), pair (f[0].s1, f[1].s1), pair (f[0].s2, f[1].s2) };
            };
            auto highPair = pairOfOnePoles (high), lowPair = pairOfOnePoles (low);
            auto resonancePair = pairOfBandPasses (resonance), resonance2Pair = pairOfBandPasses (resonance2);

            // A piece at a time: both channels' filters, then both pipes over the piece, then the mix.
            for (int start = 0; start < numSamples; start += pipePiece)
            {
                const int count = std::min (pipePiece, numSamples - start);
                float pipeInput[2][pipePiece];
                for (int i = 0; i < count; ++i)
                {
                    const Pair band = lowPair.lowPass (highPair.highPass (pair (samples[0][start + i], samples[1][start + i])));
                    const Pair y2 = resonance2Pair.process (band);
                    const Pair y1 = resonancePair.process (band);
                    const Pair in = pipeFirstWeight * y1 + band + pipeSecondWeight * y2;
                    pipeInput[0][i] = in[0];
                    pipeInput[1][i] = in[1];
                }

                float taps[2][pipePiece];
                CombLine* const both[] = { &pipes[0], &pipes[1] };
                CombLine::processTogether (both, { pipeInput[0], pipeInput[1] }, { taps[0], taps[1] }, count);
                for (int c = 0; c < 2; ++c)
                {
                    float* const x = samples[c] + start;
                    for (int i = 0; i < count; ++i)
                        x[i] = x[i] + ((taps[c][i] + pipeInput[c][i]) * pipeOutputGain - x[i]) * mix;
                }
            }

            for (int c = 0; c < 2; ++c)
            {
                high[c].state = highPair.state[c];
                low[c].state = lowPair.state[c];
                resonance[c].s1 = resonancePair.s1[c];
                resonance[c].s2 = resonancePair.s2[c];
                resonance2[c].s1 = resonance2Pair.s1[c];
                resonance2[c].s2 = resonance2Pair.s2[c];
            }
        }
        else if (currentMode == radio)
        {
            // The hiss takes the block's left samples' draws first, then the right ones': the right
            // channel's generator starts where the left one's will end.
            uint32_t hiss[] = { noiseState, noiseState };
            for (int i = 0; i < numSamples; ++i)
                xorshiftNext (hiss[1]);

            // Both channels see the same wobble phase at each index.
            float wobble = 0.0f;
            colour ([&] (float band, int c)
            {
                if (c == 0)
                {
                    radioPhase += radioPhaseStep;
                    if (radioPhase > juce::MathConstants<float>::twoPi)
                        radioPhase -= juce::MathConstants<float>::twoPi;
                    wobble = 1.0f - radioWobbleDepth + radioWobbleDepth * std::sin (radioWobbleRate * radioPhase);
                }
                const float shaped = overdrive (band, c);
                return shaped * wobble * v.outputGain + bipolarNoise (hiss[c]) * radioHissLevel;
            });
            noiseState = hiss[1];
        }
        else
        {
            colour ([&] (float band, int c) { return overdrive (band, c) * v.outputGain; });
        }

        for (int c = 0; c < 2; ++c)
        {
            highPass[c] = high[c];
            lowPass[c] = low[c];
            bandPass[c] = resonance[c];
            bandPass2[c] = resonance2[c];
        }
    });
}
