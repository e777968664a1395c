#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "engine/params/ParamTable.h"
#include "engine/text/Score.h"
#include "engine/clock/VoiceEngine.h"

/** State snapshots, newest last. */
using UndoHistory = std::deque<juce::MemoryBlock>;

inline constexpr int maxUndoSnapshots = 30;

/** Parameter indices of one of the editor's five section dice (1..5); any other number gives all of them. */
juce::Array<int> diceSectionParameters (int section);

class RostverkProcessor : public juce::AudioProcessor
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

    // Text hand-over (message thread).
    void setText (const juce::String& newText, bool pushUndo);
    void rebuildScore();

    // Sounds, state and undo history (message thread; program changes may come from a host thread).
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

    // Word dice (message thread).
    juce::String makeTechnoPhrase();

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
    UndoHistory undoHistory;
    juce::Random random;
    /** The section and group dice's own generator (seeded randomly), so that the word dice's
        phrases follow their seed whatever dice are rolled in between. Message thread only. */
    juce::Random diceRandom;
    juce::String text;
    juce::StringArray syllableTexts;
    std::unique_ptr<Score> parseScore;
    std::unique_ptr<Score> pendingScore;
    std::unique_ptr<Score> audioScore;
    std::atomic<int> scoreLock { 0 };
    std::atomic<bool> scorePending { false };
    bool parsedEnglish = false;

    /** Guards what the message thread writes and a host thread may read for the state
        (the text and the voice group). Never taken on the audio thread. */
    mutable std::mutex stateLock;

    /** The editor reads `text`, `syllableTexts`, `parseScore`, `parsedEnglish` and `undoHistory`
        only while it holds one of these, for one paint or one timer tick, never across them.
        A placeholder: it locks nothing until the recursive state lock is in. */
    struct ScopedStateRead { ~ScopedStateRead() {} };
    ScopedStateRead readState() const { return {}; }

private:
    /** Parses the text again when `lang` no longer matches the last parse, so that a change of
        the text language is heard with or without a window. It polls on the message thread:
        a host automates `lang` from its audio thread, which must not post messages. */
    struct TextLanguageWatch final : juce::Timer
    {
        explicit TextLanguageWatch (RostverkProcessor& owner) : processor (owner) {}
        void timerCallback() override { processor.followTextLanguage(); }
        RostverkProcessor& processor;
    };

    void followTextLanguage();
    bool textIsEnglish() const noexcept;
    void takePendingScore() noexcept;
    void renderSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples,
                         const juce::MidiBuffer& midi, const HostTransport& transport,
                         const ParamSnapshot& snapshot, int inputChannels) noexcept;

    int preparedBlockSize = 0;           // the engine's buffers hold this many samples
    int reportedLatency = -1;            // latency last told to the host
    juce::MidiBuffer subBlockMidi;       // MIDI of one sub-block when a block is split; sized in prepare
    TextLanguageWatch textLanguageWatch { *this };   // last: it stops before anything it reads is gone

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RostverkProcessor)
};
