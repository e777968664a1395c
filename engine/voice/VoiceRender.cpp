#include "engine/clock/VoiceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int chunkLength = voiceMaxChunk;      // samples per control step of the whole voice
    constexpr int32_t routeVocoder = 1;             // "VÄG" choice "Vocoder"

    constexpr float mouthLfoMinDepth = 0.001f;      // at or below this depth the mouth LFO stands still
    constexpr float mouthLfoMinBeats = 0.0625f;     // shortest mouth-LFO period, beats
    constexpr float mouthLfoOctaves = 0.8f;         // formant swing at full depth, octaves either way

    constexpr float inputModulatorGain = 2.0f;      // the audio input as vocoder modulator
    constexpr float carrierGateLevel = 0.005f;      // input peak above which the carriers play
    constexpr float carrierNoiseLevel = 0.08f;      // noise added to both vocoder carriers
    constexpr float reactAttackShare = 0.3f;        // band attack time as a share of "REAKTION"

    constexpr float bandRhythmMinDepth = 0.001f;    // at or below this the band gates stay open
    constexpr int sixteenthsPerBar = 16;
    constexpr int bandRhythmShift = 3;              // sixteenths from one band's pattern to the next
    constexpr int32_t maxBandHits = 16;

    constexpr float sibilanceMinLevel = 0.001f;
    constexpr float sibilanceGain = 0.8f;

    /** The band gates of a Euclidean rhythm of hits in 16 sixteenths, three sixteenths ahead from
        one band to the next; a closed band keeps 1 - depth. */
    void makeBandGates (float (&gates)[vocoderMaxBands], int32_t sixteenthStep, int32_t hits, float depth) noexcept
    {
        const int64_t h = std::clamp (hits, 0, maxBandHits);
        for (int b = 0; b < vocoderMaxBands; ++b)
        {
            int64_t step = ((int64_t) sixteenthStep + bandRhythmShift * b) % sixteenthsPerBar;
            if (step < 0)
                step += sixteenthsPerBar;
            gates[b] = (step * h) % sixteenthsPerBar < h ? 1.0f : 1.0f - depth;
        }
    }
}

void VoiceEngine::render (float* left, float* right, const float* input, int start, int end, const ParamSnapshot& params) noexcept
{
    const float rate = (float) sampleRate;

    for (int pos = start; pos < end; pos += chunkLength)
    {
        const int n = std::min (chunkLength, end - pos);

        if (input != nullptr)
            for (int k = 0; k < n; ++k)
                pitchDetector.feed (input[pos + k]);

        const float pitch = updatePitch (params, n);

        float freqsL[maxChordNotes];
        float freqsR[maxChordNotes];
        float amps[maxChordNotes];
        int count = 0;
        buildChord (*this, params, pitch, freqsL, freqsR, amps, count);

        VoiceSettings settings = makeVoiceSettings (params);

        if (params.flfo > mouthLfoMinDepth)
        {
            mouthLfoPhase += (float) ((double) n / sampleRate * (tempo / 60.0) / std::max (params.flfodivBeats, mouthLfoMinBeats));
            if (mouthLfoPhase > 1.0f)
                mouthLfoPhase -= 1.0f;
            settings.formantRatio *= std::exp2 (mouthLfoOctaves * params.flfo * std::sin (juce::MathConstants<float>::twoPi * mouthLfoPhase));
        }

        if (params.route != routeVocoder && input == nullptr)
        {
            voices[0].render (left + pos, right + pos, n, freqsL, freqsR, amps, count, settings, params.frys, false);
            continue;
        }

        // The modulator: the audio input, or voice 1 speaking the text at the sung pitch with no
        // formant shift, no mouth LFO and no chord.
        float modulator[chunkLength] {};
        if (input != nullptr)
        {
            for (int k = 0; k < n; ++k)
                modulator[k] = inputModulatorGain * input[pos + k];
        }
        else
        {
            float unusedRight[chunkLength];
            const float f = pitchToHz (pitch);
            const float one = 1.0f;
            VoiceSettings plain = settings;
            plain.carrierSource = CarrierSource::saw;
            plain.formantRatio = 1.0f;
            voices[1].render (modulator, unusedRight, n, &f, &f, &one, 1, plain, params.frys, true);
        }

        float carrierL[chunkLength] {};
        float carrierR[chunkLength] {};
        const bool carriersPlay = params.frys
                               || (input != nullptr ? pitchDetector.level > carrierGateLevel
                                                    : voices[0].active || voices[1].active);
        if (carriersPlay)
        {
            CarrierBank::renderPair (vocoderCarriers[0], vocoderCarriers[1], params.source, freqsL, freqsR, amps, count,
                                     params.spread, carrierL, carrierR, n, rate);
            for (int k = 0; k < n; ++k)
            {
                const float w = carrierNoiseLevel * bipolarNoise (carrierNoiseState);
                carrierL[k] += w;
                carrierR[k] += w;
            }
        }

        float gates[vocoderMaxBands];
        const bool bandRhythm = params.bandrytm > bandRhythmMinDepth;
        if (bandRhythm)
            makeBandGates (gates, sixteenthStep, params.bandhits, params.bandrytm);

        vocoder.setup (params.bands, settings.formantRatio, params.sharp);
        vocoder.process (modulator, carrierL, carrierR, left + pos, right + pos, n, reactAttackShare * params.react,
                         params.react, bandRhythm ? gates : nullptr, params.frys);

        // The modulator's part above 4500 Hz goes to both outputs uncoloured by the carrier.
        if (params.sibilans > sibilanceMinLevel)
        {
            float lowPassed = sibilanceState;   // a local copy: the outputs could alias the member
            for (int k = 0; k < n; ++k)
            {
                const float x = modulator[k];
                lowPassed = x + sibilanceCoeff * (lowPassed - x);
                const float h = sibilanceGain * params.sibilans * (x - lowPassed);
                left[pos + k] += h;
                right[pos + k] += h;
            }
            sibilanceState = lowPassed;
        }
    }
}
