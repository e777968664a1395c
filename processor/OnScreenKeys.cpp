#include "processor/OnScreenKeys.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr int midiEventHeaderBytes = 6;   // a juce::MidiBuffer event's time (4 bytes) and size (2 bytes)
    constexpr int keyMessageBytes = 3;        // note-on, note-off and controller messages
    // Host notes are handed to the keyboard state in portions of this many events, each under
    // its lock; small portions keep the buffer's sorted inserts short.
    constexpr int hostNotesPerPortion = 128;
    constexpr int hostNotesBytes = hostNotesPerPortion * (midiEventHeaderBytes + keyMessageBytes);
}

OnScreenKeys::OnScreenKeys (juce::MidiKeyboardState& keyboardState) : state (keyboardState)
{
    hostNotes.ensureSize ((size_t) hostNotesBytes);
    state.addListener (this);
}

OnScreenKeys::~OnScreenKeys()
{
    state.removeListener (this);
}

void OnScreenKeys::showHostNotes (const juce::MidiBuffer& hostMidi) noexcept
{
    showingThread.store (juce::Thread::getCurrentThreadId());
    hostNotes.clear();
    int used = 0;

    for (const auto event : hostMidi)
    {
        if (event.numBytes > keyMessageBytes)
            continue;
        const auto message = event.getMessage();   // short: held inside the message, no allocation
        if (! message.isNoteOnOrOff() && ! message.isAllNotesOff())
            continue;

        if (used + midiEventHeaderBytes + event.numBytes > hostNotesBytes)
        {
            state.processNextMidiBuffer (hostNotes, 0, 0, false);
            hostNotes.clear();
            used = 0;
        }
        hostNotes.addEvent (event.data, event.numBytes, 0);
        used += midiEventHeaderBytes + event.numBytes;
    }

    if (! hostNotes.isEmpty())
        state.processNextMidiBuffer (hostNotes, 0, 0, false);
    showingThread.store (nullptr);
}

int OnScreenKeys::takeKeys (std::array<Key, capacity>& keys, int numSamples) noexcept
{
    const int ready = fifo.getNumReady();
    if (ready == 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (ready, start1, size1, start2, size2);

    // The framework's spread: the first change at the block's start, the others after it in
    // proportion to their times.
    const juce::uint32 firstTime = queued[(size_t) start1].timeMs;
    const juce::uint32 lastTime = queued[(size_t) (size2 > 0 ? start2 + size2 - 1 : start1 + size1 - 1)].timeMs;
    const double samplesPerMs = numSamples / (double) (juce::uint32) (lastTime + 1 - firstTime);
    const int lastSample = std::max (0, numSamples - 1);

    int count = 0;
    auto take = [&] (int start, int size)
    {
        for (int i = start; i < start + size; ++i)
        {
            const auto& key = queued[(size_t) i];
            auto& out = keys[(size_t) count++];
            std::memcpy (out.bytes, key.bytes, sizeof (out.bytes));
            out.samplePosition = std::clamp (juce::roundToInt ((juce::uint32) (key.timeMs - firstTime) * samplesPerMs), 0, lastSample);
        }
    };
    take (start1, size1);
    take (start2, size2);
    fifo.finishedRead (size1 + size2);
    return count;
}

void OnScreenKeys::clear() noexcept
{
    fifo.finishedRead (fifo.getNumReady());
}

void OnScreenKeys::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (juce::Thread::getCurrentThreadId() != showingThread.load())
        queue (juce::MidiMessage::noteOn (midiChannel, midiNoteNumber, velocity));
}

void OnScreenKeys::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (juce::Thread::getCurrentThreadId() != showingThread.load())
        queue (juce::MidiMessage::noteOff (midiChannel, midiNoteNumber));
}

// Called with the keyboard state's lock held, so one thread writes at a time. A change that
// finds the queue full (more than a press and a release of every key within one block) is dropped.
void OnScreenKeys::queue (const juce::MidiMessage& message) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 == 0 || message.getRawDataSize() != keyMessageBytes)
        return;

    auto& key = queued[(size_t) (size1 > 0 ? start1 : start2)];
    std::memcpy (key.bytes, message.getRawData(), sizeof (key.bytes));
    key.timeMs = juce::Time::getMillisecondCounter();
    fifo.finishedWrite (1);
}
