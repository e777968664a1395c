#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <deque>
#include <memory>

#include "engine/params/ParamTable.h"
#include "engine/text/Score.h"
#include "engine/clock/VoiceEngine.h"
#include "processor/OnScreenKeys.h"

/** State snapshots, newest last. */
using UndoHistory = std::deque<juce::MemoryBlock>;

inline constexpr int maxUndoSnapshots = 30;

/** Longest text kept, in characters; a longer one is cut there. Written as the longest character
    references, a text of this length still leaves a state within the state reader's limit, so
    every state the processor writes loads back. */
inline constexpr int maxTextLength = 200000;

/** Parameter indices of one of the editor's five section dice (1..5); any other number gives all of them. */
juce::Array<int> diceSectionParameters (int section);

/** The instrument's audio processor.

    Threads. The audio thread runs processBlock only; it takes no lock of its own and reads the
    text through the hand-over (scoreLock, one try per block). Everything else that reads or
    changes the sound, the text or the undo history (text, sound selection, state save and
    restore, program changes, undo, dice, word dice, reparses) may come from the message thread
    or from a host's worker thread at the same time, and is serialised by one recursive lock,
    stateLock, which the audio thread never takes. It is recursive so that nested calls on one
    thread (a restore inside an undo, a reparse inside a sound load, a host's restore from within
    an editor callback) cannot deadlock; nothing holds it while waiting for the message
    thread.

    Reading. text, syllableTexts, parseScore, parsedEnglish and undoHistory are written under
    that lock by whichever thread makes a change, so they are read only inside readState():

        {
            const auto read = processor.readState();
            paintRow (*processor.parseScore, processor.syllableTexts);
            canUndo = ! processor.undoHistory.empty();
            shownText = processor.text;
        }

    While the returned object lives no other thread can change them; keep it for one paint or one
    timer tick, never across them. The processor's own calls may be made inside it (for instance
    setText (processor.text, false) to reparse after a change of "lang"). getCurrentGroup() takes
    the lock itself. The atomics (currentPreset, scoreGeneration, randomSoundCount, outputPeak,
    gainReduction, rawParams, engine.currentSyllable) and apvts are read without it.
    Neither readState() nor the calls above may be made from a parameter or keyboard listener
    (the audio thread calls those) or from a listener of apvts.state (the parameter tree calls
    those holding its own lock, which a state save takes inside this one).

    The host. Whatever applies a sound (a program change, a state restore, undo, the dice) only
    posts a notice while it holds stateLock. A request that can make a VST3 host restart the
    component (updateHostDisplay) is made only on the host's own user-interface thread
    (platform::isHostUiThread): on Linux the VST3 wrapper serves the message thread from a private
    thread of its own while no window is attached, and a host that receives a restart from there
    may run it after the instance is gone. So:
    - On the host's thread, values set there reach the host at once; the notice then brings the
      host's program display in line (updateHostDisplay), also on that thread.
    - Elsewhere, and for every restore by the host (the wrapper passes on no change made inside
      it), the wrapper keeps the values for the outputs of the next audio block, where they are
      announced again so that the outputs carry the current values. They are also announced
      parameter by parameter on the message thread, whichever thread that is, each as the sound
      set it unless the host has set it since, while the host has the instance active (never
      after releaseResources, which a host calls before it lets an instance go). The program
      display follows once a window is attached.
    The editor calls tellHostOnItsThread when its window is attached.

    The session. A change of the saved state that the musician makes in the window (a text, the
    word dice, a sound, a die, an undo step) tells the host that its session changed
    (updateHostDisplay with nonParameterStateChanged, which a VST3 host hears as setDirty), on
    the host's own thread like every other request: the text, the group and the sound's name are
    saved state that no parameter edit shows. The host's own program changes and restores do not:
    the host knows of those, and a restore drops a notice still pending, since the state then
    is the one the host saved. */
class RostverkProcessor : public juce::AudioProcessor,
                          private juce::AsyncUpdater
{
public:
    RostverkProcessor();
    ~RostverkProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;   // single precision only; the double version stays the framework's
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Holds stateLock while it lives: the one safe way to read text, syllableTexts, parseScore,
        parsedEnglish and undoHistory (see the class comment). */
    using ScopedStateRead = juce::CriticalSection::ScopedLockType;
    [[nodiscard]] ScopedStateRead readState() const noexcept { return ScopedStateRead (stateLock); }

    // Text hand-over.
    void setText (const juce::String& newText, bool pushUndo);
    void rebuildScore();
    /** Parses the text again when `lang` no longer matches the last parse (message thread). */
    void followTextLanguage();

    // Sounds, state and undo history.
    void selectPreset (int index);
    void applyParameterValues (const float* values, const juce::Array<int>& indices);
    juce::String getCurrentGroup() const;
    void pushUndoSnapshot();
    /** Restores the newest snapshot and drops it; false when the history is empty. */
    bool undoLastChange();
    /** New random values for one section's parameters, after an undo snapshot. */
    void rollSectionDice (int section);
    /** Blends two sounds of the current voice group into a new sound. */
    void rollGroupDice();

    // Word dice.
    juce::String makeTechnoPhrase();

    /** On the host's user-interface thread: announces the values and asks for the program
        display update that the host still has to hear; elsewhere does nothing. Called on its own
        shortly after every change; the editor calls it once its window is attached to the host. */
    void tellHostOnItsThread();

    /** Engine's preparation size: blocks longer than this are split before they reach the engine. */
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    std::atomic<int> currentPreset { -1 };
    std::atomic<int> scoreGeneration { 0 };
    std::atomic<int> randomSoundCount { 0 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> gainReduction { 0.0f };
    VoiceEngine engine;
    std::atomic<float>* rawParams[numParams] {};
    std::atomic<bool> resetPending { false };
    UndoHistory undoHistory;                 // read inside readState()
    juce::Random random;
    /** The section and group dice's own generator (seeded randomly), so that the word dice's
        phrases follow their seed whatever dice are rolled in between. */
    juce::Random diceRandom;
    juce::String text;                       // read inside readState()
    juce::StringArray syllableTexts;         // read inside readState()
    std::unique_ptr<Score> parseScore;       // the Score is read inside readState()
    std::unique_ptr<Score> pendingScore;
    std::unique_ptr<Score> audioScore;
    std::atomic<int> scoreLock { 0 };
    std::atomic<bool> scorePending { false };
    bool parsedEnglish = false;              // read inside readState()

private:
    /** Polls on the message thread, window or not. It parses the text again when `lang` no longer
        matches the last parse, so that a change of the text language is heard (a host automates
        `lang` from its audio thread, which must not post messages), and it tells the host what it
        still has to hear once the message thread is the host's. */
    struct MessageThreadPoll final : juce::Timer
    {
        explicit MessageThreadPoll (RostverkProcessor& owner) : processor (owner) {}
        void timerCallback() override
        {
            processor.followTextLanguage();
            processor.tellHostOnItsThread();
        }
        RostverkProcessor& processor;
    };

    bool textIsEnglish() const noexcept;
    void takePendingScore() noexcept;
    /** Renders the block through the engine with the host's MIDI and the on-screen keys taken
        for it; returns the limiter's largest gain reduction. */
    float renderPieces (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& hostMidi, int numScreenKeys,
                        const HostTransport& transport, const ParamSnapshot& snapshot) noexcept;
    void renderSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples,
                         const juce::MidiBuffer& midi, const HostTransport& transport,
                         const ParamSnapshot& snapshot, int inputChannels) noexcept;
    /** Who changed the sound: the musician in the window, or the host by a program change or by
        its own state restore. */
    enum class ChangeOrigin { musician, hostProgram, hostRestore };

    /** Loads a factory sound (see selectPreset). */
    void loadFactorySound (int index, ChangeOrigin origin);
    /** Applies a state block, or nothing when it is refused (see setStateInformation), and tells
        the host. A restore by the host starts a fresh undo history; the undo action's keeps it. */
    void restoreState (const void* data, int sizeInBytes, ChangeOrigin origin);
    void restoreParameterValues (const float* values);
    /** Under stateLock, right after a sound was applied: keeps its values and posts the notice
        that tells the host. */
    void noticeNewSound (ChangeOrigin origin);
    /** The musician changed saved state: the host hears that its session changed. */
    void noticeSessionChange();
    void handleAsyncUpdate() override;
    /** Audio thread, start of a block: the values for this block's outputs, when they are due. */
    void announceValuesForOutputs() noexcept;
    /** Tells every listener (the wrapper among them) the values of the last sound applied. */
    void announceSoundValues();

    /** Serialises every operation on the sound, the text and the undo history (see the class
        comment); never taken on the audio thread. */
    mutable juce::CriticalSection stateLock;

    /** The voice group of the current sound, written as "group" into every state. Kept here under
        stateLock rather than on the live parameter tree: the framework's timer writes parameter
        values into that tree on the message thread under a lock of its own, so a host thread that
        changed the tree at the same time would corrupt it. Empty while no group is known. */
    juce::String voiceGroup;

    // What the host still has to hear (see the class comment).
    std::atomic<bool> valuesToAnnounce { false };      // values the host has not heard on its thread
    std::atomic<bool> programToAnnounce { false };     // a new sound for the program display
    std::atomic<bool> sessionChangeToAnnounce { false };   // saved state the musician changed
    std::atomic<bool> announceAtNextBlock { false };   // values for the outputs of the next block
    std::atomic<bool> announcing { false };            // a thread is announcing every value
    std::array<float, numParams> soundValues {};       // normalised values of the last sound applied, under stateLock
    /** Held while the message thread calls the host; releaseResources takes it, so that nothing
        reaches a host that has begun to let the instance go. */
    juce::CriticalSection hostCallLock;
    bool hostIsActive = false;                         // between prepareToPlay and releaseResources, under hostCallLock

    int preparedBlockSize = 0;           // the engine's buffers hold this many samples
    int reportedLatency = -1;            // latency last told to the host
    OnScreenKeys onScreenKeys { keyboardState };
    std::array<OnScreenKeys::Key, OnScreenKeys::capacity> screenKeys {};   // one block's on-screen key changes
    juce::MidiBuffer engineMidi;         // the MIDI that the engine reads for one span; reserved once
    MessageThreadPoll messageThreadPoll { *this };   // last: it stops before anything it reads is gone

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RostverkProcessor)
};
