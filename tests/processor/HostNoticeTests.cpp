#include <gtest/gtest.h>

#include "processor/RostverkProcessor.h"
#include "tests/editor/EditorTestSupport.h"

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <vector>

// What the processor tells its host after a new sound, listened to as the plug-in wrappers
// listen: processor listeners.

namespace
{
    juce::MemoryBlock stateOfSound (int index)
    {
        RostverkProcessor source;
        source.selectPreset (index);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }

    class HostListener : public juce::AudioProcessorListener
    {
    public:
        explicit HostListener (RostverkProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostListener() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                announced[index] = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.programChanged)
                return;
            if (! juce::MessageManager::existsAndIsCurrentThread())
            {
                ++noticesOnCallingThread;
                return;
            }

            ++noticesOnMessageThread;
            // A host may wait for another thread here; that thread must get at the sound.
            auto other = std::async (std::launch::async, [this] { return processor.getCurrentGroup(); });
            stateLockFreeEachTime = stateLockFreeEachTime && other.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
            waiting.push_back (std::move (other));   // finishes once the callback returns, if it could not before
        }

        RostverkProcessor& processor;
        std::map<int, float> announced;   // parameter index -> value announced on the message thread
        int noticesOnMessageThread = 0;
        std::atomic<int> noticesOnCallingThread { 0 };
        bool stateLockFreeEachTime = true;
        std::vector<std::future<juce::String>> waiting;
    };

    struct SoundChange
    {
        const char* what;
        std::function<void (RostverkProcessor&)> prepare;
        std::function<void (RostverkProcessor&)> apply;
        bool toldWhileApplying;   // off the message thread, the calling thread also tells the host
    };

    const std::vector<SoundChange>& soundChanges()
    {
        static const std::vector<SoundChange> changes {
            { "a program change", [] (RostverkProcessor&) {}, [] (RostverkProcessor& p) { p.setCurrentProgram (141); }, true },
            { "a state restore", [] (RostverkProcessor&) {},
              [] (RostverkProcessor& p) { const auto s = stateOfSound (33); p.setStateInformation (s.getData(), (int) s.getSize()); }, false },
            { "undo", [] (RostverkProcessor& p) { p.selectPreset (50); }, [] (RostverkProcessor& p) { p.undoLastChange(); }, false },
            { "the section dice", [] (RostverkProcessor&) {}, [] (RostverkProcessor& p) { p.rollSectionDice (0); }, false },
            { "the group dice", [] (RostverkProcessor&) {}, [] (RostverkProcessor& p) { p.rollGroupDice(); }, false },
        };
        return changes;
    }
}

TEST (HostNotice, EveryNewSoundIsToldOnTheMessageThreadWithTheStateFreeAndEachValueHeardOnce)
{
    for (const auto& change : soundChanges())
    {
        RostverkProcessor p;
        change.prepare (p);
        editortest::dispatchPendingMessages();

        HostListener host (p);
        change.apply (p);
        const auto heardWhileApplying = host.announced.size();
        editortest::dispatchPendingMessages();

        EXPECT_GE (host.noticesOnMessageThread, 1) << change.what;
        EXPECT_TRUE (host.stateLockFreeEachTime) << change.what;
        EXPECT_EQ (host.noticesOnCallingThread, 0) << change.what;
        EXPECT_GT (heardWhileApplying, 0u) << change.what;
        EXPECT_EQ (host.announced.size(), heardWhileApplying) << change.what << ": the message thread heard the values already";
    }
}

TEST (HostNotice, ASoundAppliedOutsideTheMessageThreadIsAnnouncedThereWithEveryCurrentValue)
{
    for (const auto& change : soundChanges())
    {
        RostverkProcessor p;
        change.prepare (p);
        editortest::dispatchPendingMessages();

        HostListener host (p);
        std::thread worker ([&] { change.apply (p); });
        worker.join();
        EXPECT_EQ (host.announced.size(), 0u) << change.what;
        EXPECT_EQ (host.noticesOnCallingThread, change.toldWhileApplying ? 1 : 0) << change.what;

        editortest::dispatchPendingMessages();
        EXPECT_GE (host.noticesOnMessageThread, 1) << change.what;
        EXPECT_TRUE (host.stateLockFreeEachTime) << change.what;
        const auto& parameters = p.getParameters();
        ASSERT_EQ ((int) host.announced.size(), parameters.size()) << change.what;
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (host.announced[i], parameters[i]->getValue()) << change.what << ": " << parameters[i]->getName (100);
    }
}

// A host reads every value of a new instance when it connects to it.
TEST (HostNotice, ANewInstanceTellsNothing)
{
    RostverkProcessor p;
    HostListener host (p);
    editortest::dispatchPendingMessages();
    EXPECT_EQ (host.noticesOnMessageThread, 0);
    EXPECT_TRUE (host.announced.empty());
}
