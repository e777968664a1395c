#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** Carries the on-screen keyboard's key presses to the audio thread without a lock or an
    allocation there, and shows the host's notes on that keyboard.

    The editor's keyboard plays into the processor's juce::MidiKeyboardState on the message
    thread; this listener puts each press and release into a fixed queue, and the audio block
    takes them out. The framework's own merge (processNextMidiBuffer with injected events) would
    instead copy every host event, allocating for each system-exclusive message, and could grow
    the block's MIDI buffer. */
class OnScreenKeys : private juce::MidiKeyboardState::Listener
{
public:
    /** Key changes held between two blocks; a press and a release of every key on every channel fit. */
    static constexpr int capacity = 4096;

    /** One queued key change: its MIDI bytes and its place in the block. */
    struct Key
    {
        juce::uint8 bytes[3];
        int samplePosition;
    };

    explicit OnScreenKeys (juce::MidiKeyboardState& keyboardState);
    ~OnScreenKeys() override;

    /** Audio thread: the host's note-ons, note-offs and all-notes-offs of the block update the
        keyboard's display, as the framework's merge does; other events are not looked at. */
    void showHostNotes (const juce::MidiBuffer& hostMidi) noexcept;

    /** Audio thread: moves the key changes queued since the last block into keys, oldest first,
        spread over a block of numSamples by their times as the framework spreads them; returns
        how many there are. */
    int takeKeys (std::array<Key, capacity>& keys, int numSamples) noexcept;

    /** Drops what is queued (when playback is prepared; never during a block). */
    void clear() noexcept;

private:
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void queue (const juce::MidiMessage& message) noexcept;

    struct QueuedKey
    {
        juce::uint8 bytes[3];
        juce::uint32 timeMs;
    };

    juce::MidiKeyboardState& state;
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<QueuedKey, capacity + 1> queued {};
    juce::MidiBuffer hostNotes;   // the host's note events of a block, passed to the keyboard in portions

    // The thread that is passing host notes to the keyboard state: the listener calls that this
    // causes are the host's, not the on-screen keyboard's, and must not be queued.
    std::atomic<juce::Thread::ThreadID> showingThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (OnScreenKeys)
};
