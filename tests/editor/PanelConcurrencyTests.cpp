#include "tests/editor/PanelTestSupport.h"

#include "editor/RostverkEditor.h"
#include "tests/ProcessorHarness.h"

#include <malloc.h>

#include <atomic>
#include <thread>

// The panel on the message thread while a host works the processor from other threads: states
// restored and programs changed from a host thread, audio rendered on an audio thread. Run under
// ThreadSanitizer as well (scripts/test.sh).

using namespace editortest;

namespace
{
    constexpr int panelBlock = 256;

    juce::MemoryBlock stateOf (RostverkProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** Two states a project may hold: a factory sound with a typed text, and a blended sound. */
    std::array<juce::MemoryBlock, 2> projectStates()
    {
        RostverkProcessor source;
        source.selectPreset (17);
        source.setText (utf8 ("ett två - tre*"), true);
        auto first = stateOf (source);
        source.selectPreset (150);
        source.rollGroupDice();
        source.setText (utf8 ("hej! hallå~~ vänner?"), true);
        return { first, stateOf (source) };
    }

    void paintWholePanel (RostverkPanel& panel)
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }

    /** What a repaint of the timer's round paints: the rhythm row (the reader of the parsed text)
        every time, the whole panel now and then (it is slow under the thread sanitizer). */
    void paintRound (RostverkPanel& panel, int round)
    {
        if (round % 10 == 0)
        {
            paintWholePanel (panel);
            return;
        }
        juce::Image image (juce::Image::ARGB, panel.rhythmRow.getWidth(), panel.rhythmRow.getHeight(), true);
        juce::Graphics g (image);
        panel.rhythmRow.paintEntireComponent (g, false);
    }
}

TEST (PanelConcurrency, HostStateAndProgramChangesFromAnotherThreadNeverRaceThePanel)
{
    ScopedInterfaceLanguage swedish (false);
    const auto states = projectStates();

    ProcessorHarness harness (48000.0, panelBlock);
    auto& processor = *harness.processor;
    auto panel = std::make_unique<RostverkPanel> (processor);

    constexpr int panelRounds = 60, minimumHostRounds = 100;
    std::atomic<bool> panelDone { false }, hostDone { false };
    std::thread audio ([&]
    {
        juce::MidiBuffer held;
        held.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        harness.runBlock (panelBlock, held);
        while (! hostDone.load())
            harness.runBlock (panelBlock);
    });

    std::thread host ([&]
    {
        juce::Random random (7);
        for (int i = 0; i < minimumHostRounds || ! panelDone.load(); ++i)
        {
            processor.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize());
            processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
            juce::MemoryBlock stored;
            processor.getStateInformation (stored);
        }
        hostDone.store (true);
    });

    // Meanwhile the user types, rolls the word dice and the panel ticks and paints.
    for (int round = 0; round < panelRounds; ++round)
    {
        if (round % 7 == 0)
        {
            panel->textBox.selectAll();
            for (auto c : juce::String ("ja nej"))
                panel->textBox.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
        }
        if (round % 11 == 0)
            panel->wordDiceButton.triggerClick();
        dispatchPendingMessages();
        panel->timerCallback();
        paintRound (*panel, round);
    }
    panelDone.store (true);
    host.join();
    audio.join();

    // Once the host is done and the pause after the last key is over, the panel shows the
    // processor's text.
    dispatchPendingMessages();
    for (int tick = 0; tick < 11; ++tick)
        panel->timerCallback();
    EXPECT_FALSE (panel->typing);
    EXPECT_EQ (panel->textBox.getText(), processor.text);
    EXPECT_EQ (panel->lastTextGeneration, processor.scoreGeneration.load());
}

// The audio thread keeps its promises while the window is open: no allocation in any block while
// the panel ticks, paints, takes typed text and plays its on-screen keyboard.
TEST (PanelConcurrency, TheAudioThreadNeverAllocatesWhileThePanelIsOpen)
{
    ScopedInterfaceLanguage swedish (false);
    ScopedHome home;
    ProcessorHarness harness (48000.0, panelBlock);
    auto& processor = *harness.processor;
    auto editor = std::make_unique<RostverkEditor> (processor);

    std::atomic<bool> done { false };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        while (! done.load())
        {
            const auto check = harness.runBlock (panelBlock);
            allocations += check.allocations;
            ++blocks;
        }
    });

    for (int round = 0; round < 60 || blocks.load() < 200; ++round)
    {
        auto& panel = *editor->panel;
        if (round % 20 == 0)
            processor.keyboardState.noteOn (1, 45 + round / 20, 1.0f);   // a key of the on-screen keyboard
        if (round % 20 == 10)
            processor.keyboardState.allNotesOff (1);
        if (round % 30 == 5)
        {
            panel.textBox.selectAll();
            panel.textBox.keyPressed (juce::KeyPress ('a', juce::ModifierKeys(), 'a'));
            panel.textBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        dispatchPendingMessages();
        panel.timerCallback();
        paintRound (panel, round);
    }
    done.store (true);
    audio.join();

    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_GE (blocks.load(), 200);
}

//==============================================================================
// Heap figures mean nothing under AddressSanitizer, which keeps freed memory in quarantine.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
namespace
{
    /** Heap bytes in use by the whole process. */
    size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
}

TEST (EditorLifetime, OpeningClosingAndSwitchingLanguageLeakNothingAndKeepTheState)
{
    ScopedInterfaceLanguage savedLanguage;
    ScopedHome home;
    const ScopedEnvironment environment (locale ("sv_SE.UTF-8"));
    RostverkProcessor processor;
    processor.selectPreset (120);
    processor.setText (utf8 ("håll stilen"), true);
    const auto before = stateOf (processor);
    const size_t snapshots = processor.undoHistory.size();

    const auto openAndClose = [&processor]
    {
        auto editor = std::make_unique<RostverkEditor> (processor);
        editor->panel->timerCallback();
        paintWholePanel (*editor->panel);
        editor.reset();
        dispatchPendingMessages();
    };
    const auto switchLanguage = [] (RostverkEditor& editor)
    {
        editor.toggleLanguage();
        dispatchPendingMessages();
        editor.panel->timerCallback();
        paintWholePanel (*editor.panel);
    };

    // The first editors, in both languages, fill the framework's caches (fonts, glyphs, images).
    for (int i = 0; i < 10; ++i)
        openAndClose();
    {
        RostverkEditor editor (processor);
        for (int i = 0; i < 10; ++i)
            switchLanguage (editor);
    }

    // What one open editor holds; leaking even a tenth of it once over all the cycles fails.
    size_t editorBytes = 0;
    {
        const auto closed = heapInUse();
        RostverkEditor editor (processor);
        editorBytes = heapInUse() - closed;
    }

    auto heapBefore = heapInUse();
    for (int i = 0; i < 100; ++i)
        openAndClose();
    auto growth = (long long) heapInUse() - (long long) heapBefore;
    EXPECT_LT (growth, (long long) editorBytes / 10) << "bytes kept by 100 editors";

    {
        RostverkEditor editor (processor);
        heapBefore = heapInUse();
        for (int i = 0; i < 50; ++i)
            switchLanguage (editor);
        growth = (long long) heapInUse() - (long long) heapBefore;
        EXPECT_LT (growth, (long long) editorBytes / 10) << "bytes kept by 50 language switches";
        EXPECT_EQ (editor.panel->textBox.getText(), utf8 ("håll stilen"));
    }

    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.undoHistory.size(), snapshots);
}
#endif
