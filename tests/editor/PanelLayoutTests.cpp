/*
 * Checks the panel that the PanelTest fixture builds: where each control stands, which parameter
 * it moves, its section colour, its Swedish and English texts, the sound menu, the on-screen
 * keyboard and the pixels of a painted panel. Most tests walk a table of expected values and tag
 * each failure with a readable name, so one run reports every wrong entry instead of stopping at
 * the first. The painting tests paint over magenta with paintOver, so anything left unpainted
 * stands out, and compare pixels with colourNear, using over() for colours blended onto what lies
 * beneath. EnglishPanel builds the same fixture with the English interface, and one test rebuilds
 * the panel itself under each language in turn.
 */
#include "tests/editor/PanelTestSupport.h"

#include "bank/FactoryBank.h"
#include "editor/GroupTexts.h"
#include "editor/HelpTexts.h"
#include "editor/Translation.h"

// The panel as it is built: where every control stands, what it shows and how it is painted.

using namespace editortest;

namespace
{
    // The fill and dice colour expected for the EFFEKT section, given as a literal because the
    // tests read no palette entry for it.
    const juce::Colour effectBlue { 0xff8fb3c9 };
    // The colour of an unlit white key, checked both as the keyboard's colour and in its painted
    // pixels.
    const juce::Colour keyWhite { 0xffd5e2da };

    // The descriptor of a parameter by its index; the same index selects the parameter's slot in
    // panel->knobs and panel->choiceBoxes.
    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }

    using PanelLayout = PanelTest;

    // The fixture built with true, the flag that ScopedInterfaceLanguage also takes for the
    // English interface in this file.
    class EnglishPanel : public PanelTest
    {
    protected:
        EnglishPanel() : PanelTest (true) {}
    };
}

// Each control must have exactly its table bounds, be a direct child of the panel, and be visible
// unless it is the about overlay.
TEST_F (PanelLayout, EveryControlStandsWhereTheLayoutPutsIt)
{
    auto& p = *panel;
    // Both lambdas return null for a parameter that has no control of that kind, so a wrong kind
    // shows up as a named failed assertion rather than a crash.
    const auto knob = [&p] (int index) -> juce::Component* { return p.knobs[(size_t) index].get(); };
    const auto box = [&p] (int index) -> juce::Component* { return p.choiceBoxes[(size_t) index].get(); };

    struct Place { const char* what; juce::Component* component; juce::Rectangle<int> bounds; };
    // Controls are grouped by the section they sit in; the about overlay covers the full 1200 by
    // 780 panel.
    const Place places[] = {
        { "about", &p.about, { 0, 0, 1200, 780 } },
        { "prev", &p.prevButton, { 300, 20, 32, 32 } },
        { "preset menu", &p.presetBox, { 338, 20, 330, 32 } },
        { "next", &p.nextButton, { 674, 20, 32, 32 } },
        { "group dice", &p.groupDice, { 716, 14, 44, 44 } },
        { "undo", &p.undoButton, { 772, 20, 80, 32 } },
        { "play", box (ParamIndex::play), { 880, 12, 110, 24 } },
        { "vol", knob (ParamIndex::vol), { 1010, 4, 80, 62 } },
        { "oct", knob (ParamIndex::oct), { 1096, 4, 80, 62 } },
        { "keyboard", &p.keyboard, { 16, 688, 1168, 84 } },
        { "sound list", &p.presetList, { 24, 246, 234, 422 } },
        { "text box", &p.textBox, { 290, 104, 646, 40 } },
        { "word dice", &p.wordDiceButton, { 944, 104, 136, 40 } },
        { "freeze", &p.frysButton, { 1086, 104, 86, 40 } },
        { "rhythm row", &p.rhythmRow, { 290, 152, 882, 36 } },
        { "rhythm dice", &p.rhythmDice, { 330, 79, 20, 20 } },
        { "voice dice", &p.voiceDice, { 330, 299, 20, 20 } },
        { "pitch dice", &p.pitchDice, { 706, 299, 20, 20 } },
        { "vocoder dice", &p.vocoderDice, { 1046, 299, 20, 20 } },
        { "effect dice", &p.effectDice, { 344, 525, 20, 20 } },
        // TEXT
        { "rytm", box (ParamIndex::rytm), { 293, 201, 118, 26 } },
        { "div", box (ParamIndex::div), { 417, 201, 98, 26 } },
        { "bars", box (ParamIndex::bars), { 293, 241, 118, 26 } },
        { "lang", box (ParamIndex::lang), { 417, 241, 98, 26 } },
        { "hits", knob (ParamIndex::hits), { 530, 192, 107, 84 } },
        { "steps", knob (ParamIndex::steps), { 637, 192, 107, 84 } },
        { "swing", knob (ParamIndex::swing), { 744, 192, 107, 84 } },
        { "gate", knob (ParamIndex::gate), { 851, 192, 107, 84 } },
        { "stammer", knob (ParamIndex::stammer), { 958, 192, 107, 84 } },
        { "taltempo", knob (ParamIndex::taltempo), { 1065, 192, 107, 84 } },
        // RÖST
        { "input", box (ParamIndex::input), { 293, 331, 96, 26 } },
        { "route", box (ParamIndex::route), { 395, 331, 96, 26 } },
        { "source", box (ParamIndex::source), { 497, 331, 96, 26 } },
        { "formant", knob (ParamIndex::formant), { 290, 364, 76, 70 } },
        { "flfo", knob (ParamIndex::flfo), { 366, 364, 76, 70 } },
        { "flfodiv", box (ParamIndex::flfodiv), { 445, 386, 70, 26 } },
        { "breath", knob (ParamIndex::breath), { 518, 364, 76, 70 } },
        { "bright", knob (ParamIndex::bright), { 290, 434, 76, 70 } },
        { "sharp", knob (ParamIndex::sharp), { 366, 434, 76, 70 } },
        // TONHÖJD
        { "melody", box (ParamIndex::melody), { 635, 331, 96, 26 } },
        { "scale", box (ParamIndex::scale), { 737, 331, 96, 26 } },
        { "kor", box (ParamIndex::kor), { 839, 331, 96, 26 } },
        { "root", knob (ParamIndex::root), { 632, 364, 76, 70 } },
        { "autotune", knob (ParamIndex::autotune), { 708, 364, 76, 70 } },
        { "glide", knob (ParamIndex::glide), { 784, 364, 76, 70 } },
        { "vibrato", knob (ParamIndex::vibrato), { 860, 364, 76, 70 } },
        { "kormix", knob (ParamIndex::kormix), { 632, 434, 76, 70 } },
        { "spread", knob (ParamIndex::spread), { 708, 434, 76, 70 } },
        // VOCODER
        { "bands", knob (ParamIndex::bands), { 970, 326, 68, 86 } },
        { "react", knob (ParamIndex::react), { 1038, 326, 68, 86 } },
        { "sibilans", knob (ParamIndex::sibilans), { 1106, 326, 68, 86 } },
        { "bandrytm", knob (ParamIndex::bandrytm), { 970, 412, 68, 86 } },
        { "bandhits", knob (ParamIndex::bandhits), { 1038, 412, 68, 86 } },
        // EFFEKT
        { "tone", box (ParamIndex::tone), { 293, 561, 106, 26 } },
        { "ekodiv", box (ParamIndex::ekodiv), { 293, 621, 106, 26 } },
        { "ring", knob (ParamIndex::ring), { 408, 528, 109, 73 } },
        { "ringhz", knob (ParamIndex::ringhz), { 517, 528, 109, 73 } },
        { "crush", knob (ParamIndex::crush), { 626, 528, 109, 73 } },
        { "tonemix", knob (ParamIndex::tonemix), { 735, 528, 109, 73 } },
        { "korn", knob (ParamIndex::korn), { 844, 528, 109, 73 } },
        { "drive", knob (ParamIndex::drive), { 953, 528, 109, 73 } },
        { "width", knob (ParamIndex::width), { 1062, 528, 109, 73 } },
        { "ekomix", knob (ParamIndex::ekomix), { 408, 601, 109, 73 } },
        { "ekofb", knob (ParamIndex::ekofb), { 517, 601, 109, 73 } },
        { "rummix", knob (ParamIndex::rummix), { 626, 601, 109, 73 } },
        { "rumsize", knob (ParamIndex::rumsize), { 735, 601, 109, 73 } },
        { "shimmer", knob (ParamIndex::shimmer), { 844, 601, 109, 73 } },
        { "plat", knob (ParamIndex::plat), { 953, 601, 109, 73 } },
    };

    for (const auto& place : places)
    {
        // ASSERT ends the test here, so the lines below never dereference a null control.
        ASSERT_NE (place.component, nullptr) << place.what;
        EXPECT_EQ (place.component->getBounds(), place.bounds) << place.what;
        EXPECT_EQ (place.component->getParentComponent(), panel.get()) << place.what;
        // Only the about overlay is expected to be hidden while the panel is open.
        EXPECT_EQ (place.component->isVisible(), place.component != &p.about) << place.what;
    }

    // The twelve group buttons must match the twelve headings that the sound menu test expects.
    ASSERT_EQ (p.groupButtons.size(), 12);
    // Three columns, 75 px apart, and rows 29 px apart, each button 71 by 25: button 4 is column
    // 1, row 1, so it sits at (105, 137).
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (p.groupButtons[i]->getBounds(), juce::Rectangle<int> (30 + 75 * (i % 3), 108 + 29 * (i / 3), 71, 25)) << i;
}

// The logo, the meter and the five section rectangles the panel paints and lays out from.
TEST_F (PanelLayout, AreasOfTheSectionsTheLogoAndTheMeter)
{
    struct Area { const char* what; juce::Rectangle<int> actual, expected; };
    const Area areas[] = {
        { "logo", panel->logoArea, { 16, 10, 262, 52 } },
        { "meter", panel->meterArea, { 880, 42, 110, 20 } },
        { "SÄNDNINGAR", panel->presetsArea, { 16, 72, 250, 604 } },
        { "TEXT", panel->textArea, { 278, 72, 906, 208 } },
        { "RÖST", panel->voiceArea, { 278, 292, 330, 214 } },
        { "TONHÖJD", panel->pitchArea, { 620, 292, 330, 214 } },
        { "VOCODER", panel->vocoderArea, { 962, 292, 222, 214 } },
        { "EFFEKT", panel->effectArea, { 278, 518, 906, 158 } },
    };
    for (const auto& area : areas)
        EXPECT_EQ (area.actual, area.expected) << area.what;
    // The panel itself is the size of the about overlay.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1200, 780));
}

// Each parameter must have exactly one kind of control: a knob for float and int parameters, a
// choice box for choices, and neither for other types.
TEST_F (PanelLayout, OneBoundControlPerParameterByItsKind)
{
    int boxes = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const auto type = row (i).type;
        const auto& knob = panel->knobs[(size_t) i];
        const auto& box = panel->choiceBoxes[(size_t) i];
        EXPECT_EQ (knob != nullptr, type == paramFloat || type == paramInt) << row (i).id;
        EXPECT_EQ (box != nullptr, type == paramChoice) << row (i).id;

        // The same help text serves as the tooltip for knobs and for choice boxes.
        const auto help = utf8 (parameterHelpText (i));
        if (knob != nullptr)
        {
            EXPECT_NE (knob->attachment, nullptr) << row (i).id;
            EXPECT_EQ (knob->caption, utf8 (row (i).label));
            EXPECT_EQ (knob->slider.getTooltip(), help) << row (i).id;
        }
        if (box != nullptr)
        {
            ++boxes;
            // Item ids start at 1, so a box's item id is the choice index plus one; that offset is
            // why selecting id 2 below sets rytm to 1.
            EXPECT_EQ (box->getNumItems(), row (i).numChoices()) << row (i).id;
            EXPECT_EQ (box->getItemText (0), utf8 (row (i).choicesBegin[0])) << row (i).id;
            EXPECT_EQ (box->getItemId (0), 1) << row (i).id;
            EXPECT_EQ (box->getTooltip(), help) << row (i).id;
            // A freshly built box shows the parameter's current value, rounded to a choice index.
            EXPECT_EQ (box->getSelectedItemIndex(), juce::roundToInt (parameter (i))) << row (i).id;
        }
    }
    // There must be one choice attachment per box and no spare ones.
    EXPECT_EQ ((int) panel->choiceAttachments.size(), boxes);
    EXPECT_NE (panel->frysAttachment, nullptr);
    // The oct knob is expected to have no tooltip at all.
    EXPECT_EQ (panel->knobs[ParamIndex::oct]->slider.getTooltip(), "");

    // The controls move their parameters.
    panel->choiceBoxes[ParamIndex::rytm]->setSelectedId (2, juce::sendNotificationSync);
    // Id 2 is choice index 1, which the parameter reads back as 1.0.
    EXPECT_EQ (parameter (ParamIndex::rytm), 1.0f);
    panel->frysButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (parameter (ParamIndex::frys), 1.0f);
    panel->knobs[ParamIndex::gate]->slider.setValue (0.5, juce::sendNotificationSync);
    // The gate knob writes its value straight through, within float rounding.
    EXPECT_NEAR (parameter (ParamIndex::gate), 0.5f, 1.0e-6f);
}

// Each knob is listed under its section and must use that section's fill colour; the section's
// dice must use the same colour.
TEST_F (PanelLayout, KnobsAndDiceTakeTheColourOfTheirSection)
{
    struct Section { const char* name; std::vector<int> knobs; DiceButton* dice; juce::Colour colour; };
    const Section sections[] = {
        { "TEXT", { 4, 5, 7, 8, 9, 10 }, &panel->rhythmDice, palette::amber },
        { "TONHÖJD", { 11, 14, 15, 16, 17, 19, 20 }, &panel->pitchDice, palette::accent },
        { "RÖST", { 24, 25, 27, 28, 29 }, &panel->voiceDice, palette::amber },
        { "VOCODER", { 30, 31, 32, 33, 35 }, &panel->vocoderDice, palette::accent },
        { "EFFEKT", { 36, 37, 38, 40, 41, 50, 49, 42, 44, 45, 46, 47, 48, 51 }, &panel->effectDice, effectBlue },
    };
    // The count must equal the number of knobs on the panel, so a knob left out of every list, or
    // listed twice, fails the final check.
    int coloured = 0;
    for (const auto& section : sections)
    {
        for (const int i : section.knobs)
        {
            ASSERT_NE (panel->knobs[(size_t) i], nullptr) << i;
            EXPECT_EQ (panel->knobs[(size_t) i]->slider.findColour (juce::Slider::rotarySliderFillColourId), section.colour)
                << section.name << " knob " << row (i).id;
            ++coloured;
        }
        EXPECT_EQ (section.dice->colour, section.colour) << section.name;
    }
    // Every knob that exists must have been counted once across the section lists.
    EXPECT_EQ (coloured, std::count_if (panel->knobs.begin(), panel->knobs.end(), [] (const auto& k) { return k != nullptr; }))
        << "every knob has a section colour";
    // TEXT and RÖST share amber, TONHÖJD and VOCODER share the accent, and the group dice uses the
    // accent too.
    EXPECT_EQ (panel->groupDice.colour, palette::accent);
}

// The default fixture is built in Swedish, and every visible text and tooltip must be exactly the
// Swedish string.
TEST_F (PanelLayout, SwedishTextsAndTooltips)
{
    struct Text { const char* what; juce::String actual; const char* expected; };
    const Text texts[] = {
        { "prev", panel->prevButton.getButtonText(), "◀" },
        { "next", panel->nextButton.getButtonText(), "▶" },
        { "undo", panel->undoButton.getButtonText(), "ÅNGRA" },
        { "undo tooltip", panel->undoButton.getTooltip(), "Backar senaste tärningsslaget, ljudbytet eller texten" },
        { "word dice", panel->wordDiceButton.getButtonText(), "ORD-TÄRNING" },
        { "word dice tooltip", panel->wordDiceButton.getTooltip(), "Hittar på en ny techno-fras" },
        { "freeze", panel->frysButton.getButtonText(), "FRYS" },
        { "freeze tooltip", panel->frysButton.getTooltip(), "Rösten fastnar på nästa vokal och ligger kvar tills du släpper FRYS" },
        { "text box tooltip", panel->textBox.getTooltip(), "Skriv text. Tecken:  -  paus   *  stamning   ~  dra ut   !  hårt   ?  fråga" },
        { "text box placeholder", panel->textBox.getTextToShowWhenEmpty(), "skriv här..." },
        { "group dice", panel->groupDice.getTooltip(), "SLUMPA: blandar två ljud ur gruppen till ett nytt" },
        { "rhythm dice", panel->rhythmDice.getTooltip(), "Slumpa RYTM" },
        { "pitch dice", panel->pitchDice.getTooltip(), "Slumpa TONHÖJD" },
        { "voice dice", panel->voiceDice.getTooltip(), "Slumpa RÖST" },
        { "vocoder dice", panel->vocoderDice.getTooltip(), "Slumpa VOCODER" },
        { "effect dice", panel->effectDice.getTooltip(), "Slumpa EFFEKT" },
        { "about subtitle", panel->about.subtitle, "Röstmaskin: text, vocoder, talkbox och autotune · v0.2" },
        { "about title", panel->about.title, "ROSTVERK" },
    };
    for (const auto& text : texts)
        EXPECT_EQ (text.actual, utf8 (text.expected)) << text.what;

    // Each group button's text, component name and tooltip come from the group list, and clicking
    // one must not latch it.
    for (int i = 0; i < 12; ++i)
    {
        const auto& group = groupNames()[i];
        EXPECT_EQ (panel->groupButtons[i]->getButtonText(), group);
        EXPECT_EQ (panel->groupButtons[i]->getName(), group);
        EXPECT_EQ (panel->groupButtons[i]->getTooltip(), groupDescription (group));
        EXPECT_FALSE (panel->groupButtons[i]->getClickingTogglesState());
    }
    // Only FRYS latches when clicked, because it holds a parameter that stays on until released.
    EXPECT_TRUE (panel->frysButton.getClickingTogglesState());
    // The text box starts out showing the processor's text.
    EXPECT_EQ (panel->textBox.getText(), processor.text);
}

// In English, button texts, help texts and choice items are translated, while sound names and
// group descriptions stay in Swedish.
TEST_F (EnglishPanel, TextsAreTranslatedButSoundNamesAndGroupDescriptionsStaySwedish)
{
    struct Text { const char* what; juce::String actual; const char* expected; };
    const Text texts[] = {
        { "undo", panel->undoButton.getButtonText(), "UNDO" },
        { "word dice", panel->wordDiceButton.getButtonText(), "WORD DICE" },
        { "freeze", panel->frysButton.getButtonText(), "FREEZE" },
        { "prev", panel->prevButton.getButtonText(), "◀" },
        { "rhythm dice", panel->rhythmDice.getTooltip(), "Randomize RHYTHM" },
        { "placeholder", panel->textBox.getTextToShowWhenEmpty(), "type here..." },
        { "about subtitle", panel->about.subtitle, "Voice machine: text, vocoder, talkbox and autotune · v0.2" },
        { "KÖR", panel->groupButtons[4]->getButtonText(), "CHOIR" },
        { "SPÖKE", panel->groupButtons[6]->getButtonText(), "GHOST" },
        { "FRYS", panel->groupButtons[11]->getButtonText(), "FREEZE" },
        { "ROBOT", panel->groupButtons[0]->getButtonText(), "ROBOT" },
        { "KÖR tooltip", panel->groupButtons[4]->getTooltip(), "Körer, ackord och katedraler" },
        { "tone choice", panel->choiceBoxes[ParamIndex::tone]->getItemText (4), "Tin pipe" },
        { "gate help", panel->knobs[ParamIndex::gate]->slider.getTooltip(), "How long each syllable sounds (short = staccato)" },
    };
    for (const auto& text : texts)
        EXPECT_EQ (text.actual, utf8 (text.expected)) << text.what;

    // The sound "Plåtrör" keeps its name in the menu, though the horn choice of that name is translated.
    const auto& bank = getFactoryBank();
    const auto tinPipe = std::find_if (bank.begin(), bank.end(), [] (const FactoryPreset& p) { return p.name == utf8 ("Plåtrör"); });
    ASSERT_NE (tinPipe, bank.end());
    const int id = (int) (tinPipe - bank.begin()) + 1;
    // The menu shows the sound under its Swedish name, even though the choice item with that same
    // name is translated to "Tin pipe".
    EXPECT_EQ (panel->presetBox.getItemText (panel->presetBox.indexOfItemId (id)), utf8 ("Plåtrör"));
}

// Walks the sound menu in order, remembering the last section heading so each sound can be checked
// against the heading above it.
TEST_F (PanelLayout, TheSoundMenuListsEveryGroupUnderItsHeadingWithBankIndexIds)
{
    const auto& bank = getFactoryBank();
    auto* menu = panel->presetBox.getRootMenu();
    int headings = 0, items = 0;
    juce::String lastHeading;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        const auto& item = it.getItem();
        // Each heading is a group name and its description, joined by a spaced middle dot.
        if (item.isSectionHeader)
        {
            lastHeading = item.text;
            ++headings;
        }
        else if (item.itemID != 0)
        {
            // Entries whose id is zero are not sounds, so only nonzero ids are checked, and each
            // must name a bank slot.
            ASSERT_TRUE (isBankIndex (item.itemID - 1));
            const auto& preset = bank[(size_t) item.itemID - 1];
            EXPECT_EQ (item.text, preset.name);
            EXPECT_EQ (lastHeading, preset.group + utf8 ("  ·  ") + groupDescription (preset.group));
            // The nth sound in the menu must be bank slot n, so the bank has to be ordered by
            // group for the headings to fit.
            EXPECT_EQ (item.itemID - 1, items);
            ++items;
        }
    }
    // Twelve groups, and every sound in the bank listed exactly once.
    EXPECT_EQ (headings, 12);
    EXPECT_EQ (items, (int) bank.size());
}

// Checks the keyboard's colours, range and focus rules, that it shows the processor's held notes,
// and that typed letters never reach it.
TEST_F (PanelLayout, TheKeyboardPlaysIntoTheProcessorAndNeverTakesTheFocus)
{
    auto& keyboard = panel->keyboard;
    struct ColourCase { int id; juce::Colour colour; };
    const ColourCase colours[] = {
        { juce::MidiKeyboardComponent::whiteNoteColourId, keyWhite },
        { juce::MidiKeyboardComponent::blackNoteColourId, palette::background },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, palette::outline },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accent },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, palette::accent.withAlpha (0.3f) },
        { juce::MidiKeyboardComponent::shadowColourId, juce::Colour (0x00000000) },
        { juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, palette::panel },
        { juce::MidiKeyboardComponent::upDownButtonArrowColourId, palette::accent },
    };
    for (const auto& c : colours)
        EXPECT_EQ (keyboard.findColour (c.id), c.colour) << std::hex << c.id;

    // It spans notes 24 to 108, opens scrolled to note 36 and counts octaves so that note 60 is
    // C3.
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 108);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 3);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 31.61111f);
    EXPECT_FALSE (keyboard.getWantsKeyboardFocus());
    EXPECT_GT (keyboard.getNumChildComponents(), 0);
    // Its children must refuse focus as well, or a click on one would let letter keys reach the
    // keyboard.
    for (auto* child : keyboard.getChildren())
        EXPECT_FALSE (child->getWantsKeyboardFocus()) << "a scroll button would pass the letter keys to the keyboard";
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);

    // The keyboard shows the processor's keyboard state: a held C3 is lit. (Mouse clicks on the
    // keys need a window: the standalone smoke test plays one.)
    processor.keyboardState.noteOn (1, 60, 1.0f);
    // Lets queued messages run, so the keyboard sees the state change before it is painted.
    dispatchPendingMessages();
    const auto key = keyboard.getRectangleForKey (60).toNearestInt();
    auto image = paintOver (keyboard, juce::Colours::magenta);
    // Samples 6 px above the key's bottom edge, which lies inside the white key below the black
    // keys.
    EXPECT_TRUE (colourNear (image.getPixelAt (key.getCentreX(), key.getBottom() - 6), palette::accent, 8));
    processor.keyboardState.noteOff (1, 60, 0.0f);
    dispatchPendingMessages();
    image = paintOver (keyboard, juce::Colours::magenta);
    // After the note off, the same pixel is back to an unlit white key.
    EXPECT_TRUE (colourNear (image.getPixelAt (key.getCentreX(), key.getBottom() - 6), keyWhite, 8));

    // Keys typed into the text box go to the text, never to the keyboard.
    type ("hej");
    // The mask 0xffff covers all 16 MIDI channels, so no note may be on anywhere.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, note)) << note;
}

//==============================================================================
namespace
{
    // Fixture for tests that paint the whole panel and sample its pixels.
    class PanelPainting : public PanelTest
    {
    protected:
        // Paints the panel over magenta, so any pixel the panel leaves unpainted stays magenta.
        juce::Image paintPanel() { return paintOver (*panel, juce::Colours::magenta); }

        /** Whether any pixel in the area is within tolerance of the colour. */
        static bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                        return true;
            return false;
        }

        // A scan line blends the accent at 2.5% alpha over whatever lies beneath it.
        static juce::Colour scanLine (juce::Colour under) { return over (under, palette::accent.withAlpha (0.025f)); }
    };
}

// Checks single pixels of the background, the scan lines, the logo and the section boxes, then
// looks for the logo arcs and texts within small areas.
TEST_F (PanelPainting, BackgroundScanLinesLogoAndSectionBoxes)
{
    const auto image = paintPanel();

    struct Pixel { const char* what; int x, y; juce::Colour colour; };
    // Rows 0 and 402 are multiples of three and carry a scan line, while row 401 is plain
    // background; x 272 lies in the gap between the sound section (ending at x 266) and the
    // sections starting at x 278.
    const Pixel pixels[] = {
        { "background", 5, 401, palette::background },
        { "scan line every third row", 5, 402, scanLine (palette::background) },
        { "scan line at the top", 5, 0, scanLine (palette::background) },
        { "logo dot", 26, 29, palette::amber },
        { "no arc on the left", 19, 29, palette::background },
        { "sound section box", 20, 300, palette::box },
        { "sound section border", 16, 300, palette::border },
        { "text section box", 282, 400 - 130, palette::box },
        { "voice section box", 282, 500, palette::box },
        { "pitch section box", 624, 500, palette::box },
        { "vocoder section box", 966, 500, palette::box },
        { "effect section box", 282, 670, palette::box },
        { "between the sections", 272, 301, palette::background },
        { "lit group button ROBOT", 34, 112, palette::accent },
        { "other group button", 109, 112, palette::panel },
    };
    // Pixels that fail are reported with their name and position.
    for (const auto& p : pixels)
        EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), p.colour)) << p.what << " at " << p.x << ", " << p.y;

    // The arcs open to the right of the dot, each fainter than the one inside it.
    EXPECT_TRUE (anyPixel (image, { 30, 27, 2, 4 }, palette::amber, 6)) << "inner arc";
    // The three arcs step outward by 5 px, drawn at full, three quarters and half amber strength.
    EXPECT_TRUE (anyPixel (image, { 35, 27, 2, 4 }, over (palette::background, palette::amber.withAlpha (0.75f)), 6)) << "middle arc";
    EXPECT_TRUE (anyPixel (image, { 40, 27, 2, 4 }, over (palette::background, palette::amber.withAlpha (0.5f)), 6)) << "outer arc";
    EXPECT_TRUE (anyPixel (image, { 46, 10, 232, 38 }, palette::accent, 8)) << "the logo text";
    EXPECT_TRUE (anyPixel (image, { 16, 48, 220, 14 }, palette::accent, 40)) << "the subtitle";
    EXPECT_TRUE (anyPixel (image, { 28, 224, 226, 16 }, palette::muted, 30)) << "the group description";
}

// Compares the sound section's title row, pixel for pixel, with a box drawn directly by
// drawSectionBox, in both languages.
TEST_F (PanelPainting, TheSoundSectionNoteReadsBankSizeAndLjudInBothLanguages)
{
    // "205 ljud" is no key of the translation table, so it stays as it is in English too; the
    // title row is compared with one drawn by hand, whatever the fonts make of the texts.
    const juce::String note = juce::String ((int) getFactoryBank().size()) + " ljud";
    // The panel is rebuilt inside each language scope so that it picks up that interface language.
    for (const bool english : { false, true })
    {
        const ScopedInterfaceLanguage interfaceLanguage (english);
        buildPanel();
        const auto area = panel->presetsArea;
        // The title row is inset 12 px on each side, starts 8 px below the box top and is 16 px
        // high.
        const auto titleRow = juce::Rectangle<int> (area.getX() + 12, area.getY() + 8, area.getWidth() - 24, 16);

        const auto image = paintPanel();
        // The reference is drawn onto magenta just like the panel, so the pixels match wherever
        // drawSectionBox is what painted them.
        auto expected = imageFilledWith (panel->getWidth(), panel->getHeight(), juce::Colours::magenta);
        {
            juce::Graphics g (expected);
            drawSectionBox (g, area, utf8 ("SÄNDNINGAR"), note);
        }

        // Only the title row is compared, so the rest of the panel does not affect the result.
        int differing = 0;
        for (int y = titleRow.getY(); y < titleRow.getBottom(); ++y)
            for (int x = titleRow.getX(); x < titleRow.getRight(); ++x)
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << (english ? "English" : "Swedish") << " interface";
    }
}

// Every choice box should have muted label text in the 10 px row that ends just above it, except
// play, which must have none there.
TEST_F (PanelPainting, EveryChoiceBoxButPlayHasItsLabelAbove)
{
    const auto image = paintPanel();
    for (int i = 0; i < numParams; ++i)
    {
        const auto& box = panel->choiceBoxes[(size_t) i];
        if (box == nullptr)
            continue;
        // The row runs from 11 px to 1 px above the box's top edge.
        const juce::Rectangle<int> labelRow (box->getX(), box->getY() - 11, box->getWidth(), 10);
        EXPECT_EQ (anyPixel (image, labelRow, palette::muted, 30), i != ParamIndex::play) << getParamDescriptors()[i].id;
    }
}

// The fill spans 60 dB across the 110 px track: level 0.1 is -20 dB, giving 110 x 40/60, about 73
// px; 0.01 is -40 dB, about 37 px; 0.001 is -60 dB and fills nothing.
TEST_F (PanelPainting, TheMeterShowsTheLevelInDecibelsAndTurnsAmberWhileTheLimiterWorks)
{
    struct Case { float level, reduction; float fillWidth; juce::Colour colour; };
    // Any gain reduction, such as the 0.03 in the third case, turns the fill amber.
    const Case cases[] = {
        { 1.0f, 0.0f, 110.0f, palette::accent },          // 0 dB: the whole track
        { 0.1f, 0.0f, 110.0f * 40.0f / 60.0f, palette::accent },
        { 0.01f, 0.03f, 110.0f * 20.0f / 60.0f, palette::amber },
        { 0.001f, 0.0f, 0.0f, palette::accent },         // -60 dB and below: nothing
        { 0.0f, 0.0f, 0.0f, palette::accent },
    };
    const int y = 56;   // middle of the bar (53 to 60)
    for (const auto& c : cases)
    {
        panel->levelMeter = c.level;
        panel->reductionMeter = c.reduction;
        const auto image = paintPanel();
        // The track starts at x 880, so the fill ends at 880 plus its width.
        const int end = 880 + juce::roundToInt (c.fillWidth);
        // The fill colour is sampled 4 px inside its end only when the fill is wide enough to have
        // such a pixel.
        if (c.fillWidth > 6.0f)
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (end - 4, y), c.colour)) << "level " << c.level;
        }
        // The empty track is sampled 3 px past the fill, only when that pixel still lies within
        // the 110 px track.
        if (c.fillWidth < 104.0f)
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (end + 3, y), palette::border)) << "level " << c.level;
        }
        // The meter's label fills the top 11 rows of the meter area, above the bar.
        EXPECT_TRUE (anyPixel (image, { 880, 42, 110, 11 }, palette::muted, 30)) << "the label";
    }
}

// With sound 0 current, row 0 is highlighted, row 1 is plain box, and row 2 carries the stripe
// that even rows get.
TEST_F (PanelPainting, TheListHighlightsTheCurrentSoundAndStripesEvenRows)
{
    // The expected highlight in the first row holds only if sound 0 is the current one.
    ASSERT_EQ (processor.currentPreset.load(), 0);
    const auto image = paintPanel();
    // Rows are 24 pixels high from y 246; x 200 lies right of the names and left of the scroll bar.
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 246 + 12), over (palette::box, palette::accent.withAlpha (0.9f))));
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 246 + 24 + 12), palette::box));
    EXPECT_TRUE (colourNear (image.getPixelAt (200, 246 + 48 + 12), over (palette::box, palette::panel.withAlpha (0.5f))));
    // Names start at x 54 and numbers at x 26, both inside row 1.
    EXPECT_TRUE (anyPixel (image, { 54, 246 + 24, 100, 24 }, palette::text, 30)) << "a sound's name";
    EXPECT_TRUE (anyPixel (image, { 26, 246 + 24, 28, 24 }, palette::muted, 30)) << "its number";
}
