#pragma once

#include <cstdint>

// Follows the fundamental of the audio input: the input is decimated by 4 into a ring, and every
// 64 ring values a cumulative-mean-normalised difference function looks for the first clear period.
class PitchDetector
{
public:
    static constexpr int ringSize = 1024;           // decimated values kept
    static constexpr int decimation = 4;            // input samples averaged into one ring value
    static constexpr int hopSize = 64;              // ring values between two analyses
    static constexpr int windowSize = 400;          // values compared per lag
    static constexpr int maxLag = 329;              // longest lag examined, in ring values
    static constexpr int analysisSize = windowSize + maxLag + 1;   // newest ring values analysed
    static constexpr float threshold = 0.15f;       // a normalised difference below this marks a period
    static constexpr float silenceLevel = 0.01f;    // below this input peak nothing is analysed
    static constexpr float levelDecay = 0.9995f;    // per-sample decay of the peak follower
    static constexpr float lowestVoicedHz = 50.0f;
    static constexpr float highestVoicedHz = 900.0f;

    /** Decimated rate for the sample rate; ring, counters and results back to rest. */
    void prepare (double sampleRate) noexcept;

    /** One input sample; runs an analysis every hopSize ring values. */
    void feed (float x) noexcept;

    /** One analysis over the newest analysisSize ring values. */
    void process() noexcept;

    float frequency = 0.0f;          // last detected fundamental, Hz
    bool voiced = false;             // the last analysis found a fundamental in the voiced range
    float level = 0.0f;              // peak follower of the input
    float decimatedRate = 12000.0f;  // sample rate / decimation
    float ring[ringSize] {};
    int32_t writePos = 0;
    int32_t decimCount = 0;
    int32_t hopCount = 0;
    float accumulator = 0.0f;
};
