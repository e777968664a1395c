/*
 * Helpers for the clock tests. makeScore and makeSyllableScore build small Scores by hand, and
 * ClockDriver feeds a VoiceEngine one block at a time. run cuts the absolute-sample MIDI list into
 * blocks and advances the host position from the anchor stored by setHostPosition. It counts
 * allocations only inside engine.process and turns each rise of melodyCounter into a
 * TriggerRecord. Tests read the public result fields after run returns.
 */
#include "tests/clock/ClockDriver.h"

#include "tests/AllocationCounter.h"

#include <algorithm>
#include <cmath>

Score makeScore (std::initializer_list<EventSpec> events, std::initializer_list<int> wordStarts)
{
    Score s;
    for (const auto& e : events)
    {
        s.events[s.numEvents++] = { e.syllable, e.stretch, e.stutter };
        // Grows to the highest syllable seen plus one, capped at maxSyllables. A rest (-1) gives 0
        // and never raises it, so events {0}, {1}, {-1}, {2} give 3 syllables.
        s.numSyllables = std::clamp ((int32_t) e.syllable + 1, s.numSyllables, (int32_t) maxSyllables);
    }

    int16_t word = -1;
    for (int i = 0; i < s.numSyllables; ++i)
    {
        auto& rec = s.syllables[i];
        rec.wordStart = std::find (wordStarts.begin(), wordStarts.end(), i) != wordStarts.end() ? 1 : 0;
        // Syllable 0 opens word 0 even when it is not listed. With wordStarts {0, 2, 4} and five
        // syllables the word indices are 0, 0, 1, 1, 2 and numWords is 3. With no syllables, word
        // stays -1 and numWords is 0.
        if (rec.wordStart != 0 || word < 0)
            ++word;
        rec.wordIndex = word;
    }
    s.numWords = word + 1;
    return s;
}

Score makeSyllableScore (int numSyllables)
{
    Score s;
    for (int i = 0; i < numSyllables; ++i)
    {
        s.events[i] = { (int16_t) i, 0, 0 };
        s.syllables[i].wordStart = 1;
        s.syllables[i].wordIndex = (int16_t) i;
    }
    s.numEvents = s.numSyllables = s.numWords = numSyllables;
    return s;
}

ClockDriver::ClockDriver (double rate, int blockSize)
    : sampleRate (rate), maxBlockSize (blockSize), audio (2, blockSize)
{
    engine.prepare (sampleRate, maxBlockSize);
    blockMidi.ensureSize (4096);
}

void ClockDriver::run (int64_t numSamples, int blockSize, const std::vector<TimedMidi>& midi)
{
    const int64_t end = now + numSamples;
    while (now < end)
    {
        const int n = (int) std::min<int64_t> (blockSize, end - now);
        blockMidi.clear();
        for (const auto& event : midi)
            if (event.sample >= now && event.sample < now + n)
                blockMidi.addEvent (event.message, (int) (event.sample - now));

        if (transport.isPlaying && hostFollowsTime)
            transport.ppqPosition = hostOriginPpq + (double) (now - hostOriginSample) * transport.bpm / 60.0 / sampleRate;

        // Points at the preallocated channels for n samples, so a short last block needs no new
        // buffer.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, 0, n);
        const int32_t countBefore = engine.melodyCounter;
        {
            AllocationCounter counter;
            engine.process (block, nullptr, nullptr, blockMidi, transport, params, score, otherMidi);
            allocations += counter.count();
        }

        // Each trigger of the block is recorded at the block's start, with the syllable and pitch
        // as they are left after the block.
        for (int32_t c = countBefore; c != engine.melodyCounter; ++c)
            triggers.push_back ({ now, engine.currentSyllable.load(), engine.targetPitch });
        // Only the last trigger can be placed exactly, because timeSinceTrigger runs from it to
        // the block's end. A trigger at offset 300 of a 512-sample block leaves 212 samples,
        // giving now + 300.
        if (countBefore != engine.melodyCounter)
            triggers.back().sample = now + n - (int64_t) std::lround (engine.timeSinceTrigger * sampleRate);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                allFinite = allFinite && std::isfinite (block.getSample (ch, i));

        now += n;
    }
}

void ClockDriver::setHostPosition (double ppq, bool playing)
{
    hostOriginPpq = ppq;
    hostOriginSample = now;
    transport.ppqPosition = ppq;
    transport.isPlaying = playing;
}

std::vector<int64_t> ClockDriver::triggerSamples() const
{
    std::vector<int64_t> samples;
    for (const auto& t : triggers)
        samples.push_back (t.sample);
    return samples;
}

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }
