#pragma once

#include "engine/clock/VoiceEngine.h"
#include "tests/VoiceRenderSignal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Test signals for the effects and a small rig that runs the effect chain of a prepared engine
// over a whole stereo signal, block by block as the engine does at the end of every block.
namespace fx
{
    inline std::vector<float> sine (double hz, float amplitude, double sampleRate, size_t length)
    {
        std::vector<float> x (length);
        for (size_t i = 0; i < length; ++i)
            x[i] = amplitude * (float) std::sin (2.0 * measure::pi * hz * (double) i / sampleRate);
        return x;
    }

    inline std::vector<float> square (double hz, float amplitude, double sampleRate, size_t length)
    {
        std::vector<float> x (length);
        for (size_t i = 0; i < length; ++i)
            x[i] = std::fmod (hz * (double) i / sampleRate, 1.0) < 0.5 ? amplitude : -amplitude;
        return x;
    }

    inline std::vector<float> impulse (size_t at, float height, size_t length)
    {
        std::vector<float> x (length, 0.0f);
        x[at] = height;
        return x;
    }

    /** Deterministic white noise in -amplitude..amplitude. */
    inline std::vector<float> noise (float amplitude, size_t length, uint32_t seed = 1234567)
    {
        std::vector<float> x (length);
        for (auto& s : x)
            s = amplitude * bipolarNoise (seed);
        return x;
    }

    inline bool allFinite (const std::vector<float>& x)
    {
        return std::all_of (x.begin(), x.end(), [] (float s) { return std::isfinite (s); });
    }

    /** The default snapshot with every effect of the chain off and the volume at 0 dB. */
    inline ParamSnapshot effectsOff()
    {
        ParamSnapshot p;
        p.rummix = 0.0f;
        p.width = 0.0f;
        p.tone = 0;
        return p;
    }

    /** Every effect on, shimmer and grains included: the heaviest chain. */
    inline ParamSnapshot everyEffectOn()
    {
        ParamSnapshot p;
        p.drive = 0.5f;
        p.ring = 0.5f;
        p.ringhz = 300.0f;
        p.crush = 0.3f;
        p.tone = HornFilter::tinPipe;
        p.tonemix = 0.8f;
        p.korn = 0.8f;
        p.ekomix = 0.6f;
        p.ekofb = 0.7f;
        p.rummix = 0.8f;
        p.rumsize = 1.0f;
        p.shimmer = 1.0f;
        p.plat = 0.8f;
        p.width = 1.0f;
        return p;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    /** A prepared engine whose effect chain runs over whole signals. */
    struct ChainRig
    {
        explicit ChainRig (double rate = 48000.0, int block = 512) : sampleRate (rate), blockSize (block)
        {
            engine->prepare (sampleRate, std::max (blockSize, 16));
        }

        /** Runs the chain in place over both signals; returns the largest block reduction. */
        float run (std::vector<float>& left, std::vector<float>& right, const ParamSnapshot& p)
        {
            float largest = 0.0f;
            for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
            {
                const int n = (int) std::min ((size_t) blockSize, left.size() - start);
                largest = std::max (largest, engine->processEffects (left.data() + start, right.data() + start, n, p, bpm));
            }
            return largest;
        }

        /** The chain's answer to the same mono signal on both channels. */
        Stereo run (const std::vector<float>& input, const ParamSnapshot& p)
        {
            Stereo out { input, input };
            run (out.left, out.right, p);
            return out;
        }

        /** Runs seconds of silence. */
        Stereo silence (double seconds, const ParamSnapshot& p)
        {
            return run (std::vector<float> ((size_t) (seconds * sampleRate), 0.0f), p);
        }

        double sampleRate;
        int blockSize;
        double bpm = 120.0;
        std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>();
    };
}
