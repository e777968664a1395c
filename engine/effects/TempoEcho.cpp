#include "engine/effects/TempoEcho.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float restingHighPassHz = 180.0f;    // feedback corners until the first block sets them
    constexpr float restingLowPassHz = 3000.0f;

    // Feedback band by tone: low-pass 800 + 7000 * tone^2 Hz, high-pass 120 + 400 * tone Hz.
    constexpr float lowPassBaseHz = 800.0f;
    constexpr float lowPassByToneHz = 7000.0f;
    constexpr float highPassBaseHz = 120.0f;
    constexpr float highPassByToneHz = 400.0f;

    constexpr float maxFeedback = 0.95f;
    constexpr float saturationHeadroom = 1.1f;     // repeats are soft-clipped at 1.1 times their level

    constexpr float wowHz = 0.55f;                 // wow oscillator rate
    constexpr float wowFastRatio = 2.7f;           // second, faster wow component
    constexpr float wowFastSeconds = 0.0015f;      // depth of the fast component per unit wowDepth
    constexpr float wowSlowSeconds = 0.004f;       // depth of the slow component per unit wowDepth
}

void TempoEcho::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const size_t length = (size_t) std::max (0.0, maxSeconds * sampleRate) + (size_t) guardSamples;
    bufferLeft.assign (length, 0.0f);
    bufferRight.assign (length, 0.0f);
    writePos = 0;
    for (int c = 0; c < 2; ++c)
    {
        highPass[c].state = 0.0f;
        highPass[c].setCorner (restingHighPassHz, sampleRate);
        lowPass[c].state = 0.0f;
        lowPass[c].setCorner (restingLowPassHz, sampleRate);
    }
    wowPhase = 0.0f;
    delayTime.reset ((int) std::floor (glideSeconds * sampleRate));
}

void TempoEcho::process (const float* monoIn, float* left, float* right, int numSamples,
                         float delaySeconds, float feedback, float tone, float wowDepth, float mix) noexcept
{
    const int length = (int) bufferLeft.size();
    if (length <= guardSamples || numSamples <= 0)
        return;

    const float lowPassCoeff = OnePole::coefficientFor (lowPassBaseHz + lowPassByToneHz * tone * tone, sampleRate);
    const float highPassCoeff = OnePole::coefficientFor (highPassBaseHz + highPassByToneHz * tone, sampleRate);
    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].coeff = lowPassCoeff;
        highPass[c].coeff = highPassCoeff;
    }

    // Written so that a NaN lands on a limit: the echo time decides where the lines are read.
    delayTime.setTargetValue (std::max (minDelaySeconds, std::min (maxDelaySeconds, delaySeconds)));

    const float fb = std::clamp (feedback, 0.0f, maxFeedback);
    const float wowStep = (float) (juce::MathConstants<double>::twoPi * wowHz / sampleRate);
    const float fastDepth = wowDepth * wowFastSeconds;
    const float slowDepth = wowDepth * wowSlowSeconds;

    // Local copies of the running state stay in registers while the buffers are written.
    OnePole high[] = { highPass[0], highPass[1] }, low[] = { lowPass[0], lowPass[1] };
    auto delay = delayTime;
    float wow = wowPhase;
    int32_t at = writePos;
    float* const lineLeft = bufferLeft.data();
    float* const lineRight = bufferRight.data();

    for (int k = 0; k < numSamples; ++k)
    {
        wow += wowStep;
        if (wow > juce::MathConstants<float>::twoPi)
            wow -= juce::MathConstants<float>::twoPi;
        const float wowSeconds = std::sin (wowFastRatio * wow) * fastDepth + std::sin (wow) * slowDepth;
        const float d = delay.getNextValue();

        const RingTap tap = wrapReadPosition (at - (double) (d + wowSeconds) * sampleRate, length);
        const float tapL = readRing (lineLeft, tap);
        const float tapR = readRing (lineRight, tap);

        left[k] += tapL * mix;
        right[k] += tapR * mix;

        const float vR = softClip (low[0].lowPass (high[0].highPass (tapR)) * fb * saturationHeadroom) / saturationHeadroom;
        const float vL = softClip (low[1].lowPass (high[1].highPass (tapL)) * fb * saturationHeadroom) / saturationHeadroom;

        lineLeft[at] = vR + monoIn[k];
        lineRight[at] = vL;
        if (++at >= length)
            at = 0;
    }

    for (int c = 0; c < 2; ++c)
    {
        highPass[c] = high[c];
        lowPass[c] = low[c];
    }
    delayTime = delay;
    wowPhase = wow;
    writePos = at;
}
