/*
 * Sets up the formant voice's state. Construction gives both carrier banks a noise state. prepare
 * gives the left and right banks their own start phases and noise seeds, zeroes the resonators,
 * noise filters, tilt and envelope, empties the segment list and restores default parameters.
 * trigger builds the syllable's segments through buildSegments.
 */
#include "FormantVoice.h"

namespace
{
    constexpr float leftPhaseOffset = 0.0f;         // start-phase offset of the left carrier bank
    // Added to every start phase of the right bank (modulo one cycle), so its oscillators do not
    // begin in step with the left bank's.
    constexpr float rightPhaseOffset = 0.37f;       // the right bank starts apart from the left one
    constexpr uint32_t leftNoiseSeed = 0x01234567u;
    constexpr uint32_t rightNoiseSeed = 0x07654321u;
    constexpr uint32_t voiceNoiseSeed = 0xABCDEFu;
    constexpr uint32_t constructedCarrierSeed = 12345u;
}

// Gives the banks a noise state before prepare runs; prepare replaces it with the per-side seeds.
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
}

void FormantVoice::render (float*, float*, int, const float*, const float*, const float*, int, const VoiceSettings&, bool, bool) noexcept
{
}

void FormantVoice::buildSegments (const SyllableRecord&, float, const VoiceSettings&, bool) noexcept
{
}

void FormantVoice::startSegment() noexcept
{
}
