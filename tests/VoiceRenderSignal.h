/*
 * Measurements on float sample vectors. Each function takes an optional begin and length, and a
 * length of 0 means up to the end of the vector. amplitudeAt correlates a Hann-windowed stretch
 * with a single complex exponential. Spectrum averages power over half-overlapping Hann frames
 * using the in-place radix-2 fft. pitchHz searches normalised autocorrelation over the lag range
 * given by its frequency limits. The last two functions relate frequencies to cents and MIDI
 * notes.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// Measurements on rendered audio for the voice tests: level at a frequency, an averaged spectrum,
// the strongest peak in a range and the pitch of a periodic signal.
namespace measure
{
    inline constexpr double pi = 3.14159265358979323846;

    inline double toDb (double amplitude)
    {
        // Floors the amplitude at 1e-12, so silence gives -240 dB rather than negative infinity.
        return 20.0 * std::log10 (std::max (amplitude, 1.0e-12));
    }

    /** Amplitude of the sinusoid at hz in x[begin, begin + length), through a Hann window. */
    inline double amplitudeAt (const std::vector<float>& x, double hz, double sampleRate, size_t begin = 0, size_t length = 0)
    {
        if (length == 0)
            length = x.size() - begin;
        std::complex<double> sum;
        // Radians per sample at hz; 1000 Hz at 48000 Hz is about 0.131.
        const double w = 2.0 * pi * hz / sampleRate;
        for (size_t i = 0; i < length; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length);
            // A single-frequency correlation: for a unit sinusoid the positive-frequency term
            // carries half the amplitude, which together with the window's halving accounts for
            // the factor 4 below.
            sum += (double) x[begin + i] * window * std::polar (1.0, -w * (double) i);
        }
        return 4.0 * std::abs (sum) / (double) length;   // a Hann window passes half of a sinusoid's amplitude
    }

    inline double rms (const std::vector<float>& x, size_t begin = 0, size_t length = 0)
    {
        if (length == 0)
            length = x.size() - begin;
        double sum = 0.0;
        for (size_t i = 0; i < length; ++i)
            sum += (double) x[begin + i] * x[begin + i];
        // The max keeps the division valid when the range is empty, giving 0.
        return std::sqrt (sum / (double) std::max<size_t> (length, 1));
    }

    inline double peak (const std::vector<float>& x, size_t begin = 0, size_t length = 0)
    {
        if (length == 0)
            length = x.size() - begin;
        double p = 0.0;
        for (size_t i = 0; i < length; ++i)
            p = std::max (p, (double) std::abs (x[begin + i]));
        return p;
    }

    inline void fft (std::vector<std::complex<double>>& a)
    {
        const size_t n = a.size();
        // Bit-reversal permutation: j follows the reversed index of i, being added to from the top
        // bit with carry, and the i < j test swaps each pair only once. n must be a power of two.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }
        // Iterative butterflies over lengths 2, 4, up to n, with the twiddle w stepping by a
        // rotation of -2 pi / len. No scaling is applied, so bin magnitudes grow with n.
        for (size_t len = 2; len <= n; len <<= 1)
        {
            const auto step = std::polar (1.0, -2.0 * pi / (double) len);
            for (size_t i = 0; i < n; i += len)
            {
                std::complex<double> w (1.0);
                for (size_t k = 0; k < len / 2; ++k)
                {
                    const auto u = a[i + k];
                    const auto v = a[i + k + len / 2] * w;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                    w *= step;
                }
            }
        }
    }

    /** Power spectrum averaged over Hann-windowed frames of size (a power of two), half overlapped. */
    struct Spectrum
    {
        std::vector<double> power;   // bins 0 .. size / 2
        double binHz = 0.0;

        // power holds size / 2 + 1 bins, from DC up to Nyquist; binHz at 48000 Hz with size 4096
        // is about 11.72 Hz.
        Spectrum (const std::vector<float>& x, double sampleRate, size_t size, size_t begin = 0, size_t length = 0)
            : power (size / 2 + 1, 0.0), binHz (sampleRate / (double) size)
        {
            if (length == 0)
                length = x.size() - begin;
            int frames = 0;
            std::vector<std::complex<double>> buffer (size);
            // Frames advance by size / 2 and only whole frames are used, so a range shorter than
            // size gives no frames and an all-zero spectrum.
            for (size_t start = begin; start + size <= begin + length; start += size / 2, ++frames)
            {
                for (size_t i = 0; i < size; ++i)
                    buffer[i] = (double) x[start + i] * (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) size));
                fft (buffer);
                for (size_t i = 0; i < power.size(); ++i)
                    power[i] += std::norm (buffer[i]);
            }
            for (auto& p : power)
                p /= std::max (frames, 1);
        }

        /** Power smoothed over +-halfWidth bins. */
        double smoothed (size_t bin, size_t halfWidth) const
        {
            double sum = 0.0;
            size_t count = 0;
            // The window is clipped at both ends, so bins near the edges average fewer neighbours;
            // count is at least 1 whenever bin lies inside power.
            for (size_t i = bin > halfWidth ? bin - halfWidth : 0; i <= std::min (bin + halfWidth, power.size() - 1); ++i, ++count)
                sum += power[i];
            return sum / (double) count;
        }

        /** Frequency of the strongest smoothed bin between lowHz and highHz. */
        double peakHz (double lowHz, double highHz, size_t halfWidth = 2) const
        {
            // lo and hi round inward to whole bins; if lo ends up above hi, the loop does not run
            // and lo's frequency is returned.
            const size_t lo = (size_t) std::ceil (lowHz / binHz);
            const size_t hi = std::min ((size_t) std::floor (highHz / binHz), power.size() - 1);
            size_t best = lo;
            for (size_t i = lo; i <= hi; ++i)
                if (smoothed (i, halfWidth) > smoothed (best, halfWidth))
                    best = i;
            return (double) best * binHz;
        }

        /** Share of the power between lowHz and highHz, in dB below the whole. */
        double bandShareDb (double lowHz, double highHz) const
        {
            double in = 0.0, all = 0.0;
            // Starts at bin 1, so DC counts in neither sum. The result is 0 dB when all power lies
            // in the band and negative otherwise; the floors below keep log10 away from zero.
            for (size_t i = 1; i < power.size(); ++i)
            {
                all += power[i];
                const double hz = (double) i * binHz;
                if (hz >= lowHz && hz <= highHz)
                    in += power[i];
            }
            return 10.0 * std::log10 (std::max (in, 1.0e-30) / std::max (all, 1.0e-30));
        }
    };

    /** Fundamental of a periodic signal between minHz and maxHz by normalised autocorrelation: the
        shortest lag whose correlation comes within 10 % of the best, refined by a parabola. 0 when
        nothing correlates. */
    inline double pitchHz (const std::vector<float>& x, double sampleRate, double minHz, double maxHz,
                           size_t begin = 0, size_t length = 0)
    {
        if (length == 0)
            length = x.size() - begin;
        // The lag range comes from the frequency limits: at 48000 Hz with 80 to 400 Hz, the lags
        // run from 120 to 600.
        const int minLag = (int) std::floor (sampleRate / maxHz);
        const int maxLag = (int) std::ceil (sampleRate / minHz);
        // A length of twice maxLag or less returns 0, leaving no window to compare.
        if ((size_t) maxLag * 2 >= length)
            return 0.0;
        // Every lag uses the same window length, which leaves room for lag maxLag + 1 inside the
        // range.
        const size_t window = length - (size_t) maxLag - 1;
        std::vector<double> r ((size_t) maxLag + 2, 0.0);
        // One extra lag is computed beyond each end of the range, so the parabola has both
        // neighbours at the range ends; the lower bound stays at least 1.
        for (int lag = std::max (minLag - 1, 1); lag <= maxLag + 1; ++lag)
        {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (size_t i = 0; i < window; ++i)
            {
                const double a = x[begin + i];
                const double b = x[begin + i + (size_t) lag];
                xy += a * b;
                xx += a * a;
                yy += b * b;
            }
            // Normalised correlation in -1 to 1; a stretch that is silent on either side gives 0.
            r[(size_t) lag] = xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
        }
        double best = 0.0;
        for (int lag = minLag; lag <= maxLag; ++lag)
            best = std::max (best, r[(size_t) lag]);
        // A best correlation below 0.3 is treated as no periodic signal.
        if (best < 0.3)
            return 0.0;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double c = r[(size_t) lag];
            // The first local maximum within 90 % of the best wins: peaks of 0.95 at lag 200 and
            // 0.97 at lag 400 give lag 200.
            if (c >= 0.9 * best && c >= r[(size_t) lag - 1] && c >= r[(size_t) lag + 1])
            {
                const double a = r[(size_t) lag - 1], b = r[(size_t) lag + 1];
                const double denom = a - 2.0 * c + b;
                // Vertex offset of the parabola through the three points, between -0.5 and 0.5 at
                // a local maximum; zero curvature keeps the integer lag.
                const double shift = denom != 0.0 ? 0.5 * (a - b) / denom : 0.0;
                return sampleRate / ((double) lag + shift);
            }
        }
        return 0.0;
    }

    inline double centsBetween (double hz, double referenceHz)
    {
        // Positive when hz is above the reference, 1200 per octave.
        return 1200.0 * std::log2 (hz / referenceHz);
    }

    inline double noteHz (double midiNote)
    {
        // Equal temperament from 440 Hz at note 69; note 60 gives about 261.63 Hz.
        return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
    }
}
