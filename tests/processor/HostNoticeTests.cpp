#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "editor/RostverkPanel.h"
#include "processor/RostverkProcessor.h"
#include "tests/editor/EditorTestSupport.h"

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// What the processor tells its host after a new sound, listened to as the plug-in wrappers
// listen: processor listeners. A host may be called back only on its own user-interface thread;
// with no window attached the VST3 wrapper serves the message thread from a thread of its own,
// which PrivateMessageThread stands in for.

namespace
{
    thread_local bool insideAudioBlock = false;   // set on the threads that stand for a host's audio thread

    juce::MemoryBlock stateOfSound (int index)
    {
        RostverkProcessor source;
        source.selectPreset (index);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }

    std::unique_ptr<RostverkProcessor> makeVst3Processor()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        auto processor = std::make_unique<RostverkProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }

    std::vector<float> currentValues (RostverkProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    /** Serves the framework's messages from a thread of its own while it lives, as the VST3
        wrapper does on Linux while no window is attached. The test's thread, which stands for the
        host's user-interface thread, takes them back afterwards, as a window attaching does. */
    class PrivateMessageThread : private juce::Thread
    {
    public:
        PrivateMessageThread() : juce::Thread ("private message thread")
        {
            startThread();
            serving.wait();
        }

        ~PrivateMessageThread() override
        {
            stopThread (-1);
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        }

    private:
        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            serving.signal();
            while (! threadShouldExit())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
        }

        juce::WaitableEvent serving;
    };

    /** What reaches a host, on which thread. */
    class HostListener : public juce::AudioProcessorListener
    {
    public:
        enum class Thread { hostUi, otherMessageThread, elsewhere };

        explicit HostListener (RostverkProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostListener() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            announced[callingThread()][index] = value;
            if (insideAudioBlock)
                announcedAtBlocks += 1;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            const auto thread = callingThread();
            if (details.nonParameterStateChanged)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                sessionChanges[thread] += 1;
            }
            if (! details.programChanged)
                return;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                displayRequests[thread] += 1;
            }
            if (thread != Thread::hostUi)
                return;

            // A host may wait for another thread here; that thread must get at the sound.
            auto other = std::async (std::launch::async, [this] { return processor.getCurrentGroup(); });
            stateLockFreeEachTime = stateLockFreeEachTime && other.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
            waiting.push_back (std::move (other));   // finishes once the callback returns, if it could not before
        }

        std::map<int, float> valuesOn (Thread thread)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return announced[thread];
        }

        int requestsOn (Thread thread)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return displayRequests[thread];
        }

        /** How often the host was told that its session changed, on that thread. */
        int sessionChangesOn (Thread thread)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return sessionChanges[thread];
        }

        int sessionChangesElsewhere()
        {
            return sessionChangesOn (Thread::otherMessageThread) + sessionChangesOn (Thread::elsewhere);
        }

        int valuesHeardAtBlocks()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return announcedAtBlocks;
        }

        void forget()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            announced.clear();
            announcedAtBlocks = 0;
            displayRequests.clear();
            sessionChanges.clear();
        }

        RostverkProcessor& processor;
        bool stateLockFreeEachTime = true;

    private:
        static Thread callingThread()
        {
            if (platform::isHostUiThread())
                return Thread::hostUi;
            return juce::MessageManager::existsAndIsCurrentThread() ? Thread::otherMessageThread : Thread::elsewhere;
        }

        std::mutex mutex;
        std::map<Thread, std::map<int, float>> announced;   // parameter index -> last value, by thread
        int announcedAtBlocks = 0;
        std::map<Thread, int> displayRequests;
        std::map<Thread, int> sessionChanges;
        std::vector<std::future<juce::String>> waiting;
    };

    bool waitFor (const std::function<bool()>& done, int timeoutMs = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (2);
        }
        return true;
    }

    void runOnWorker (const std::function<void()>& work)
    {
        std::thread worker (work);
        worker.join();
    }

    /** Runs one block on a thread of its own, as a host's audio thread. */
    void runBlockOnAudioThread (RostverkProcessor& p)
    {
        std::thread audio ([&]
        {
            insideAudioBlock = true;
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        });
        audio.join();
    }

    struct SoundChange
    {
        const char* what;
        std::function<void (RostverkProcessor&)> prepare;
        std::function<void (RostverkProcessor&)> apply;
    };

    const std::vector<SoundChange>& soundChanges()
    {
        // Made once, on the message thread: a processor is deleted where its messages are served.
        static const auto savedState = stateOfSound (33);
        static const std::vector<SoundChange> changes {
            { "a program change", [] (RostverkProcessor&) {}, [] (RostverkProcessor& p) { p.setCurrentProgram (141); } },
            { "a state restore", [] (RostverkProcessor&) {},
              [] (RostverkProcessor& p) { p.setStateInformation (savedState.getData(), (int) savedState.getSize()); } },
            { "undo", [] (RostverkProcessor& p) { p.selectPreset (50); }, [] (RostverkProcessor& p) { p.undoLastChange(); } },
            { "the section dice", [] (RostverkProcessor&) {}, [] (RostverkProcessor& p) { p.rollSectionDice (0); } },
            { "the group dice", [] (RostverkProcessor&) {}, [] (RostverkProcessor& p) { p.rollGroupDice(); } },
        };
        return changes;
    }

    void expectEveryCurrentValue (RostverkProcessor& p, const std::map<int, float>& announced, const juce::String& what)
    {
        const auto values = currentValues (p);
        ASSERT_EQ (announced.size(), values.size()) << what;
        for (int i = 0; i < (int) values.size(); ++i)
            EXPECT_EQ (announced.at (i), values[(size_t) i]) << what << ": " << p.getParameters()[i]->getName (100);
    }
}

TEST (HostNotice, OnTheHostsThreadEverySoundIsToldThereWithTheStateFreeAndEachValueHeardOnce)
{
    for (const auto& change : soundChanges())
    {
        RostverkProcessor p;
        change.prepare (p);
        editortest::dispatchPendingMessages();

        HostListener host (p);
        change.apply (p);
        const auto heardWhileApplying = host.valuesOn (HostListener::Thread::hostUi).size();
        editortest::dispatchPendingMessages();

        EXPECT_GE (host.requestsOn (HostListener::Thread::hostUi), 1) << change.what;
        EXPECT_TRUE (host.stateLockFreeEachTime) << change.what;
        EXPECT_GT (heardWhileApplying, 0u) << change.what;
        EXPECT_EQ (host.valuesOn (HostListener::Thread::hostUi).size(), heardWhileApplying) << change.what;
        EXPECT_EQ (host.requestsOn (HostListener::Thread::elsewhere) + host.requestsOn (HostListener::Thread::otherMessageThread), 0) << change.what;
    }
}

// A window is attached, so the message thread is the host's; the sound comes from a worker.
TEST (HostNotice, ASoundAppliedOnAnotherThreadIsAnnouncedOnTheHostsThreadWithEveryCurrentValue)
{
    for (const auto& change : soundChanges())
    {
        RostverkProcessor p;
        change.prepare (p);
        editortest::dispatchPendingMessages();

        HostListener host (p);
        runOnWorker ([&] { change.apply (p); });
        EXPECT_TRUE (host.valuesOn (HostListener::Thread::hostUi).empty()) << change.what;
        EXPECT_EQ (host.requestsOn (HostListener::Thread::elsewhere), 0) << change.what << ": the calling thread asked for a restart";

        editortest::dispatchPendingMessages();
        EXPECT_GE (host.requestsOn (HostListener::Thread::hostUi), 1) << change.what;
        EXPECT_TRUE (host.stateLockFreeEachTime) << change.what;
        expectEveryCurrentValue (p, host.valuesOn (HostListener::Thread::hostUi), change.what);
    }
}

// No window: the message thread is the wrapper's own. A host that receives a restart from there
// may run it after it has deleted the instance, so none is asked; the values go parameter by
// parameter, and the program display follows once a window is attached.
TEST (HostNotice, WithoutAWindowNoRestartIsAskedAndTheValuesFollowParameterByParameter)
{
    struct Caller { const char* what; bool fromWorker; };
    for (const Caller caller : { Caller { "the host's thread", false }, Caller { "a worker thread", true } })
    {
        for (const auto& change : soundChanges())
        {
            const juce::String what = juce::String (change.what) + " from " + caller.what;
            RostverkProcessor p;
            p.prepareToPlay (48000.0, 256);
            change.prepare (p);
            editortest::dispatchPendingMessages();
            HostListener host (p);

            {
                PrivateMessageThread noWindow;
                if (caller.fromWorker)
                    runOnWorker ([&] { change.apply (p); });
                else
                    change.apply (p);

                EXPECT_TRUE (waitFor ([&] { return host.valuesOn (HostListener::Thread::otherMessageThread).size() == currentValues (p).size(); })) << what;
                juce::Thread::sleep (120);   // two polls of the processor's timer
                expectEveryCurrentValue (p, host.valuesOn (HostListener::Thread::otherMessageThread), what);
                EXPECT_EQ (host.requestsOn (HostListener::Thread::otherMessageThread), 0) << what;
                EXPECT_EQ (host.requestsOn (HostListener::Thread::elsewhere), 0) << what;
                EXPECT_EQ (host.requestsOn (HostListener::Thread::hostUi), 0) << what;
            }

            // The window attaches: the host's thread serves the messages again.
            p.tellHostOnItsThread();
            EXPECT_EQ (host.requestsOn (HostListener::Thread::hostUi), 1) << what;
            EXPECT_TRUE (host.stateLockFreeEachTime) << what;
            editortest::dispatchPendingMessages();
        }
    }
}

// A VST3 host may hand an announced value back to the instrument later, after newer ones: a value
// that the host itself set after the sound was applied is its own, and is not announced back.
TEST (HostNotice, AValueTheHostSetAfterTheSoundIsNotAnnouncedBack)
{
    RostverkProcessor p;
    HostListener host (p);
    runOnWorker ([&] { p.setCurrentProgram (141); });
    auto* changedByHost = p.getParameters()[ParamIndex::swing];
    const float hostValue = changedByHost->getValue() < 0.5f ? 0.9f : 0.1f;
    runOnWorker ([&] { changedByHost->setValueNotifyingHost (hostValue); });

    editortest::dispatchPendingMessages();
    const auto announced = host.valuesOn (HostListener::Thread::hostUi);
    EXPECT_EQ (announced.count (ParamIndex::swing), 0u);
    EXPECT_EQ ((int) announced.size(), p.getParameters().size() - 1);
    EXPECT_EQ (changedByHost->getValue(), hostValue);
}

// A host deactivates an instance before it deletes it: after releaseResources nothing reaches
// it from the wrapper's thread; what was kept is announced once the host activates it again.
TEST (HostNotice, NothingReachesTheHostBetweenReleaseResourcesAndTheNextPrepare)
{
    RostverkProcessor p;
    p.prepareToPlay (48000.0, 256);
    HostListener host (p);
    {
        PrivateMessageThread noWindow;
        p.releaseResources();
        p.setCurrentProgram (77);
        juce::Thread::sleep (200);
        EXPECT_TRUE (host.valuesOn (HostListener::Thread::otherMessageThread).empty());

        p.prepareToPlay (48000.0, 256);
        EXPECT_TRUE (waitFor ([&] { return host.valuesOn (HostListener::Thread::otherMessageThread).size() == currentValues (p).size(); }));
        expectEveryCurrentValue (p, host.valuesOn (HostListener::Thread::otherMessageThread), "after the next prepare");
        EXPECT_EQ (host.requestsOn (HostListener::Thread::otherMessageThread), 0);
    }
    editortest::dispatchPendingMessages();
}

// The VST3 wrapper passes on no change made inside a host's restore, and keeps a change made off
// the message thread for the outputs of the next block: the block reports every current value
// again, so that values kept before a restore never follow it.
TEST (HostNotice, TheNextBlockReportsTheCurrentValuesAfterARestoreOrAChangeOffTheHostsThread)
{
    const auto saved = stateOfSound (2);

    struct Case
    {
        const char* what;
        std::function<void (RostverkProcessor&)> change;
        bool reported;
    };
    const Case cases[] = {
        { "a program change from a worker, then a restore", [&] (RostverkProcessor& p)
          {
              runOnWorker ([&] { p.setCurrentProgram (138); });
              runOnWorker ([&] { p.setStateInformation (saved.getData(), (int) saved.getSize()); });
          }, true },
        { "a program change on the host's thread, then a restore there", [&] (RostverkProcessor& p)
          {
              p.setCurrentProgram (138);
              p.setStateInformation (saved.getData(), (int) saved.getSize());
          }, true },
        { "a program change from a worker", [] (RostverkProcessor& p) { runOnWorker ([&] { p.setCurrentProgram (99); }); }, true },
        { "a program change on the host's thread", [] (RostverkProcessor& p) { p.setCurrentProgram (99); }, false },
        { "the dice on the host's thread", [] (RostverkProcessor& p) { p.rollSectionDice (0); }, false },
    };

    for (const auto& c : cases)
    {
        auto p = makeVst3Processor();
        p->prepareToPlay (48000.0, 256);
        runBlockOnAudioThread (*p);
        HostListener host (*p);

        c.change (*p);
        const auto expected = currentValues (*p);
        runBlockOnAudioThread (*p);
        const int reportedAtBlock = host.valuesHeardAtBlocks();

        if (c.reported)
        {
            EXPECT_EQ (reportedAtBlock, (int) expected.size()) << c.what;
            const auto reported = host.valuesOn (HostListener::Thread::elsewhere);
            for (int i = 0; i < (int) expected.size(); ++i)
                EXPECT_EQ (reported.at (i), expected[(size_t) i]) << c.what << ": " << p->getParameters()[i]->getName (100);
        }
        else
        {
            EXPECT_EQ (reportedAtBlock, 0) << c.what;
        }

        host.forget();
        runBlockOnAudioThread (*p);
        EXPECT_EQ (host.valuesHeardAtBlocks(), 0) << c.what << ": reported a second time";
        editortest::dispatchPendingMessages();
    }
}

// The program's own wrapper keeps nothing for outputs: its blocks report nothing.
TEST (HostNotice, OutsideTheVst3WrapperBlocksReportNothing)
{
    RostverkProcessor p;
    p.prepareToPlay (48000.0, 256);
    HostListener host (p);
    const auto saved = stateOfSound (2);
    runOnWorker ([&] { p.setStateInformation (saved.getData(), (int) saved.getSize()); });

    runBlockOnAudioThread (p);
    EXPECT_EQ (host.valuesHeardAtBlocks(), 0);
    editortest::dispatchPendingMessages();
}

// A host reads every value of a new instance when it connects to it.
TEST (HostNotice, ANewInstanceTellsNothing)
{
    auto p = makeVst3Processor();
    HostListener host (*p);
    editortest::dispatchPendingMessages();
    p->prepareToPlay (48000.0, 256);
    runBlockOnAudioThread (*p);
    editortest::dispatchPendingMessages();
    EXPECT_EQ (host.requestsOn (HostListener::Thread::hostUi), 0);
    EXPECT_TRUE (host.valuesOn (HostListener::Thread::hostUi).empty());
    EXPECT_EQ (host.valuesHeardAtBlocks(), 0);
}

namespace
{
    struct SessionCase
    {
        const char* what;
        std::function<void (RostverkProcessor&)> prepare;
        std::function<void (RostverkProcessor&)> change;
        bool marksTheSession;
    };

    const std::vector<SessionCase>& sessionCases()
    {
        // Made once, on the message thread: a processor is deleted where its messages are served.
        static const auto savedState = stateOfSound (33);
        const auto none = [] (RostverkProcessor&) {};
        static const std::vector<SessionCase> cases {
            { "a typed text", none, [] (RostverkProcessor& p) { p.setText ("en ny text", true); }, true },
            { "the word dice", none, [] (RostverkProcessor& p) { p.setText (p.makeTechnoPhrase(), true); }, true },
            { "a sound picked in the window", none, [] (RostverkProcessor& p) { p.selectPreset (17); }, true },
            { "the same sound picked again", [] (RostverkProcessor& p) { p.selectPreset (17); },
              [] (RostverkProcessor& p) { p.selectPreset (17); }, true },
            { "the group dice", none, [] (RostverkProcessor& p) { p.rollGroupDice(); }, true },
            { "a section dice", none, [] (RostverkProcessor& p) { p.rollSectionDice (1); }, true },
            { "an undo step back to the same values", [] (RostverkProcessor& p) { p.setText ("x", true); },
              [] (RostverkProcessor& p) { p.undoLastChange(); }, true },
            { "the host's program change", none, [] (RostverkProcessor& p) { p.setCurrentProgram (17); }, false },
            { "the host's restore", none,
              [] (RostverkProcessor& p) { p.setStateInformation (savedState.getData(), (int) savedState.getSize()); }, false },
            { "a typed text, then the host's restore", none, [] (RostverkProcessor& p)
              {
                  p.setText ("en ny text", true);
                  p.setStateInformation (savedState.getData(), (int) savedState.getSize());
              }, false },
            { "the same text again", none, [] (RostverkProcessor& p) { p.setText (p.text, true); }, false },
            { "a reparse after a change of the text language", none, [] (RostverkProcessor& p)
              {
                  auto* lang = p.getParameters()[ParamIndex::lang];
                  lang->setValueNotifyingHost (lang->getValue() > 0.5f ? 0.0f : 1.0f);
                  p.followTextLanguage();
              }, false },
        };
        return cases;
    }
}

// The text, the group and the sound's name are saved state that no parameter shows: a change the
// musician makes to them tells the host that its session changed, once, on the host's thread.
TEST (HostNotice, SavedStateTheMusicianChangesMarksTheHostsSessionOnItsThread)
{
    for (const auto& c : sessionCases())
    {
        RostverkProcessor p;
        c.prepare (p);
        editortest::dispatchPendingMessages();
        HostListener host (p);

        c.change (p);
        editortest::dispatchPendingMessages();

        EXPECT_EQ (host.sessionChangesOn (HostListener::Thread::hostUi), c.marksTheSession ? 1 : 0) << c.what;
        EXPECT_EQ (host.sessionChangesElsewhere(), 0) << c.what;
    }
}

// With no window the message thread is the wrapper's own: the host hears of the change once a
// window attaches, and never from another thread.
TEST (HostNotice, WithoutAWindowTheSessionChangeWaitsForTheHostsThread)
{
    for (const auto& c : sessionCases())
    {
        RostverkProcessor p;
        p.prepareToPlay (48000.0, 256);
        c.prepare (p);
        editortest::dispatchPendingMessages();
        HostListener host (p);

        {
            PrivateMessageThread noWindow;
            c.change (p);
            juce::Thread::sleep (120);   // two polls of the processor's timer
            EXPECT_EQ (host.sessionChangesElsewhere(), 0) << c.what;
            EXPECT_EQ (host.sessionChangesOn (HostListener::Thread::hostUi), 0) << c.what;
        }

        p.tellHostOnItsThread();
        EXPECT_EQ (host.sessionChangesOn (HostListener::Thread::hostUi), c.marksTheSession ? 1 : 0) << c.what;
        editortest::dispatchPendingMessages();
        EXPECT_EQ (host.sessionChangesElsewhere(), 0) << c.what;
    }
}

// Text typed just before the window closes is handed over as the panel goes, and the host hears
// of it then, while the message thread is still its own.
TEST (HostNotice, TextTypedJustBeforeTheWindowClosesMarksTheSessionAsThePanelGoes)
{
    RostverkProcessor p;
    auto panel = std::make_unique<RostverkPanel> (p);
    editortest::dispatchPendingMessages();
    HostListener host (p);

    panel->textBox.setText ("hej hopp", true);   // as typed: the panel waits for the pause
    editortest::dispatchPendingMessages();
    ASSERT_TRUE (panel->typing);
    ASSERT_EQ (host.sessionChangesOn (HostListener::Thread::hostUi), 0);
    panel.reset();

    EXPECT_EQ (p.text, "hej hopp");
    EXPECT_EQ (host.sessionChangesOn (HostListener::Thread::hostUi), 1);
    editortest::dispatchPendingMessages();
    EXPECT_EQ (host.sessionChangesOn (HostListener::Thread::hostUi), 1);
}
