#pragma once

#include <cstdint>
#include <type_traits>

// The parsed text: syllables with their phonemes and the step events the rhythm plays,
// one fixed-size value with no pointers so that it crosses threads as a plain copy.

inline constexpr int maxSyllables = 192;        // syllable capacity of one Score
inline constexpr int maxEvents = 320;           // step-event capacity of one Score
inline constexpr int maxPhonemesPerSyllable = 12;

struct SyllableRecord
{
    uint8_t phonemes[maxPhonemesPerSyllable] {};     // phoneme codes in spoken order
    uint8_t lengthMarks[maxPhonemesPerSyllable] {};  // 0 none, 1 long, 2 short
    uint8_t numPhonemes = 0;
    int16_t wordIndex = 0;
    uint8_t accent = 0;
    uint8_t wordStart = 0;
    uint8_t questionEnd = 0;
};

struct StepEvent
{
    int16_t syllable = -1;   // -1 is a rest
    uint8_t stretch = 0;     // number of "~" on the word's last syllable, 0..7
    uint8_t stutter = 0;     // 1 on the first syllable of a "*" word
};

struct Score
{
    SyllableRecord syllables[maxSyllables] {};
    StepEvent events[maxEvents] {};
    int32_t numSyllables = 0;
    int32_t numEvents = 0;
    int32_t numWords = 0;
};

static_assert (std::is_trivially_copyable_v<Score>, "a Score must cross threads as a plain copy");
static_assert (std::is_trivially_copyable_v<SyllableRecord> && std::is_trivially_copyable_v<StepEvent>);
static_assert (sizeof (SyllableRecord) == 32, "SyllableRecord layout changed");
static_assert (sizeof (StepEvent) == 4, "StepEvent layout changed");
static_assert (sizeof (Score) == maxSyllables * sizeof (SyllableRecord) + maxEvents * sizeof (StepEvent) + 3 * sizeof (int32_t),
               "a Score has a fixed size with no hidden members");
