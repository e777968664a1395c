#pragma once

// The tempo-synced ping-pong echo.
class TempoEcho
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
