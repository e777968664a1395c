#pragma once

// The room reverb with its octave shimmer.
class ShimmerReverb
{
public:
    void prepare (double newSampleRate, int) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
