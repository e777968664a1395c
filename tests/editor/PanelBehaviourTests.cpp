/*
 * Drives a Swedish or English panel through its timer, ticked by hand, and checks what reaches the
 * processor. Typed text goes over after a pause of ticks or at Return. Sounds are picked by
 * buttons, list, menu and dice, each with undo snapshots. The tests also cover the meters' decay,
 * the dimming of unused knobs and the About card. The state() snapshots compare the whole
 * processor state before and after, so any stray change fails. Group names are matched through the
 * bank and button names, not captions.
 */
#include "tests/editor/PanelTestSupport.h"

#include "bank/FactoryBank.h"
#include "editor/RostverkEditor.h"
#include "editor/Translation.h"

#include <cmath>
#include <string>

// The panel driven as a user drives it: typing, sounds, groups, dice, undo, the meters, the dimming,
// the logo; the timer ticked by hand.

using namespace editortest;

namespace
{
    using PanelBehaviour = PanelTest;

    class EnglishPanelBehaviour : public PanelTest
    {
    protected:
        // PanelTest with true builds the panel with the English interface.
        EnglishPanelBehaviour() : PanelTest (true) {}
    };

    // The bank index of the first sound in a group, or -1 if no sound is in it.
    int firstOfGroup (const juce::String& group)
    {
        const auto& bank = getFactoryBank();
        for (size_t i = 0; i < bank.size(); ++i)
            if (bank[i].group == group)
                return (int) i;
        return -1;
    }

    // Buttons are matched by their name, which stays the group's own name whatever caption the
    // interface language gives them.
    juce::TextButton* groupButton (RostverkPanel& panel, const juce::String& group)
    {
        for (auto* b : panel.groupButtons)
            if (b->getName() == group)
                return b;
        return nullptr;
    }

    // The names of every lit group button, comma-joined, so one lit button gives exactly its group
    // and none gives an empty string.
    juce::String litGroups (RostverkPanel& panel)
    {
        juce::StringArray lit;
        for (auto* b : panel.groupButtons)
            if (b->getToggleState())
                lit.add (b->getName());
        return lit.joinIntoString (",");
    }
}

// The first key comes at tick 0. Five ticks later a new key restarts the count, so nine more ticks
// still wait and the tenth hands the text over as one snapshot and one new score generation.
TEST_F (PanelBehaviour, TypedTextGoesOverOnTheTenthTickAfterTheLastKeyWithOneSnapshot)
{
    tick();
    const size_t snapshots = processor.undoHistory.size();
    const int generation = processor.scoreGeneration.load();

    panel->textBox.selectAll();
    type ("hej");
    tick (5);
    type (" hopp");   // a new key starts the pause again
    EXPECT_TRUE (panel->typing);

    tick (9);
    EXPECT_EQ (processor.text, "ROSTVERK - ROSTVERK") << "the ninth tick after the last key still waits";
    EXPECT_EQ (processor.scoreGeneration.load(), generation);

    tick();
    EXPECT_EQ (processor.text, "hej hopp");
    EXPECT_FALSE (panel->typing);
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);
    EXPECT_EQ (processor.scoreGeneration.load(), generation + 1);
    // The handed-over text is split into upper-case syllables.
    EXPECT_EQ (processor.syllableTexts, juce::StringArray ("HEJ", "HOPP"));

    tick (20);
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1) << "the text goes over once";
    EXPECT_EQ (panel->textBox.getText(), "hej hopp");
}

TEST_F (PanelBehaviour, ReturnHandsTheTextOverAtOnce)
{
    const size_t snapshots = processor.undoHistory.size();
    panel->textBox.selectAll();
    type ("ja");
    pressReturn();

    EXPECT_EQ (processor.text, "ja");
    EXPECT_FALSE (panel->typing);
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);

    tick (12);
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);
}

TEST_F (PanelBehaviour, TypingTheProcessorsOwnTextChangesNothing)
{
    // Selecting all and typing the same text must not count as an edit: no snapshot, no new score
    // and identical state.
    const auto before = state();
    const size_t snapshots = processor.undoHistory.size();
    const int generation = processor.scoreGeneration.load();
    panel->textBox.selectAll();
    type (processor.text);
    tick (10);
    EXPECT_EQ (processor.undoHistory.size(), snapshots);
    EXPECT_EQ (processor.scoreGeneration.load(), generation);
    EXPECT_EQ (state(), before);
}

TEST_F (PanelBehaviour, WhileTypingAHostChangeDoesNotOverwriteTheBox)
{
    panel->textBox.selectAll();
    type ("mitt");
    // The panel keeps the typed box and catches up on lastTextGeneration instead, so the host's
    // text is not shown over the typing later.
    processor.setCurrentProgram (17);   // the host changes the sound during the pause
    tick (3);
    EXPECT_EQ (panel->textBox.getText(), "mitt");
    EXPECT_EQ (panel->lastTextGeneration, processor.scoreGeneration.load());

    tick (7);
    EXPECT_EQ (processor.text, "mitt");
    // Handing the typed text over leaves the host's sound number, 17, in place.
    EXPECT_EQ (processor.currentPreset.load(), 17);
}

TEST_F (PanelBehaviour, PresetsWordDiceAndHostChangesReachTheTextBox)
{
    processor.selectPreset (30);
    tick();
    EXPECT_EQ (panel->textBox.getText(), getFactoryBank()[30].phrase);

    processor.setText (utf8 ("från värden"), false);
    tick();
    EXPECT_EQ (panel->textBox.getText(), utf8 ("från värden"));
}

// The processor mends pasted bytes that are not UTF-8; the box then shows exactly what it keeps,
// also when the bytes mend into the text that the box showed before the paste.
TEST_F (PanelBehaviour, PastedBytesThatAreNotUtf8AreShownAsTheProcessorKeepsThem)
{
    const char bytes[] = "x\xfb\xb2\x90\xa9" "9";
    const auto pasted = juce::String::fromUTF8 (bytes, (int) sizeof (bytes) - 1);
    const std::string kept ("x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "9");

    for (const bool byReturn : { true, false })
    {
        panel->textBox.selectAll();
        panel->textBox.insertTextAtCaret (pasted);   // as a paste inserts the clipboard's text
        dispatchPendingMessages();
        ASSERT_TRUE (panel->typing);
        if (byReturn)
            pressReturn();
        else
            tick (10);
        // The extra tick lets the panel show what the processor kept.
        tick();

        // Compared as std::string bytes, so any difference in how bytes were mended shows.
        EXPECT_EQ (processor.text.toStdString(), kept) << "by Return " << byReturn;
        EXPECT_EQ (panel->textBox.getText().toStdString(), kept) << "by Return " << byReturn;
    }
}

TEST_F (PanelBehaviour, AChangeOfTheTextLanguageIsHeardAtTheNextTick)
{
    processor.setText ("the", false);
    tick();
    const int generation = processor.scoreGeneration.load();

    // Setting lang to 1 makes the next tick parse the same text as English and build a new score.
    setParameter (ParamIndex::lang, 1.0f);
    tick();
    EXPECT_TRUE (processor.parsedEnglish);
    EXPECT_EQ (processor.scoreGeneration.load(), generation + 1);
    EXPECT_EQ (processor.syllableTexts, juce::StringArray ("THE"));
}

TEST_F (PanelBehaviour, StepButtonsWalkTheWholeBankAndWrapAtBothEnds)
{
    // The panel's menu ids are bank index + 1, so id 0 means no sound is selected.
    const int n = (int) getFactoryBank().size();
    struct Step { juce::Button* button; int from, to; };
    const Step steps[] = {
        { &panel->nextButton, 0, 1 },
        { &panel->prevButton, 0, n - 1 },
        { &panel->nextButton, n - 1, 0 },
        { &panel->nextButton, 17, 18 },      // across the border from ROBOT to VOCODER
        { &panel->prevButton, 18, 17 },
    };
    for (const auto& step : steps)
    {
        processor.selectPreset (step.from);
        tick();
        const size_t snapshots = processor.undoHistory.size();
        // Stepping forward from n - 1 wraps to 0, and stepping back from 0 wraps to n - 1. Each
        // step loads one sound with one snapshot.
        click (*step.button);
        EXPECT_EQ (processor.currentPreset.load(), step.to) << step.from;
        EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);

        tick();
        const auto& sound = getFactoryBank()[(size_t) step.to];
        EXPECT_EQ (panel->presetBox.getSelectedId(), step.to + 1);
        EXPECT_EQ (panel->shownGroup, sound.group) << "the list follows the sound's group";
        EXPECT_EQ (litGroups (*panel), sound.group);
        EXPECT_EQ (panel->textBox.getText(), sound.phrase);
    }
}

TEST_F (PanelBehaviour, GroupButtonsOnlyListTheirSoundsAndLoadNothing)
{
    const auto before = state();
    // Clicking a group only changes what the list shows. The sound, its parameters and the undo
    // history stay the same, checked by the full state after the loop.
    for (const auto& group : getVoiceGroups())
    {
        click (*groupButton (*panel, group));
        EXPECT_EQ (panel->shownGroup, group);
        EXPECT_EQ (litGroups (*panel), group);
        ASSERT_EQ (panel->getNumRows(), panel->shownPresets.size());
        ASSERT_GT (panel->shownPresets.size(), 0);
        for (const int index : panel->shownPresets)
            EXPECT_EQ (getFactoryBank()[(size_t) index].group, group);
        EXPECT_EQ (panel->shownPresets.getFirst(), firstOfGroup (group));
        EXPECT_TRUE (std::is_sorted (panel->shownPresets.begin(), panel->shownPresets.end()));
    }
    tick (3);
    EXPECT_EQ (state(), before);
    // The list stays on the last group clicked, because the ticks find the same sound as before.
    EXPECT_EQ (panel->shownGroup, "FRYS") << "a tick moves the list only when the sound changes";
}

TEST_F (PanelBehaviour, TheListAndTheMenuLoadSounds)
{
    click (*groupButton (*panel, "ACID"));
    // Row 2 of the ACID list is the group's third sound, at bank index first + 2.
    panel->listBoxItemClicked (2, mouseEventAt (panel->presetList, {}));
    const int acid = firstOfGroup ("ACID");
    EXPECT_EQ (processor.currentPreset.load(), acid + 2);

    const size_t snapshots = processor.undoHistory.size();
    panel->listBoxItemClicked (999, mouseEventAt (panel->presetList, {}));
    EXPECT_EQ (processor.undoHistory.size(), snapshots) << "a row beyond the list loads nothing";

    tick();   // the menu shows the sound before it is picked from
    // Menu id 121 loads bank index 120.
    panel->presetBox.setSelectedId (121, juce::sendNotificationSync);
    EXPECT_EQ (processor.currentPreset.load(), 120);
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);

    // The timer's own selection of the current sound never loads it again.
    tick (2);
    // Choosing the id that is already shown must not load the sound again or add a snapshot.
    panel->presetBox.setSelectedId (121, juce::sendNotificationSync);
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);
    // Bank index 120 is in MONSTER, so the list moved to that group.
    EXPECT_EQ (panel->shownGroup, "MONSTER");
}

TEST_F (PanelBehaviour, EachSectionDieRollsItsSectionAndUndoPutsItBack)
{
    tick();
    EXPECT_FALSE (panel->undoButton.isEnabled()) << "nothing to undo yet";

    struct Die { const char* name; DiceButton* dice; int section; };
    const Die dice[] = {
        { "RYTM", &panel->rhythmDice, 1 }, { "TONHÖJD", &panel->pitchDice, 2 }, { "RÖST", &panel->voiceDice, 3 },
        { "VOCODER", &panel->vocoderDice, 4 }, { "EFFEKT", &panel->effectDice, 5 },
    };
    for (const auto& die : dice)
    {
        const auto before = state();
        // Every parameter is recorded first. Any parameter outside the rolled section that changes
        // fails, and at least one parameter inside must change.
        std::array<float, numParams> values {};
        for (int i = 0; i < numParams; ++i)
            values[(size_t) i] = parameter (i);

        click (*die.dice);
        tick();
        EXPECT_TRUE (panel->undoButton.isEnabled()) << die.name;

        const auto section = diceSectionParameters (die.section);
        int changed = 0;
        for (int i = 0; i < numParams; ++i)
        {
            if (section.contains (i))
                changed += parameter (i) != values[(size_t) i] ? 1 : 0;
            else
                EXPECT_EQ (parameter (i), values[(size_t) i]) << die.name << " left " << getParamDescriptors()[i].id << " alone";
        }
        EXPECT_GT (changed, 0) << die.name;

        // One undo restores the exact state, and with that single snapshot gone the undo button is
        // off again.
        click (panel->undoButton);
        tick();
        EXPECT_EQ (state(), before) << die.name << " undone exactly";
        EXPECT_FALSE (panel->undoButton.isEnabled());
    }
}

// A reopened session: the host re-applies its last program, then restores the saved state.
TEST_F (PanelBehaviour, UndoIsOffRightAfterTheHostRestoresASession)
{
    processor.selectPreset (40);
    const auto session = state();

    processor.setCurrentProgram (138);
    tick();
    ASSERT_TRUE (panel->undoButton.isEnabled());

    // Restoring the saved state drops the snapshot that the program change made, so undo is off
    // and a click on it changes nothing.
    processor.setStateInformation (session.getData(), (int) session.getSize());
    tick();
    EXPECT_FALSE (panel->undoButton.isEnabled());
    click (panel->undoButton);
    EXPECT_EQ (state(), session);
}

TEST_F (PanelBehaviour, TheGroupDieMakesARandomSoundOfTheGroupThatUndoTakesBack)
{
    processor.selectPreset (firstOfGroup ("CHIP") + 3);
    tick();
    const auto before = state();
    const int preset = processor.currentPreset.load();

    click (panel->groupDice);
    // -1 as the current preset marks a random sound, shown with menu id 0.
    EXPECT_EQ (processor.currentPreset.load(), -1);
    tick();
    EXPECT_EQ (panel->presetBox.getText(), utf8 ("Slumpat ljud · CHIP"));
    EXPECT_EQ (panel->presetBox.getSelectedId(), 0);
    EXPECT_EQ (panel->shownGroup, "CHIP");
    EXPECT_EQ (litGroups (*panel), "CHIP");

    // A second roll is a new random sound: the display is refreshed by the sound count.
    panel->presetBox.setText ("", juce::dontSendNotification);
    click (panel->groupDice);
    tick();
    EXPECT_EQ (panel->presetBox.getText(), utf8 ("Slumpat ljud · CHIP"));

    // From a random sound "▶" starts at the first sound of its group.
    click (panel->nextButton);
    EXPECT_EQ (processor.currentPreset.load(), firstOfGroup ("CHIP"));

    // Three undos take back the step, the second roll and the first roll, in that order.
    click (panel->undoButton);
    click (panel->undoButton);
    click (panel->undoButton);
    tick();
    EXPECT_EQ (state(), before);
    EXPECT_EQ (processor.currentPreset.load(), preset);
    EXPECT_EQ (panel->presetBox.getSelectedId(), preset + 1);
}

TEST_F (EnglishPanelBehaviour, ARandomSoundReadsInEnglish)
{
    processor.selectPreset (firstOfGroup (utf8 ("KÖR")));
    click (panel->groupDice);
    tick();
    EXPECT_EQ (panel->presetBox.getText(), utf8 ("Random sound · KÖR"));
}

TEST_F (PanelBehaviour, TheWordDieSpeaksANewPhraseWithAnUndoSnapshot)
{
    // lang 0 makes the phrases Swedish, and seed 42 fixes which phrases the die picks.
    setParameter (ParamIndex::lang, 0.0f);
    tick();
    processor.random.setSeed (42);
    const size_t snapshots = processor.undoHistory.size();
    const auto before = state();

    click (panel->wordDiceButton);
    EXPECT_EQ (processor.text, "syra stiger~~");
    EXPECT_EQ (panel->textBox.getText(), "syra stiger~~");
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);
    EXPECT_FALSE (panel->typing);

    click (panel->wordDiceButton);
    EXPECT_EQ (processor.text, utf8 ("varvet startar - för evigt"));

    // A word die during a pause in typing wins over the typed text.
    type ("x");
    // The die ends the typing pause, so the typed "x" is dropped rather than handed over 12 ticks
    // later.
    click (panel->wordDiceButton);
    EXPECT_FALSE (panel->typing);
    tick (12);
    EXPECT_EQ (panel->textBox.getText(), processor.text);

    // Undo is clicked until the history is back to its starting size, which leaves the state from
    // before the first roll.
    while (! processor.undoHistory.empty() && processor.undoHistory.size() > snapshots)
        click (panel->undoButton);
    tick();
    EXPECT_EQ (state(), before);
    EXPECT_EQ (panel->textBox.getText(), "ROSTVERK - ROSTVERK");
}

TEST_F (PanelBehaviour, MetersFollowPeaksAndFallByAFactorPerTick)
{
    processor.outputPeak.store (0.5f);
    processor.gainReduction.store (0.1f);
    tick (3);
    EXPECT_FLOAT_EQ (panel->levelMeter, 0.5f);
    EXPECT_FLOAT_EQ (panel->reductionMeter, 0.1f);

    processor.outputPeak.store (0.0f);
    processor.gainReduction.store (0.0f);
    tick();
    // Once the peak drops, the meter falls by a factor of 0.85 per tick.
    EXPECT_FLOAT_EQ (panel->levelMeter, 0.5f * 0.85f);
    tick (3);
    EXPECT_NEAR (panel->levelMeter, 0.5f * std::pow (0.85f, 4.0f), 1.0e-6f);
    // 0.5 x 0.85^4 = 0.261 is still above half of 0.5, and one tick later 0.5 x 0.85^5 = 0.222 is
    // below it.
    EXPECT_GT (panel->levelMeter, 0.25f) << "about half after 4.3 ticks";
    tick (1);
    EXPECT_LT (panel->levelMeter, 0.25f);
    tick (25);
    // After 30 ticks the factor is 0.85^30, about 0.0076, just under 0.008.
    EXPECT_LT (panel->levelMeter, 0.5f * 0.008f) << "under 0.008 of it after a second";
    EXPECT_LT (panel->reductionMeter, 0.02f);

    processor.outputPeak.store (0.3f);
    tick();
    // A peak above the falling value replaces it on the same tick, with no rise over time.
    EXPECT_FLOAT_EQ (panel->levelMeter, 0.3f) << "a new peak shows at once";
}

TEST_F (PanelBehaviour, KnobsThatTheRhythmOrTheRouteDoesNotUseAreDimmed)
{
    struct Case { float rytm, route, input; float rhythmAlpha, vocoderAlpha; };
    // Dimmed knobs draw at alpha 0.35. Hits and steps are full only for rytm 1, and the vocoder
    // knobs are full when route is 1 or input is 1.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.35f, 0.35f },
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.35f },    // "Euklid"
        { 2.0f, 1.0f, 0.0f, 0.35f, 1.0f },    // "Vocoder"
        { 5.0f, 0.0f, 1.0f, 0.35f, 1.0f },    // "Mik / spår"
    };
    for (const auto& c : cases)
    {
        setParameter (ParamIndex::rytm, c.rytm);
        setParameter (ParamIndex::route, c.route);
        setParameter (ParamIndex::input, c.input);
        tick();
        for (const int i : { ParamIndex::hits, ParamIndex::steps })
            EXPECT_NEAR (panel->knobs[(size_t) i]->getAlpha(), c.rhythmAlpha, 0.01f) << "rytm " << c.rytm;
        for (const int i : { ParamIndex::bands, ParamIndex::react, ParamIndex::sibilans, ParamIndex::bandrytm, ParamIndex::bandhits })
            EXPECT_NEAR (panel->knobs[(size_t) i]->getAlpha(), c.vocoderAlpha, 0.01f) << "route " << c.route << " input " << c.input;
        EXPECT_TRUE (panel->knobs[ParamIndex::hits]->isEnabled()) << "dimmed knobs still work";
        // gate is never dimmed by these parameters.
        EXPECT_EQ (panel->knobs[ParamIndex::gate]->getAlpha(), 1.0f);
    }
}

TEST_F (PanelBehaviour, TheLogoOpensTheAboutCardAndAClickOnTheCardClosesIt)
{
    const auto clickAt = [] (juce::Component& target, int x, int y)
    {
        target.mouseDown (mouseEventAt (target, { (float) x, (float) y }));
    };

    // (600, 700) misses the logo, while (100, 30) hits it.
    clickAt (*panel, 600, 700);
    EXPECT_FALSE (panel->about.isVisible()) << "a click elsewhere does nothing";

    clickAt (*panel, 100, 30);
    EXPECT_TRUE (panel->about.isVisible());
    for (auto* child : panel->getChildren())
    {
        if (! child->isAlwaysOnTop())
        {
            // A higher child index is drawn in front. Every child that is not always on top must
            // sit at or below the card's index.
            EXPECT_LE (panel->getIndexOfChildComponent (child), panel->getIndexOfChildComponent (&panel->about)) << "in front of every control";
        }
    }

    clickAt (panel->about, 10, 10);
    EXPECT_FALSE (panel->about.isVisible());
}

TEST_F (EnglishPanelBehaviour, GroupButtonsAreLitByTheirGroupWhateverTheirCaption)
{
    for (const auto* group : { "KÖR", "SPÖKE", "FRYS", "ROBOT" })
    {
        processor.selectPreset (firstOfGroup (utf8 (group)));
        tick();
        auto* button = groupButton (*panel, utf8 (group));
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (button->getToggleState()) << group;
        EXPECT_EQ (litGroups (*panel), utf8 (group));
    }
    // The English caption is CHOIR while the button's name stays KÖR, which is why groupButton
    // matches by name.
    EXPECT_EQ (groupButton (*panel, utf8 ("KÖR"))->getButtonText(), "CHOIR");
}

//==============================================================================
// Text typed in the pause before the panel goes (a language switch, a closing window) is kept.

TEST_F (PanelBehaviour, AClosingPanelHandsItsTypedTextOver)
{
    const size_t snapshots = processor.undoHistory.size();
    panel->textBox.selectAll();
    type ("sista ordet");
    tick (4);
    // Only 4 of the 10 ticks have passed when the panel is destroyed, so the destructor hands the
    // text over with one snapshot.
    panel.reset();

    EXPECT_EQ (processor.text, "sista ordet");
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);
    EXPECT_EQ (processor.syllableTexts, juce::StringArray ("SIS", "TA", "OR", "DET"));
}

TEST_F (PanelBehaviour, AClosingPanelWithNothingTypedChangesNothing)
{
    tick();
    const auto before = state();
    const size_t snapshots = processor.undoHistory.size();
    // The host's text has not yet reached the box, so a closing panel that handed the box's old
    // text back would undo it.
    processor.setText (utf8 ("från värden"), false);   // not yet shown by a tick
    const auto hostState = state();
    panel.reset();
    EXPECT_EQ (processor.undoHistory.size(), snapshots);
    EXPECT_EQ (state(), hostState);
    EXPECT_NE (state(), before);
}

TEST (PanelHandOver, ALanguageSwitchKeepsTheTextTypedJustBefore)
{
    ScopedInterfaceLanguage savedLanguage;
    ScopedHome home;
    const ScopedEnvironment environment (locale ("sv_SE.UTF-8"));
    RostverkProcessor processor;
    RostverkEditor editor (processor);
    auto* firstPanel = editor.panel.get();
    const size_t snapshots = processor.undoHistory.size();

    firstPanel->textBox.selectAll();
    // Keys go straight to the text box, and a single timer tick is far from the ten-tick pause.
    for (auto c : juce::String ("nytt ord"))
        firstPanel->textBox.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    dispatchPendingMessages();
    firstPanel->timerCallback();

    // toggleLanguage builds a new panel. The old one must hand its typed text over, and the new
    // English panel shows that text and an English undo caption.
    editor.toggleLanguage();
    dispatchPendingMessages();

    ASSERT_NE (editor.panel.get(), nullptr);
    EXPECT_TRUE (sprak::interfaceIsEnglish());
    EXPECT_EQ (processor.text, "nytt ord");
    EXPECT_EQ (processor.undoHistory.size(), snapshots + 1);
    EXPECT_EQ (editor.panel->textBox.getText(), "nytt ord");
    EXPECT_EQ (editor.panel->undoButton.getButtonText(), "UNDO");
}
