#pragma once

#include <algorithm>
#include <cstdint>

// The one phoneme inventory that Swedish and English share. Letter rules write its codes into
// the Score; the parser finds syllable nuclei by a row's kind; the formant voice reads the rest.

enum class PhonemeKind : int32_t
{
    silence = 0,
    vowel = 1,
    nasal = 2,
    liquid = 3,
    glide = 4,
    voicelessFricative = 5,
    voicedFricative = 6,
    h = 7,
    voicelessPlosive = 8,
    voicedPlosive = 9
};

/** Phoneme codes, named after their IPA letters; the number is the row of the table. */
namespace Phoneme
{
    enum Code : uint8_t
    {
        silence = 0,
        i = 1,               // /i/
        smallI = 2,          // /ɪ/
        y = 3,               // /y/
        e = 4,               // /e/
        epsilon = 5,         // /ɛ/
        ash = 6,             // /æ/
        slashedO = 7,        // /ø/
        oeLigature = 8,      // /œ/
        scriptA = 9,         // /ɑ/
        a = 10,              // /a/
        turnedV = 11,        // /ʌ/
        u = 12,              // /u/
        openO = 13,          // /ɔ/
        turnedScriptA = 14,  // /ɒ/
        barredU = 15,        // /ʉ/
        barredO = 16,        // /ɵ/
        schwa = 17,          // /ə/
        upsilon = 18,        // /ʊ/
        m = 19,
        n = 20,
        eng = 21,            // /ŋ/
        l = 22,
        r = 23,              // trilled or tapped /r/
        turnedR = 24,        // /ɹ/
        j = 25,
        w = 26,
        f = 27,
        s = 28,
        esh = 29,            // /ʃ/
        curlyC = 30,         // /ɕ/
        theta = 31,          // /θ/
        h = 32,
        v = 33,
        z = 34,
        eth = 35,            // /ð/
        ezh = 36,            // /ʒ/
        p = 37,
        t = 38,
        k = 39,
        b = 40,
        d = 41,
        g = 42
    };
}

struct PhonemeRow
{
    PhonemeKind kind;
    float f1, f2, f3;        // formant frequencies, Hz
    float b1, b2, b3;        // formant bandwidths, Hz
    float voicing;           // periodic excitation, 0..1
    float noise;             // noise excitation, 0..1
    float noiseCentre;       // centre of the noise band, Hz; 0 when the noise is unshaped
    float noiseBandwidth;    // width of the noise band, Hz
    float durationMs;        // nominal duration before length, accent and rate factors, ms
};

static_assert (sizeof (PhonemeKind) == sizeof (int32_t), "a row's kind is stored as a 32-bit integer");

inline constexpr int numPhonemeCodes = 43;             // codes 0..42
inline constexpr int highestPhonemeCode = numPhonemeCodes - 1;
static_assert (Phoneme::g == highestPhonemeCode, "every code has a name");

/** The rows indexed by phoneme code. Read them through phonemeRow, which clamps the code. */
extern const PhonemeRow PhonemeTable[numPhonemeCodes];

/** The row of a code; any code above the inventory reads as its last row, so foreign data
    in a Score can never index past the table. */
inline const PhonemeRow& phonemeRow (int code) noexcept
{
    return PhonemeTable[std::clamp (code, 0, highestPhonemeCode)];
}

inline bool isVowelPhoneme (int code) noexcept
{
    return phonemeRow (code).kind == PhonemeKind::vowel;
}
