/*
 * Turns MIDI into voice triggers and chooses each syllable's pitch. handleMidi keeps a stack of
 * held keys. Depending on the play mode, it steps through the score's events once per key press
 * (tangent), starts or restarts the step clock, or releases the voices. All-sound-off and
 * all-notes-off silence everything, and other messages go to otherMidi. triggerSyllable takes its
 * pitch from the pressed key, else the newest held key, else melodyPitch, and then starts every
 * voice on the syllable.
 */
#include "engine/clock/VoiceEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/clock/Hash.h"
#include "engine/clock/ScaleTable.h"

namespace
{
    constexpr uint8_t statusMask = 0xF0;       // status byte without its channel
    constexpr uint8_t noteOffStatus = 0x80;
    constexpr uint8_t noteOnStatus = 0x90;
    constexpr uint8_t controllerStatus = 0xB0;
    constexpr uint8_t allSoundOff = 120;       // controller numbers that silence the voices
    constexpr uint8_t allNotesOff = 123;

    constexpr int32_t semitonesPerOctave = 12;
    constexpr float formantSemitones = 12.0f;          // "FORMANT" semitones per doubling of the formants
    constexpr float bandwidthAtDull = 2.0f;            // bandwidth factor at "SKÄRPA" 0
    constexpr float bandwidthSharpening = 1.6f;        // ... falling by this much at "SKÄRPA" 1

    constexpr int32_t arpeggioUp[] = { 0, 2, 4, 7 };   // scale degrees of "Arp upp"
    constexpr int32_t arpeggioDown[] = { 7, 4, 2, 0 }; // scale degrees of "Arp ner"
    constexpr uint32_t arpeggioLength = 4;
    constexpr int32_t bounceDegree = 7;                // the high note of "Studs"

    // "Prat": a spoken line rises on the first syllable of a word and falls toward its end.
    constexpr int32_t speechBase = 1;
    constexpr int32_t speechWordLift = 1;              // on every word whose index mod speechWordCycle is 1
    constexpr int32_t speechWordCycle = 3;
    constexpr int32_t speechQuestionLift = 3;
    constexpr int32_t speechAccentLift = 2;

    // "Slump": a repeatable degree from -3 to 5 for each syllable and cycle.
    constexpr uint32_t randomSyllableMultiplier = 31u;
    constexpr uint32_t randomCycleMultiplier = 977u;
    constexpr uint32_t randomSalt = 5u;
    constexpr uint32_t randomDegreeRange = 9u;
    constexpr int32_t randomDegreeLowest = -3;
}

const SyllableRecord& VoiceEngine::syllableAt (int32_t index) const noexcept
{
    // Out-of-range indices are clamped rather than read past the array; -1 reads syllable 0.
    return score->syllables[std::clamp (index, 0, maxSyllables - 1)];
}

VoiceSettings VoiceEngine::makeVoiceSettings (const ParamSnapshot& params) noexcept
{
    VoiceSettings settings;
    settings.carrierSource = params.source;
    // Semitones to a frequency ratio: +12 gives 2.0, and -6 gives about 0.707.
    settings.formantRatio = std::exp2 (params.formant / formantSemitones);
    // SKÄRPA 0 gives 2.0, 0.5 gives 1.2, and 1 gives 0.4.
    settings.bandwidthFactor = bandwidthAtDull - bandwidthSharpening * params.sharp;
    settings.breathLevel = params.breath;
    settings.brightness = params.bright;
    settings.speakingRate = params.taltempo;
    settings.stereoWidth = params.width;
    settings.detuneCents = params.spread;
    return settings;
}

// Later keys shift down, so press order is kept and the last entry stays the newest held key; an
// absent note changes nothing.
void VoiceEngine::releaseHeldNote (int32_t note) noexcept
{
    const auto end = heldKeys + heldCount;
    const auto found = std::find (heldKeys, end, note);
    if (found == end)
        return;

    std::copy (found + 1, end, found);
    --heldCount;
}

void VoiceEngine::silenceVoices() noexcept
{
    for (auto& voice : voices)
    {
        voice.released = true;
        voice.gate = 0.0f;
        voice.numSegments = 0;
    }
}

void VoiceEngine::handleMidi (const juce::MidiMessage& message, const ParamSnapshot& params, const MidiTarget& otherMidi) noexcept
{
    const uint8_t* data = message.getRawData();
    const int size = message.getRawDataSize();
    // The channel bits are dropped, so every channel is handled alike; a message too short for a
    // velocity reads velocity 0.
    const uint8_t status = size > 0 ? (uint8_t) (data[0] & statusMask) : 0;
    const int32_t note = size > 1 ? data[1] : -1;
    const int velocity = size > 2 ? data[2] : 0;

    // A note-on with velocity 0 skips this branch and is handled below as a note-off.
    if (status == noteOnStatus && velocity > 0 && note >= 0)
    {
        // Removing the note first keeps a repeated key from being stacked twice; on a full stack
        // the key is not pushed, but the rest of the branch still runs.
        releaseHeldNote (note);
        if (heldCount < maxHeldKeys)
            heldKeys[heldCount++] = note;

        if (params.play == PlayMode::tangent)
        {
            // At most numEvents attempts, skipping events whose syllable is negative, so a score
            // without syllables still ends the loop; with zero events nothing is triggered.
            const int32_t numEvents = std::min (score->numEvents, (int32_t) maxEvents);
            for (int32_t attempt = 0; attempt < numEvents; ++attempt)
            {
                // The unsigned modulo keeps the index in range even after the cursor has wrapped
                // past the int32 maximum.
                const int16_t syllable = score->events[(uint32_t) tangentCursor % (uint32_t) numEvents].syllable;
                tangentCursor = (int32_t) ((uint32_t) tangentCursor + 1u);
                if (syllable >= 0)
                {
                    triggerSyllable (syllable, -1.0f, params, (float) note, 0.0f, 0, 0);
                    break;
                }
            }
            return;
        }

        // A first press starts the clock; while it runs, further presses are ignored except in
        // fras, where each press rewinds the cursor and restarts.
        if (! running)
        {
            running = true;
            restartPending = true;
        }
        else if (params.play != PlayMode::fras)
        {
            return;
        }

        if (params.play == PlayMode::fras)
        {
            tangentCursor = 0;
            restartPending = true;
        }
        return;
    }

    if ((status == noteOffStatus || status == noteOnStatus) && note >= 0)
    {
        releaseHeldNote (note);
        // A note-off acts only once no key is held.
        if (heldCount > 0)
            return;

        if (params.play == PlayMode::tangent)
        {
            for (auto& voice : voices)
                voice.released = true;
            return;
        }

        if (! running)
            return;

        running = false;
        // With hostSynced set, stopping the clock leaves the voices unreleased.
        if (! hostSynced)
            for (auto& voice : voices)
                voice.released = true;
        return;
    }

    if (status == controllerStatus && (note == allSoundOff || note == allNotesOff))
    {
        silenceVoices();
        // The held stack is emptied too, so the next note-on starts the clock anew.
        heldCount = 0;
        running = false;
        return;
    }

    if (otherMidi)
        otherMidi (message);
}

float VoiceEngine::melodyPitch (const ParamSnapshot& params, int32_t syllable, int32_t cycle) const noexcept
{
    const SyllableRecord& rec = syllableAt (syllable);
    const uint32_t counter = (uint32_t) melodyCounter;   // read as unsigned: the count may wrap
    int32_t degree = 0;

    switch (params.melody)
    {
        case MelodyMode::prat:
        {
            int32_t positionInWord = 0;
            // Counts back to the word's first syllable, stopping at syllable 0: two syllables past
            // wordStart gives positionInWord 2, which lowers the degree by 2.
            for (int32_t i = std::clamp (syllable, 0, maxSyllables - 1); i > 0 && score->syllables[i].wordStart == 0; --i)
                ++positionInWord;

            // The accented first syllable of word 4 in a question gives 1 + 1 + 3 + 2 - 0 = 7.
            degree = speechBase + (rec.wordIndex % speechWordCycle == 1 ? speechWordLift : 0) + (rec.questionEnd != 0 ? speechQuestionLift : 0)
                     + (rec.accent != 0 ? speechAccentLift : 0) - positionInWord;
            break;
        }
        // The counter rises by one per trigger, so successive syllables walk 0, 2, 4, 7 and then
        // repeat.
        case MelodyMode::arpUpp: degree = arpeggioUp[counter % arpeggioLength]; break;
        case MelodyMode::arpNer: degree = arpeggioDown[counter % arpeggioLength]; break;
        case MelodyMode::studs: degree = counter % 2 != 0 ? bounceDegree : 0; break;
        case MelodyMode::slump:
        {
            // Syllable 2 in cycle 1 gives the seed 2·31 + 977 + 5 = 1044, and the same pair always
            // gives the same degree.
            const uint32_t seed = (uint32_t) syllable * randomSyllableMultiplier + (uint32_t) cycle * randomCycleMultiplier + randomSalt;
            degree = (int32_t) (hash32 (seed) % randomDegreeRange) + randomDegreeLowest;
            break;
        }
        default: break;
    }

    const Scale& scale = scaleFor (params.scale);
    // Floor division sends negative degrees down an octave: in a seven-degree scale, degree -3
    // gives octave -1 and index 4, so degrees[4] - 12 + root.
    const int32_t octave = (int32_t) std::floor ((float) degree / (float) scale.numDegrees);
    return (float) (scale.degrees[degree - octave * scale.numDegrees] + semitonesPerOctave * octave + params.root);
}

void VoiceEngine::triggerSyllable (int32_t syllable, float durationSeconds, const ParamSnapshot& params, float keyPitch,
                                   float semitoneOffset, uint8_t reverse, int32_t cycle) noexcept
{
    const SyllableRecord& rec = syllableAt (syllable);

    float pitch = 0.0f;
    if (keyPitch >= 0.0f)
        pitch = keyPitch;
    else if (heldCount > 0)
        pitch = (float) heldKeys[heldCount - 1];
    else
        pitch = melodyPitch (params, syllable, cycle);

    timeSinceTrigger = 0.0f;
    // oct counts octaves: key 60 with oct -1 and no offset gives 48.
    targetPitch = (float) (params.oct * semitonesPerOctave) + pitch + semitoneOffset;
    questionPending = rec.questionEnd != 0;
    melodyCounter = (int32_t) ((uint32_t) melodyCounter + 1u);   // wraps instead of overflowing
    currentSyllable.exchange (syllable);

    const VoiceSettings settings = makeVoiceSettings (params);
    // Every voice gets the same syllable, duration and settings; the tangent path passes a
    // duration of -1.
    for (auto& voice : voices)
        voice.trigger (rec, durationSeconds, settings, reverse != 0);
}
