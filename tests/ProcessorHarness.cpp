/*
 * Builds a processor and sets it up as a host would. It gets the chosen input bus width, two
 * outputs, and a test play head at 120 BPM that is stopped at beat zero. It then renders blocks
 * into storage allocated once. runBlock wraps only processBlock in an AllocationCounter, then
 * scans the output for non-finite samples and the peak. run repeats runBlock and moves the play
 * head forward while it is playing.
 */
#include "tests/ProcessorHarness.h"

#include <cmath>

ProcessorHarness::ProcessorHarness (double rate, int size, int inputChannels)
    : sampleRate (rate), blockSize (size), processor (std::make_unique<RostverkProcessor>())
{
    auto layout = processor->getBusesLayout();
    // An input count of 0 maps to a disabled bus, 1 to mono, and any other value to stereo.
    layout.inputBuses.getReference (0) = inputChannels == 0 ? juce::AudioChannelSet::disabled()
                                        : inputChannels == 1 ? juce::AudioChannelSet::mono()
                                                             : juce::AudioChannelSet::stereo();
    processor->setBusesLayout (layout);
    processor->setPlayConfigDetails (inputChannels, 2, sampleRate, blockSize);
    processor->setPlayHead (&playHead);
    playHead.info.setBpm (120.0);
    playHead.info.setPpqPosition (0.0);
    playHead.info.setIsPlaying (false);
    processor->prepareToPlay (sampleRate, blockSize);
    // Allocated once, with at least 8192 samples or eight blocks, so that runBlock can take views
    // of it; n must not exceed this size.
    buffer.setSize (2, std::max (blockSize * 8, 8192));
}

RenderCheck ProcessorHarness::runBlock (int n, const juce::MidiBuffer& midi)
{
    RenderCheck check;
    // A view onto the existing storage instead of a new allocation of n samples; clearing it gives
    // the processor silent input.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
    block.clear();
    juce::MidiBuffer events (midi);
    // The reservation happens before the counter starts, so growth of this buffer up to that size
    // stays out of the count.
    events.ensureSize (4096);

    {
        AllocationCounter counter;
        processor->processBlock (block, events);
        check.allocations = counter.count();
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float s = block.getSample (c, i);
            if (! std::isfinite (s))
                check.allFinite = false;
            else
                check.peak = std::max (check.peak, std::abs (s));
        }
    return check;
}

RenderCheck ProcessorHarness::run (double seconds, const juce::MidiBuffer& firstBlockMidi)
{
    RenderCheck total;
    // Rounds up: one second at 48000 Hz with 512-sample blocks is 93.75 blocks, so 94 blocks run.
    const int blocks = (int) std::ceil (seconds * sampleRate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        const auto check = runBlock (blockSize, b == 0 ? firstBlockMidi : juce::MidiBuffer());
        total.allocations += check.allocations;
        total.allFinite = total.allFinite && check.allFinite;
        total.peak = std::max (total.peak, check.peak);
        if (playHead.info.getIsPlaying())
            playHead.info.setPpqPosition (*playHead.info.getPpqPosition() + blockSize / sampleRate * *playHead.info.getBpm() / 60.0);
    }
    return total;
}

void ProcessorHarness::setParameter (int index, float plainValue)
{
    auto* parameter = processor->apvts.getParameter (getParamDescriptors()[index].id);
    // Takes a plain value and converts it to the parameter's 0 to 1 range, notifying listeners as
    // a host change would.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
