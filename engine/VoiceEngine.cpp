/*
 * prepare stores the sample rate, readies the limiter, and clears the current syllable and the
 * gain reduction. process zeroes the output channels and then runs the effect chain over them.
 */
#include "VoiceEngine.h"

VoiceEngine::VoiceEngine() = default;

void VoiceEngine::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    limiter.prepare (sampleRate);
    currentSyllable.exchange (-1);
    gainReduction = 0.0f;
}

void VoiceEngine::reset() noexcept
{
}

void VoiceEngine::process (juce::AudioBuffer<float>& buffer, const float*, const float*,
                           const juce::MidiBuffer&, const HostTransport& transport,
                           const ParamSnapshot& params, const Score&,
                           const std::function<void (const juce::MidiMessage&)>&)
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    // With a single channel, right aliases left, so the second clear is skipped and the effects
    // receive the same pointer twice.
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    juce::FloatVectorOperations::clear (left, n);
    if (right != left)
        juce::FloatVectorOperations::clear (right, n);

    processEffects (left, right, n, params, transport.bpm);
}
