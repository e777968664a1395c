#pragma once

// The formant voice: timed phoneme segments through a cascade of formant resonators.
class FormantVoice
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
