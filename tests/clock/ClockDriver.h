#pragma once

#include "engine/clock/VoiceEngine.h"

#include <initializer_list>
#include <vector>

// Drives a VoiceEngine block by block the way the processor does and records every syllable
// trigger. The engine counts its triggers (melodyCounter) and restarts timeSinceTrigger at each,
// which the rendering then advances to the block's end: so the last trigger of a block is seen on
// the exact sample where it started, and any earlier one in the same block on the block's first sample.

struct TriggerRecord
{
    int64_t sample;        // where the trigger started (see above)
    int32_t syllable;      // currentSyllable after the block
    float targetPitch;     // the engine's targetPitch after the block
};

struct TimedMidi
{
    int64_t sample;        // absolute sample position
    juce::MidiMessage message;
};

/** A step event of a hand-made Score. */
struct EventSpec
{
    int16_t syllable;      // -1 is a rest
    uint8_t stretch = 0;
    uint8_t stutter = 0;
};

/** A Score of the given events; syllable indices listed in wordStarts begin words, and each
    syllable's word index counts the word starts up to it. */
Score makeScore (std::initializer_list<EventSpec> events, std::initializer_list<int> wordStarts);

/** A Score of numSyllables one-word syllables played in text order. */
Score makeSyllableScore (int numSyllables);

class ClockDriver
{
public:
    explicit ClockDriver (double sampleRate = 48000.0, int maxBlockSize = 512);

    /** Runs numSamples from the current position in blocks of blockSize. Events at absolute sample
        positions inside the run go into their block. While the transport plays and hostFollowsTime
        is set, each block's position is the last one set plus the time since, at the host's tempo. */
    void run (int64_t numSamples, int blockSize = 1, const std::vector<TimedMidi>& midi = {});

    /** The host plays (or stands) from this position at the current sample. */
    void setHostPosition (double ppq, bool playing = true);

    /** The sample of every trigger recorded so far. */
    std::vector<int64_t> triggerSamples() const;

    /** Samples per beat at the transport's tempo. */
    double samplesPerBeat() const { return sampleRate * 60.0 / transport.bpm; }

    double sampleRate;
    int maxBlockSize;
    VoiceEngine engine;
    Score score;
    ParamSnapshot params;
    HostTransport transport;
    VoiceEngine::MidiTarget otherMidi;

    bool hostFollowsTime = true;

    int64_t now = 0;
    std::vector<TriggerRecord> triggers;
    size_t allocations = 0;
    bool allFinite = true;

private:
    double hostOriginPpq = 0.0;
    int64_t hostOriginSample = 0;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer blockMidi;
};

juce::MidiMessage noteOn (int note);
juce::MidiMessage noteOff (int note);
