#pragma once

#include "processor/RostverkProcessor.h"

#include "tests/AllocationCounter.h"

#include <memory>
#include <optional>

// Drives a real processor the way a host does: prepare, then blocks with MIDI and a play head,
// counting heap allocations and checking the output of every block.
struct RenderCheck
{
    size_t allocations = 0;
    bool allFinite = true;
    float peak = 0.0f;
};

class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};

class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, int inputChannels = 2);

    /** Runs one block of n samples (zero input unless given), with the events of midi. */
    RenderCheck runBlock (int n, const juce::MidiBuffer& midi = {});

    /** Runs blocks of blockSize until seconds of audio have passed; the events go into the first block. */
    RenderCheck run (double seconds, const juce::MidiBuffer& firstBlockMidi = {});

    void setParameter (int index, float plainValue);

    double sampleRate;
    int blockSize;
    std::unique_ptr<RostverkProcessor> processor;
    TestPlayHead playHead;
    juce::AudioBuffer<float> buffer;
};
