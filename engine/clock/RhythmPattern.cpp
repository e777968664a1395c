#include "engine/clock/RhythmPattern.h"

#include <algorithm>

#include "engine/clock/Hash.h"
#include "engine/clock/VoiceEngine.h"

namespace
{
    // Beats per step for each "STEG" choice, kept in single precision as the table gives them:
    // the triplet lengths are then a hair longer than a third and a sixth of a beat.
    constexpr float stepBeatsTable[] = { 0.5f, 0.25f, 1.0f / 3.0f, 1.0f / 6.0f, 0.125f };
    constexpr int numStepChoices = (int) (sizeof (stepBeatsTable) / sizeof (stepBeatsTable[0]));

    // Bars of one cycle for each "TAKTER" choice; 0 ("Fri") makes the cycle as long as its steps.
    constexpr int32_t barsTable[] = { 0, 1, 2, 4, 8 };
    constexpr int numBarChoices = (int) (sizeof (barsTable) / sizeof (barsTable[0]));
    constexpr int32_t beatsPerBar = 4;

    constexpr int32_t stutterRepeats = 3;            // items of a "*" syllable
    constexpr int32_t extraStutterChoices = 3;       // a drawn stutter adds 1 + (0..2) items
    constexpr float stammerFloor = 0.45f;            // lowest stutter probability in "Stamning"
    constexpr float stammerActive = 0.001f;          // above this "STAMNING" draws in every mode
    constexpr uint32_t drawMask = 0xFFFFu;           // low 16 bits of a draw give its probability
    constexpr int drawCountShift = 16;               // the high 16 bits choose the extra items
    constexpr float drawScale = 1.0f / 65535.0f;

    constexpr uint32_t shuffleMultiplier = 0x9E3779B1u;   // spreads cycle numbers before the shuffle
    constexpr uint32_t shuffleSalt = 17u;
    constexpr uint32_t stutterMultiplier = 40503u;        // spreads cycle numbers before the stutter draws
    constexpr uint32_t stutterSalt = 7u;

    struct EventList
    {
        int32_t syllable[maxEvents];
        uint8_t stretch[maxEvents];
        uint8_t stutter[maxEvents];
    };

    /** Euclidean rhythm of hits in a loop of loopSteps steps. */
    struct Euclid
    {
        int64_t loopSteps;
        int64_t hits;

        bool isHit (int p) const noexcept { return ((p % loopSteps) * hits) % loopSteps < hits; }

        /** The first hit at or after p, or maxPatternSteps when none falls within the table. */
        int nextHit (int p) const noexcept
        {
            while (p < maxPatternSteps && ! isHit (p))
                ++p;
            return std::min (p, maxPatternSteps);
        }
    };

    /** Reorders the lists by word units (a rest or a word start begins one), shuffled by the cycle. */
    void shuffleWordUnits (EventList& list, int n, const VoiceEngine& engine, int32_t cycle) noexcept
    {
        int unitStarts[maxEvents];
        int numUnits = 0;
        for (int k = 0; k < n; ++k)
            if (list.syllable[k] < 0 || engine.syllableAt (list.syllable[k]).wordStart != 0)
                unitStarts[numUnits++] = k;

        int order[maxEvents];
        for (int i = 0; i < numUnits; ++i)
            order[i] = i;

        uint32_t s = hash32 ((uint32_t) cycle * shuffleMultiplier + shuffleSalt);
        for (int i = numUnits - 1; i >= 1; --i)
        {
            s = hash32 (s);
            std::swap (order[i], order[(int) (s % (uint32_t) (i + 1))]);
        }

        EventList shuffled;
        int copied = 0;
        for (int u = 0; u < numUnits; ++u)
        {
            const int first = unitStarts[order[u]];
            const int end = order[u] + 1 < numUnits ? unitStarts[order[u] + 1] : n;
            for (int k = first; k < end && copied < maxEvents; ++k, ++copied)
            {
                shuffled.syllable[copied] = list.syllable[k];
                shuffled.stretch[copied] = list.stretch[k];
                shuffled.stutter[copied] = list.stutter[k];
            }
        }

        std::copy (shuffled.syllable, shuffled.syllable + copied, list.syllable);
        std::copy (shuffled.stretch, shuffled.stretch + copied, list.stretch);
        std::copy (shuffled.stutter, shuffled.stutter + copied, list.stutter);
    }
}

double stepLengthBeats (const ParamSnapshot& snapshot) noexcept
{
    return (double) stepBeatsTable[std::clamp (snapshot.div, 0, numStepChoices - 1)];
}

void VoiceEngine::buildPattern (int32_t cycle, const ParamSnapshot& params) noexcept
{
    patternLength = 0;
    std::fill (std::begin (stepTable), std::end (stepTable), StepSlot {});

    if (score == nullptr || score->numEvents <= 0)
        return;

    const int n = std::min (score->numEvents, (int32_t) maxEvents);
    EventList list;
    for (int i = 0; i < n; ++i)
    {
        list.syllable[i] = score->events[i].syllable;
        list.stretch[i] = score->events[i].stretch;
        list.stutter[i] = score->events[i].stutter;
    }

    const int32_t mode = params.rytm;
    if (mode == RhythmMode::baklanges)
    {
        std::reverse (list.syllable, list.syllable + n);
        std::reverse (list.stretch, list.stretch + n);
        std::reverse (list.stutter, list.stutter + n);
    }
    else if (mode == RhythmMode::slump)
    {
        shuffleWordUnits (list, n, *this, cycle);
    }

    const double stepLength = stepLengthBeats (params);
    const int32_t barCount = barsTable[std::clamp (params.bars, 0, numBarChoices - 1)];
    const int fixedLength = barCount > 0 ? roundHalfAway (barCount * beatsPerBar / stepLength) : 0;

    uint32_t s = hash32 ((uint32_t) cycle * stutterMultiplier + stutterSalt);

    const int64_t loopSteps = std::max (1, params.steps);
    const Euclid euclid { loopSteps, std::clamp ((int64_t) params.hits, (int64_t) 0, loopSteps) };
    const bool euclidean = mode == RhythmMode::euklid;
    const bool drawsStutters = mode == RhythmMode::stamning || params.stammer > stammerActive;
    const float stutterChance = mode == RhythmMode::stamning ? std::max (params.stammer, stammerFloor) : params.stammer;
    const uint8_t reverse = mode == RhythmMode::baklanges ? 1 : 0;

    int c = euclidean ? euclid.nextHit (0) : 0;

    for (int j = 0; j < n && c < maxPatternSteps; ++j)
    {
        const int32_t syllable = list.syllable[j];
        int32_t count = 1;
        if (syllable >= 0)
        {
            const int32_t base = list.stutter[j] != 0 ? stutterRepeats : 1;
            count = base;
            if (drawsStutters)
            {
                s = hash32 (s + (uint32_t) j);
                const float u = (float) (s & drawMask) * drawScale;
                if (stutterChance > u)
                    count = base + 1 + (int32_t) ((s >> drawCountShift) % extraStutterChoices);
            }
        }

        for (int32_t k = 0; k < count && c < maxPatternSteps; ++k)
        {
            const int len = k == count - 1 ? list.stretch[j] + 1 : 1;
            int e = c + len;
            if (euclidean)
                e = e >= maxPatternSteps ? maxPatternSteps : euclid.nextHit (e);

            stepTable[c] = { (int16_t) syllable, (uint8_t) std::clamp (e - c, 1, maxSlotLength), reverse };
            c = e;
        }
    }

    patternLength = fixedLength > 0 ? fixedLength : std::max (1, c);
}
