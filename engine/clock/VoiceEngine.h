#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/voice/CarrierBank.h"
#include "engine/voice/ChannelVocoder.h"
#include "engine/effects/DspBlocks.h"
#include "engine/voice/FormantVoice.h"
#include "engine/effects/GrainCloud.h"
#include "engine/effects/HornFilter.h"
#include "engine/effects/LookaheadLimiter.h"
#include "engine/params/ParamSnapshot.h"
#include "engine/voice/PitchDetector.h"
#include "engine/clock/PitchTools.h"
#include "engine/clock/RhythmPattern.h"
#include "engine/text/Score.h"
#include "engine/effects/ShimmerReverb.h"
#include "engine/effects/TempoEcho.h"
#include "engine/params/VoiceSettings.h"

/** The host's transport for one block. */
struct HostTransport
{
    bool isPlaying = false;
    double ppqPosition = 0.0;   // position of the block's first sample, in beats
    double bpm = 120.0;
};

// "SPELA" choices.
namespace PlayMode
{
    enum : int32_t { takt, fras, tangent };
}

// "INGÅNG" choices.
namespace InputMode
{
    enum : int32_t { text, micTrack };
}

inline constexpr int maxHeldKeys = 16;   // keys the held-key stack records

// The instrument's sound engine: step clock, keys, voices, vocoder, pitch tools and effects.
// A plain class whose members are public so that the processor, the editor and the tests can
// read the clock and key state.
class VoiceEngine
{
public:
    using MidiTarget = std::function<void (const juce::MidiMessage&)>;

    VoiceEngine();

    /** Sizes every buffer; maxBlockSize is already at least 16. Never called during process. */
    void prepare (double newSampleRate, int maxBlockSize);

    /** Silences the voices and effect memories after a sound change (audio thread). */
    void reset() noexcept;

    /** Renders one block into channels 0 and 1 of the buffer, reading the inputs first. The block
        may not be longer than the maxBlockSize of the last prepare. */
    void process (juce::AudioBuffer<float>& buffer, const float* inputLeft, const float* inputRight,
                  const juce::MidiBuffer& midi, const HostTransport& transport,
                  const ParamSnapshot& params, const Score& blockScore,
                  const MidiTarget& otherMidi) noexcept;

    /** Renders the voice from sample start to end of the block (one span between events). */
    void render (float* left, float* right, const float* input, int start, int end, const ParamSnapshot& params) noexcept;

    /** The effect chain over the whole block, ending in the limiter. */
    float processEffects (float* left, float* right, int numSamples, const ParamSnapshot& params, double bpm) noexcept;

    /** Fills stepTable and patternLength with the steps of one pattern cycle of the current Score. */
    void buildPattern (int32_t cycle, const ParamSnapshot& params) noexcept;

    /** Reacts to one MIDI message at its place in the block: keys, the clock and the voices. */
    void handleMidi (const juce::MidiMessage& message, const ParamSnapshot& params, const MidiTarget& otherMidi) noexcept;

    /** Takes a key off the held-key stack; a key that is not held changes nothing. */
    void releaseHeldNote (int32_t note) noexcept;

    /** Starts a syllable on both voices at the pitch of the key, the newest held key or the melody.
        A duration of 0 or less holds the vowel until the voices are released. */
    void triggerSyllable (int32_t syllable, float durationSeconds, const ParamSnapshot& params, float keyPitch,
                          float semitoneOffset, uint8_t reverse, int32_t cycle) noexcept;

    static VoiceSettings makeVoiceSettings (const ParamSnapshot& params) noexcept;

    /** The sung pitch of one chunk of n samples, glided toward the scale; stored in currentPitch. */
    float updatePitch (const ParamSnapshot& params, int n) noexcept;

    /** The Score's record of a syllable; an index outside the Score reads the nearest record. */
    const SyllableRecord& syllableAt (int32_t index) const noexcept;

    float gainReduction = 0.0f;
    std::atomic<int32_t> currentSyllable { -1 };
    double sampleRate = 48000.0;
    double freeRunBeat = 0.0;
    double expectedHostPpq = -1.0;
    double tempo = 120.0;
    double sixteenthPosition = 0.0;
    const Score* score = nullptr;
    const ParamSnapshot* snapshot = nullptr;
    FormantVoice voices[2];
    ChannelVocoder vocoder;
    PitchDetector pitchDetector;
    CarrierBank vocoderCarriers[2];
    float crushHold[2] {};
    float crushPhase = 1.0f;
    HornFilter hornFilter;
    GrainCloud grainCloud;
    TempoEcho echo;
    ShimmerReverb reverb;
    LookaheadLimiter limiter;
    OnePole dcBlockers[2];
    float sibilanceState = 0.0f;
    float sibilanceCoeff = 0.0f;
    CombLine plateDelays[2];
    std::vector<float> scratch;
    StepSlot stepTable[maxPatternSteps];
    int32_t patternLength = 0;
    int32_t stepIndex = -1;
    int32_t patternCycle = -1;
    int32_t lastEventCount = -1;
    int32_t tangentCursor = 0;
    int32_t melodyCounter = 0;
    int32_t sixteenthStep = 0;
    int32_t heldKeys[maxHeldKeys] {};
    int32_t heldCount = 0;
    bool running = false;
    bool restartPending = false;
    bool hostSynced = false;
    bool questionPending = false;
    bool grainsRunning = false;
    float targetPitch = 48.0f;
    float timeSinceTrigger = 0.0f;
    float currentPitch = -1.0f;
    float vibratoPhase = 0.0f;
    float mouthLfoPhase = 0.0f;
    float ringPhase = 0.0f;
    uint32_t carrierNoiseState = 4242;

    // The grid that stepIndex counts on: the host's beats or the free-running clock's, and the step
    // length it was counted with. When either differs from what a block walks, the index is re-based
    // so that the next step follows at once instead of waiting for (or racing to) the old numbering.
    bool stepsOnHostGrid = false;
    double gridStepLength = 0.0;

private:
    void walkStepBoundaries (float* left, float* right, const float* input, int& pos, int spanEnd,
                             double base, double beatsPerSample, double stepLength, double bpm) noexcept;
    void startStep (int32_t k, double stepLength, double bpm) noexcept;
    void rebaseSteps (double base, double stepLength) noexcept;
    void silenceVoices() noexcept;
    float melodyPitch (const ParamSnapshot& params, int32_t syllable, int32_t cycle) const noexcept;
};
