#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"
#include "tests/processor/HostileStateBlocks.h"
#include "bank/FactoryBank.h"
#include "processor/StateBlock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
    juce::MemoryBlock stateOf (RostverkProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restore (RostverkProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    /** How long the threads run together: 30 s, or ROSTVERK_CONCURRENCY_SECONDS while iterating. */
    std::chrono::milliseconds runTime()
    {
        const char* seconds = std::getenv ("ROSTVERK_CONCURRENCY_SECONDS");
        return std::chrono::milliseconds ((int) (1000.0 * (seconds != nullptr ? std::max (0.1, std::atof (seconds)) : 30.0)));
    }

    /** What the editor's paint and timer read, inside the one read the processor offers;
        false when the values do not belong together. */
    bool readLikeTheEditor (RostverkProcessor& p)
    {
        const auto read = p.readState();
        const Score& score = *p.parseScore;
        bool whole = p.syllableTexts.size() == score.numSyllables
                     && score.numEvents >= 0 && score.numEvents <= maxEvents
                     && p.undoHistory.size() <= (size_t) maxUndoSnapshots;
        for (int e = 0; e < score.numEvents; ++e)
        {
            const int syllable = score.events[e].syllable;
            whole = whole && syllable < p.syllableTexts.size() && (syllable < 0 || p.syllableTexts[syllable].isNotEmpty());
        }
        const juce::String shownText = p.text;   // the text box's copy
        juce::ignoreUnused (shownText);
        return whole && getVoiceGroups().contains (p.getCurrentGroup());
    }
}

// The audio thread plays, the message thread does what the editor does (texts, undo, the five
// section dice, the group dice, the word dice, a change of "lang" with its reparse, sound loads,
// on-screen keys, the editor's reads) and a host's worker thread restores states, changes
// programs and saves states, all at once. Run under ThreadSanitizer this finds any access that
// the state lock does not cover.
TEST (ProcessorConcurrency, AudioMessageAndHostThreadsRunTogether)
{
    constexpr int block = 128;
    ProcessorHarness harness (48000.0, block);
    auto& p = *harness.processor;

    std::vector<juce::MemoryBlock> hostStates;
    {
        RostverkProcessor source;
        const juce::String texts[] = { utf8 ("värld i takt"), "the machine is alive", "a - b * c~ d?" };
        int k = 0;
        for (const int sound : { 3, 77, 150, 199 })
        {
            source.selectPreset (sound);
            source.setText (texts[(size_t) k++ % std::size (texts)], false);
            hostStates.push_back (stateOf (source));
        }
        source.rollGroupDice();
        hostStates.push_back (stateOf (source));
    }
    for (const auto& hostile : hostile::hexBlocks)
        hostStates.push_back (hostile::fromHex (hostile.hex));
    hostStates.push_back (hostile::deepBlock());

    std::atomic<bool> stop { false };
    std::atomic<int> audioBlocks { 0 }, badBlocks { 0 }, hostCalls { 0 }, badSaves { 0 };

    std::thread audio ([&]
    {
        juce::MidiBuffer notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 3);
        notes.addEvent (juce::MidiMessage::createSysExMessage ("0123456789", 10), 4);
        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::noteOff (1, 52), 60);

        for (int b = 0; ! stop.load(); ++b)
        {
            const auto check = harness.runBlock (block, b % 64 == 0 ? notes : b % 64 == 40 ? release : juce::MidiBuffer());
            if (! check.allFinite || check.allocations > 0)
                ++badBlocks;
            ++audioBlocks;
        }
    });

    std::thread host ([&]
    {
        juce::Random random (7);
        while (! stop.load())
        {
            switch (random.nextInt (3))
            {
                case 0:  restore (p, hostStates[(size_t) random.nextInt ((int) hostStates.size())]); break;
                case 1:  p.setCurrentProgram (random.nextInt (p.getNumPrograms())); break;
                default:
                {
                    const auto saved = stateOf (p);
                    const auto document = readStateBlock (saved.getData(), (int) saved.getSize());
                    if (! document.has_value() || document->root.name != "ROSTVERK" || document->children.size() != (size_t) numParams)
                        ++badSaves;
                    break;
                }
            }
            ++hostCalls;
        }
    });

    // The test's own thread is the framework's message thread.
    juce::Random random (11);
    const juce::String texts[] = { "hej hopp", utf8 ("åska över hallen!"), "robot* robot~~", "", "ett - tva - tre?" };
    int messageCalls = 0, tornReads = 0;
    const auto deadline = std::chrono::steady_clock::now() + runTime();
    while (std::chrono::steady_clock::now() < deadline)
    {
        switch (random.nextInt (9))
        {
            case 0:  p.setText (texts[(size_t) random.nextInt ((int) std::size (texts))], true); break;
            case 1:  p.undoLastChange(); break;
            case 2:  p.rollSectionDice (1 + random.nextInt (5)); break;
            case 3:  p.rollGroupDice(); break;
            case 4:  p.setText (p.makeTechnoPhrase(), true); break;
            case 5:
            {
                // A change of "lang" takes effect at the editor's next tick, which hands the text back.
                harness.setParameter (ParamIndex::lang, random.nextBool() ? 1.0f : 0.0f);
                const auto read = p.readState();
                p.setText (p.text, false);
                break;
            }
            case 6:
            {
                const int key = 60 + random.nextInt (12);
                p.keyboardState.noteOn (1, key, 0.8f);
                p.keyboardState.noteOff (1, key, 0.0f);
                break;
            }
            case 7:  p.selectPreset (random.nextInt (p.getNumPrograms())); break;
            default: tornReads += readLikeTheEditor (p) ? 0 : 1; break;
        }
        ++messageCalls;
    }

    stop = true;
    audio.join();
    host.join();

    EXPECT_EQ (tornReads, 0) << "of " << messageCalls << " message-thread calls";
    EXPECT_EQ (badBlocks, 0) << "of " << audioBlocks.load() << " blocks";
    EXPECT_EQ (badSaves, 0) << "of " << hostCalls.load() << " host calls";
    EXPECT_GT (audioBlocks.load(), 0);
    EXPECT_GT (hostCalls.load(), 0);

    // What is left is one whole state.
    const auto final = stateOf (p);
    RostverkProcessor copy;
    restore (copy, final);
    EXPECT_EQ (stateOf (copy), final);
}

// While the editor reads, no other thread changes what it reads; afterwards the change goes through.
TEST (StateLockConcurrency, AReadHoldsOffAHostThreadsChangesUntilItEnds)
{
    RostverkProcessor p;
    RostverkProcessor other;
    other.selectPreset (120);
    other.setText ("annan text", false);
    const auto otherState = stateOf (other);

    std::atomic<bool> started { false };
    std::thread host;
    {
        const auto read = p.readState();
        const auto text = p.text;
        const int generation = p.scoreGeneration.load();

        host = std::thread ([&]
        {
            started = true;
            restore (p, otherState);
            p.setCurrentProgram (7);
        });
        while (! started.load())
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

        EXPECT_EQ (p.text, text);
        EXPECT_EQ (p.scoreGeneration.load(), generation);
    }
    host.join();
    EXPECT_EQ (p.currentPreset.load(), 7);
    EXPECT_EQ (p.undoHistory.size(), 1u);
}

// A host may restore from inside an editor callback, and the processor's own operations call
// each other: on one thread nothing waits for itself.
TEST (StateLockConcurrency, NestedCallsOnOneThreadDoNotDeadlock)
{
    RostverkProcessor p;
    RostverkProcessor other;
    other.selectPreset (40);
    const auto otherState = stateOf (other);

    {
        const auto read = p.readState();
        p.setText ("inuti", true);
        restore (p, otherState);
        p.selectPreset (90);
        p.rollSectionDice (2);
        EXPECT_TRUE (p.undoLastChange());
        const auto nested = p.readState();
        EXPECT_EQ (p.currentPreset.load(), 90);
        EXPECT_EQ (p.getCurrentGroup(), "MEGAFON");
    }

    std::thread host ([&] { restore (p, otherState); });
    host.join();
    EXPECT_EQ (stateOf (p), otherState);
}
