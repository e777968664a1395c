#include "engine/clock/VoiceEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double slowestBpm = 30.0;
    constexpr double fastestBpm = 300.0;
    constexpr double fallbackBpm = HostTransport {}.bpm;   // a tempo that is not a number reads as the default
    constexpr double secondsPerMinute = 60.0;

    constexpr double resyncToleranceBeats = 0.05;       // host drift beyond this re-synchronises the clock
    constexpr double noHostPosition = -1.0;             // expectedHostPpq when no host block is expected
    // Host positions beyond this many beats are read as missing: the step index (int32) must be able
    // to count them at the shortest step (2^24 beats are 2^27 steps of 1/32, some 39 days at 300 BPM).
    constexpr double largestHostBeats = 16777216.0;

    constexpr float shortestGate = 0.1f;                 // "LÄNGD" share of a syllable's steps
    constexpr float longestGate = 1.0f;
    constexpr float answerSemitones = 5.0f;              // "Fråga/svar": odd cycles sound this much higher
    constexpr double swingShare = 0.5;                   // full "SVÄNG" delays odd steps by this share of a step

    constexpr float leftCarrierPhaseOffset = 0.11f;      // start phases of the vocoder carriers
    constexpr float rightCarrierPhaseOffset = 0.53f;
    constexpr uint32_t leftCarrierNoiseSeed = 81;
    constexpr uint32_t rightCarrierNoiseSeed = 119;
    constexpr float dcBlockerHz = 20.0f;
    constexpr float sibilanceSplitHz = 4500.0f;
    constexpr float stereoToMono = 0.5f;                 // the input mix is the mean of both channels
    constexpr int minScratchSize = 64;                   // samples; scratch holds a block plus this margin
    constexpr int scratchMargin = 64;

    // The framework's MIDI message keeps up to a pointer's size of bytes inline and copies longer
    // ones (system exclusive and meta events) to the heap.
    constexpr int inlineMidiBytes = (int) sizeof (void*);
}

VoiceEngine::VoiceEngine() = default;

void VoiceEngine::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    for (auto& voice : voices)
        voice.prepare (sampleRate);

    vocoder.prepare (sampleRate);
    pitchDetector.prepare (sampleRate);
    vocoderCarriers[0].prepare (leftCarrierPhaseOffset, leftCarrierNoiseSeed);
    vocoderCarriers[1].prepare (rightCarrierPhaseOffset, rightCarrierNoiseSeed);

    std::fill (std::begin (crushHold), std::end (crushHold), 0.0f);
    crushPhase = 1.0f;

    hornFilter.prepare (sampleRate);
    grainCloud.prepare (sampleRate);
    echo.prepare (sampleRate);
    reverb.prepare (sampleRate, maxBlockSize);
    limiter.prepare (sampleRate);

    for (auto& blocker : dcBlockers)
    {
        blocker.setCorner (dcBlockerHz, sampleRate);
        blocker.state = 0.0f;
    }

    for (auto& plate : plateDelays)
        plate.prepare();

    sibilanceCoeff = OnePole::coefficientFor (sibilanceSplitHz, sampleRate);
    sibilanceState = 0.0f;

    scratch.assign ((size_t) (std::max (maxBlockSize, minScratchSize) + scratchMargin), 0.0f);

    std::fill (std::begin (heldKeys), std::end (heldKeys), -1);
    heldCount = 0;
    expectedHostPpq = noHostPosition;
    stepIndex = -1;
    patternCycle = -1;
    freeRunBeat = 0.0;
    running = false;
    currentPitch = -1.0f;
    tangentCursor = 0;
    melodyCounter = 0;
    currentSyllable.exchange (-1);
    gainReduction = 0.0f;
}

void VoiceEngine::reset() noexcept
{
    silenceVoices();
    heldCount = 0;
    std::fill (std::begin (heldKeys), std::end (heldKeys), -1);
    echo.prepare (sampleRate);
    reverb.reset();
    grainCloud.reset();
    running = false;
}

void VoiceEngine::rebaseSteps (double base, double stepLength) noexcept
{
    constexpr double lowest = (double) std::numeric_limits<int32_t>::min();
    constexpr double highest = (double) std::numeric_limits<int32_t>::max() - 1.0;
    stepIndex = (int32_t) std::clamp (std::floor (base / stepLength) - 1.0, lowest, highest);
    patternCycle = -1;
    gridStepLength = stepLength;
}

void VoiceEngine::startStep (int32_t k, double stepLength, double bpm) noexcept
{
    if (score->numEvents <= 0 || k < 0)
        return;

    if (patternLength <= 0 || patternCycle < 0)
    {
        buildPattern (0, *snapshot);
        patternCycle = 0;
    }

    // The slot keeps the length in force before a rebuild, so a cycle of another length
    // (free length with drawn stutters) is numbered from the step index alone.
    const int32_t length = std::max (1, patternLength);
    const int32_t cycle = k / length;
    const int32_t slot = k % length;

    if (cycle != patternCycle)
    {
        buildPattern (cycle, *snapshot);
        patternCycle = cycle;
    }

    if (slot >= maxPatternSteps || stepTable[slot].syllable < 0)
        return;

    const StepSlot& step = stepTable[slot];
    const float gate = std::clamp (snapshot->gate, shortestGate, longestGate);
    const float duration = (float) (stepLength * step.length * secondsPerMinute / bpm) * gate;
    const bool answer = snapshot->rytm == RhythmMode::fragaSvar && cycle % 2 != 0;
    triggerSyllable (step.syllable, duration, *snapshot, -1.0f, answer ? answerSemitones : 0.0f, step.reverse, cycle);
}

void VoiceEngine::walkStepBoundaries (float* left, float* right, const float* input, int& pos, int spanEnd,
                                      double base, double beatsPerSample, double stepLength, double bpm) noexcept
{
    for (;;)
    {
        const int32_t k = stepIndex + 1;
        const double swing = k % 2 != 0 ? snapshot->swing * stepLength * swingShare : 0.0;
        const double t = (k * stepLength + swing - base) / beatsPerSample;   // samples from the block start

        // Positions stay in double until they are known to lie inside the span; a NaN stops too.
        if (! (t < spanEnd))
            return;

        const int s = (int) std::max ((double) pos, std::trunc (t));
        render (left, right, input, pos, s, *snapshot);
        pos = s;
        stepIndex = k;
        startStep (k, stepLength, bpm);
    }
}

void VoiceEngine::process (juce::AudioBuffer<float>& buffer, const float* inputLeft, const float* inputRight,
                           const juce::MidiBuffer& midi, const HostTransport& transport,
                           const ParamSnapshot& params, const Score& blockScore,
                           const MidiTarget& otherMidi) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    // The inputs share memory with the outputs, so the mix is taken before the outputs are cleared.
    const float* input = nullptr;
    if (inputLeft != nullptr && params.input == InputMode::micTrack && (size_t) n <= scratch.size())
    {
        for (int i = 0; i < n; ++i)
            scratch[(size_t) i] = inputRight != nullptr ? (inputLeft[i] + inputRight[i]) * stereoToMono : inputLeft[i];
        input = scratch.data();
    }

    juce::FloatVectorOperations::clear (left, n);
    if (right != left)
        juce::FloatVectorOperations::clear (right, n);

    score = &blockScore;
    snapshot = &params;

    const double bpm = transport.bpm == transport.bpm ? std::clamp (transport.bpm, slowestBpm, fastestBpm) : fallbackBpm;
    const double beatsPerSample = bpm / secondsPerMinute / sampleRate;
    const double stepLength = stepLengthBeats (params);

    if (blockScore.numEvents != lastEventCount)
    {
        lastEventCount = blockScore.numEvents;
        patternCycle = -1;
    }

    hostSynced = params.play == PlayMode::takt && transport.isPlaying;
    const bool walksFreely = params.play != PlayMode::tangent && running;
    double base = freeRunBeat;

    if (hostSynced)
    {
        // A broken host's position reads as the one this block was expected at.
        const bool usable = std::abs (transport.ppqPosition) <= largestHostBeats;
        base = usable ? transport.ppqPosition : (expectedHostPpq == noHostPosition ? 0.0 : expectedHostPpq);

        if (std::abs (base - expectedHostPpq) > resyncToleranceBeats || ! stepsOnHostGrid || stepLength != gridStepLength)
            rebaseSteps (base, stepLength);
        stepsOnHostGrid = true;
    }
    else if (walksFreely && (stepsOnHostGrid || stepLength != gridStepLength))
    {
        rebaseSteps (base, stepLength);
        stepsOnHostGrid = false;
    }

    auto handOn = [&] (const juce::MidiMessageMetadata& event)
    {
        // Long messages can only be system exclusive or meta events, which go nowhere but to otherMidi:
        // without a target they are not copied, so that they cost no allocation.
        if (event.numBytes > inlineMidiBytes && ! otherMidi)
            return;
        handleMidi (event.getMessage(), params, otherMidi);
    };

    int pos = 0;
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();

    while (pos < n)
    {
        const bool eventLeft = event != lastEvent;
        const int eventPos = eventLeft ? (*event).samplePosition : n;
        const int spanEnd = std::clamp (eventPos, pos, n);

        if (hostSynced || (params.play != PlayMode::tangent && running))
            walkStepBoundaries (left, right, input, pos, spanEnd, base, beatsPerSample, stepLength, bpm);

        render (left, right, input, pos, spanEnd, params);
        pos = spanEnd;

        if (eventLeft && eventPos <= spanEnd)
        {
            handOn (*event);
            ++event;

            if (! hostSynced && params.play != PlayMode::tangent && running && restartPending)
            {
                restartPending = false;
                base = -spanEnd * beatsPerSample;   // beat 0 falls on this event's sample
                stepIndex = -1;
                patternCycle = -1;
                stepsOnHostGrid = false;
                gridStepLength = stepLength;
            }
        }
    }

    for (; event != lastEvent; ++event)
        handOn (*event);

    if (hostSynced)
        expectedHostPpq = base + n * beatsPerSample;
    else if (running)
        freeRunBeat = base + n * beatsPerSample;
    else
        freeRunBeat = 0.0;

    processEffects (left, right, n, params, bpm);
}
