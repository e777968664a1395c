#pragma once

// Detects the pitch of the audio input.
class PitchDetector
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
