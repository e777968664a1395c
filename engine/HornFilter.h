#pragma once

// The horn, telephone, radio and tin-pipe colourings.
class HornFilter
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
