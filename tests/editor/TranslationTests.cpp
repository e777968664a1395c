/*
 * Checks the interface translation. sprak::translate maps a whole Swedish text to its English
 * text, but only while the English interface is active, and sprak::translateComponentTree applies
 * the same mapping across a component tree. ScopedInterfaceLanguage sets the language for each
 * test. The table test ties the entry count to a round trip, and SmallPanel builds a small tree
 * whose buttons, labels, choice boxes, tooltips and nested widgets are checked after one
 * translation pass. Components marked with sprak::keepUntranslated must come through that pass
 * unchanged, even where the same text is translated elsewhere.
 */
#include "tests/editor/EditorTestSupport.h"

#include "bank/FactoryBank.h"
#include "editor/DiceButton.h"
#include "editor/HelpTexts.h"
#include "editor/Knob.h"
#include "editor/Translation.h"
#include "engine/params/ParamTable.h"

using namespace editortest;

TEST (Translation, TheSwedishInterfaceShowsEveryTextAsItIs)
{
    ScopedInterfaceLanguage swedish (false);
    // Padded and empty texts are included to show that the Swedish path returns its input exactly,
    // not a trimmed or looked-up version.
    for (const char* text : { "RYTM", "ÅNGRA", "Slumpa", " RYTM ", "" })
        EXPECT_EQ (sprak::translate (utf8 (text)), utf8 (text));
}

TEST (Translation, TheEnglishInterfaceTranslatesWholeTextsOnly)
{
    ScopedInterfaceLanguage english (true);
    struct Case { const char* swedish; const char* shown; };
    // Only an exact, case-sensitive match of the text inside its white space is replaced, and that
    // white space is carried over. So " RYTM " gives " RHYTHM ", while "205 ljud" stays because
    // the key sits inside a longer text.
    const Case cases[] = {
        { "RYTM", "RHYTHM" },
        { " RYTM ", " RHYTHM " },               // white space around a known text stays
        { "\nRYTM\t", "\nRHYTHM\t" },
        { "Rytm", "Rytm" },                     // another case is another text
        { "", "" },
        { "   ", "   " },
        { "Slumpat ljud · ", "Random sound · " },
        { "205 ljud", "205 ljud" },             // a key inside a longer text stays
        { "KÖR", "CHOIR" },
        { "SPÖKE", "GHOST" },
        { "FRYS", "FREEZE" },
        { "ROBOT", "ROBOT" },
        { "MEGAFON", "MEGAFON" },
        { "Takt", "Rate" },
        { "Slumpa", "Randomize" },
        { "Plåtrör", "Tin pipe" },
        { "Klicka för att stänga", "Click to close" },
        { "Byggt i ett båtvarv.", "Built in a boatyard." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sprak::translate (utf8 (c.swedish)), utf8 (c.shown)) << c.swedish;
}

TEST (Translation, LabelsAndChoicesThatLookAlikeKeepTheirOwnMeaning)
{
    ScopedInterfaceLanguage english (true);
    // Upper-case and mixed-case keys are separate entries, so one Swedish word can carry two
    // English meanings.
    EXPECT_EQ (sprak::translate ("AV"), "OF");       // the step count: 5 hits of 8 steps
    EXPECT_EQ (sprak::translate ("Av"), "Off");      // the choice of `kor` and `tone`
    EXPECT_EQ (sprak::translate ("BAND"), "BANDS");  // the number of vocoder bands
    // These two checks tie the parameter labels to the keys above; renaming a label would silently
    // drop its English text.
    EXPECT_EQ (utf8 (getParamDescriptors()[ParamIndex::steps].label), "AV");
    EXPECT_EQ (utf8 (getParamDescriptors()[ParamIndex::bands].label), "BAND");
}

TEST (Translation, TheTableHoldsOneEnglishTextPerSwedishText)
{
    const auto table = sprak::buildTranslationTable();
    // The count pins the table's size, so adding or removing an entry must update this number.
    EXPECT_EQ (table.size(), 175u);

    // Texts that the panel translates when it sets them pass through the tree's translation again.
    ScopedInterfaceLanguage english (true);
    // No English text may itself be a Swedish key. A text translated once can be translated again
    // by a later tree pass, and this loop proves that the second pass leaves it unchanged.
    for (const auto& [swedish, englishText] : table)
        EXPECT_EQ (sprak::translate (utf8 (englishText)), utf8 (englishText)) << swedish;
}

TEST (Translation, EveryHelpTextHasItsEnglishText)
{
    ScopedInterfaceLanguage english (true);
    for (int i = 0; i < numParams; ++i)
    {
        const auto help = utf8 (parameterHelpText (i));
        // Parameters without help text are skipped. Every other help text must have an entry,
        // shown by its translation differing from the Swedish.
        if (help.isNotEmpty())
        {
            EXPECT_NE (sprak::translate (help), help) << getParamDescriptors()[i].id;
        }
    }
    EXPECT_EQ (sprak::translate (utf8 (parameterHelpText (ParamIndex::play))),
               "Rate: follows your DAW (or hold a key). Phrase: every key starts the text. Key: every key says the next syllable and holds the vowel.");
}

namespace
{
    /** A panel-like tree: buttons, labels, choice boxes, a knob and dice, one level nested. */
    struct SmallPanel
    {
        SmallPanel()
        {
            // Seven widgets sit directly under root, and the dice and knob sit one level down in
            // nested, so the tree pass must recurse.
            for (auto* c : std::initializer_list<juce::Component*> { &undo, &freeze, &caption, &play, &tone, &sounds, &soundName, &nested })
                root.addAndMakeVisible (c);
            nested.addAndMakeVisible (dice);
            nested.addAndMakeVisible (*knob);

            play.addItemList ({ "Takt", "Fras", "Tangent" }, 1);
            play.setSelectedId (1, juce::dontSendNotification);
            play.setTooltip (utf8 (parameterHelpText (ParamIndex::play)));
            play.setTextWhenNothingSelected ("Av");
            // Counts change notifications; the tree test expects zero, so replacing item texts
            // must not fire onChange.
            play.onChange = [this] { ++changes; };

            tone.addItemList ({ "Av", "Megafon", "Telefon", "Radio", utf8 ("Plåtrör") }, 1);
            // Id 5 is the fifth item, whose text the sound menu also uses as a sound name.
            tone.setSelectedId (5, juce::dontSendNotification);

            // The sound menu: a heading, then the sounds of the group, one named like a choice.
            sounds.addSectionHeading ("MEGAFON");
            sounds.addItem (utf8 ("Plåtrör"), 94);
            sounds.addItem ("Tunnelbana", 95);
            sounds.setSelectedId (94, juce::dontSendNotification);
            // The menu is marked after its items and selection are set, so the tree pass must skip
            // the whole menu.
            sprak::keepUntranslated (sounds);
            soundName.setText (utf8 ("Plåtrör"), juce::dontSendNotification);
            sprak::keepUntranslated (soundName);

            // "AV" is the steps label, which translates as "OF" rather than "Off".
            knob->caption = "AV";
            knob->slider.setTooltip (utf8 (parameterHelpText (ParamIndex::steps)));
        }

        juce::Component root, nested;
        juce::TextButton undo { utf8 ("ÅNGRA") }, freeze { "FRYS" };
        juce::Label caption { {}, "BAND" };
        juce::ComboBox play, tone, sounds;
        juce::Label soundName;
        DiceButton dice { "Slumpa RYTM" };
        std::unique_ptr<Knob> knob = makeKnob();
        int changes = 0;
    };
}

TEST (Translation, TheEnglishInterfaceTranslatesAWholeComponentTree)
{
    ScopedInterfaceLanguage english (true);
    SmallPanel panel;
    sprak::translateComponentTree (panel.root);

    EXPECT_EQ (panel.undo.getButtonText(), "UNDO");
    EXPECT_EQ (panel.freeze.getButtonText(), "FREEZE");
    EXPECT_EQ (panel.caption.getText(), "BANDS");

    EXPECT_EQ (panel.play.getText(), "Rate");
    // The selected id survives the replacement of the item texts.
    EXPECT_EQ (panel.play.getSelectedId(), 1);
    EXPECT_EQ (panel.play.getItemText (0), "Rate");
    EXPECT_EQ (panel.play.getItemText (1), "Phrase");
    EXPECT_EQ (panel.play.getItemText (2), "Key");
    EXPECT_EQ (panel.play.getTextWhenNothingSelected(), "Off");
    EXPECT_EQ (panel.play.getTooltip(), sprak::translate (utf8 (parameterHelpText (ParamIndex::play))));
    EXPECT_EQ (panel.changes, 0);

    EXPECT_EQ (panel.tone.getText(), "Tin pipe");
    EXPECT_EQ (panel.tone.getItemText (0), "Off");
    EXPECT_EQ (panel.tone.getItemText (2), "Telefon");   // no English text: stays

    EXPECT_EQ (panel.dice.getTooltip(), "Randomize RHYTHM");
    // The knob's slider, two levels below root, still gets the translated steps help text.
    EXPECT_EQ (panel.knob->slider.getTooltip(), "...out of this many steps");
}

TEST (Translation, SoundNamesStaySwedishInTheSoundMenuAndItsLabel)
{
    // Ensures the factory bank really holds a sound named like a tone choice, so the test below
    // compares two uses of one text.
    ASSERT_EQ (getFactoryBank()[93].name, utf8 ("Plåtrör"));   // also a choice of the horn

    ScopedInterfaceLanguage english (true);
    SmallPanel panel;
    sprak::translateComponentTree (panel.root);

    EXPECT_EQ (panel.sounds.getText(), utf8 ("Plåtrör"));
    EXPECT_EQ (panel.sounds.getItemText (0), utf8 ("Plåtrör"));
    EXPECT_EQ (panel.sounds.getSelectedId(), 94);
    EXPECT_EQ (panel.soundName.getText(), utf8 ("Plåtrör"));
    EXPECT_EQ (panel.tone.getText(), "Tin pipe");   // the same text elsewhere is translated
}

TEST (Translation, TheSwedishInterfaceLeavesTheTreeAlone)
{
    ScopedInterfaceLanguage swedish (false);
    SmallPanel panel;
    // With Swedish active the pass changes nothing, including tooltips and choice boxes.
    sprak::translateComponentTree (panel.root);
    EXPECT_EQ (panel.undo.getButtonText(), utf8 ("ÅNGRA"));
    EXPECT_EQ (panel.play.getText(), "Takt");
    EXPECT_EQ (panel.tone.getText(), utf8 ("Plåtrör"));
    EXPECT_EQ (panel.dice.getTooltip(), "Slumpa RYTM");
}
