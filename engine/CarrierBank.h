#pragma once

// The carrier oscillators for up to four notes.
class CarrierBank
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
