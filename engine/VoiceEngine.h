#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

#include "ChannelVocoder.h"
#include "CarrierBank.h"
#include "FormantVoice.h"
#include "GrainCloud.h"
#include "HornFilter.h"
#include "LookaheadLimiter.h"
#include "PitchDetector.h"
#include "ShimmerReverb.h"
#include "TempoEcho.h"
#include "ParamSnapshot.h"
#include "Score.h"

/** The host's transport for one block. */
struct HostTransport
{
    bool isPlaying = false;
    double ppqPosition = 0.0;   // position of the block's first sample, in beats
    double bpm = 120.0;
};

// The instrument's sound engine: step clock, keys, voices, vocoder, pitch tools and effects.
class VoiceEngine
{
public:
    VoiceEngine();

    /** Sizes every buffer; maxBlockSize is already at least 16. Never called during process. */
    void prepare (double newSampleRate, int maxBlockSize);

    /** Silences the voices and effect memories after a sound change (audio thread). */
    void reset() noexcept;

    /** Renders one block into channels 0 and 1 of the buffer, reading the inputs first. */
    void process (juce::AudioBuffer<float>& buffer, const float* inputLeft, const float* inputRight,
                  const juce::MidiBuffer& midi, const HostTransport& transport,
                  const ParamSnapshot& params, const Score& blockScore,
                  const std::function<void (const juce::MidiMessage&)>& otherMidi);

    /** Renders the voice from sample start to end of the block (one span between events). */
    void render (float* left, float* right, const float* input, int start, int end, const ParamSnapshot& params) noexcept;

    /** The effect chain over the whole block, ending in the limiter. */
    void processEffects (float* left, float* right, int numSamples, const ParamSnapshot& params, double bpm) noexcept;

    float gainReduction = 0.0f;
    std::atomic<int32_t> currentSyllable { -1 };
    double sampleRate = 48000.0;

    LookaheadLimiter limiter;
};
