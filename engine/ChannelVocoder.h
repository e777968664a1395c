#pragma once

// The channel vocoder: analysis and synthesis band banks with envelope followers.
class ChannelVocoder
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

private:
    double sampleRate = 48000.0;
};
