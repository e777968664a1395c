/*
 * Stores the sample rate passed to prepare; nothing else is kept.
 */
#pragma once

// The grain cloud.
class GrainCloud
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
