#pragma once

#include <cstdint>

// The voice settings of one syllable trigger, taken from the block's parameters by
// VoiceEngine::makeVoiceSettings and handed to both formant voices.
struct VoiceSettings
{
    int32_t carrierSource = 0;      // "KÄLLA" choice: 0 saw, 1 square, 2 supersaw, 3 noise, 4 pulse
    float formantRatio = 1.0f;      // formant frequencies are multiplied by this
    float bandwidthFactor = 1.0f;   // formant bandwidths are multiplied by this
    float breathLevel = 0.0f;       // 0..1, noise mixed into the excitation
    float brightness = 0.5f;        // 0..1, high-frequency tilt
    float speakingRate = 1.0f;      // 1 = the phonemes' own durations
    float stereoWidth = 0.3f;       // 0..1, right-channel formant offset
    float detuneCents = 10.0f;      // supersaw spread in cents
};
