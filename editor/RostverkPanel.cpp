/*
 * Builds the instrument's main panel and keeps it in step with the processor. The constructor
 * creates a knob for each float or int parameter and a combo box for each choice parameter,
 * attaches them to the processor's parameter state, and leaves the keyboard to the text box alone.
 * resized places everything on a fixed pixel layout. A 33 ms timer mirrors the processor's current
 * sound, text, undo history, dimmed knobs and output meters into the controls, and hands typed
 * text over once typing pauses. The panel is also the model of the preset list, which shows the
 * sounds of shownGroup.
 */
#include "editor/RostverkPanel.h"

#include "bank/FactoryBank.h"
#include "editor/GroupTexts.h"
#include "editor/HelpTexts.h"
#include "editor/Translation.h"
#include "processor/RostverkProcessor.h"

#include <cmath>

namespace
{
    constexpr int panelWidth = 1200, panelHeight = 780;
    constexpr int tickMs = 33;
    constexpr int typingPauseTicks = 9;           // the text goes over on the 10th tick after a keystroke (~330 ms)
    constexpr int tooltipDelayMs = 700;
    constexpr float meterFall = 0.85f;            // per tick: half in about 140 ms, silent within a second
    constexpr float reductionShown = 0.02f;       // the limiter counts as working above this reduction
    constexpr float meterFloorDb = -60.0f;
    constexpr float dimmedAlpha = 0.35f;
    constexpr int listRowHeight = 24;
    constexpr int choiceBoxHeight = 26;
    constexpr int scanLineSpacing = 3;
    constexpr float keyWidth = 31.61111f;
    constexpr int lowestVisibleKey = 36, lowestKey = 24, highestKey = 108;

    const juce::Colour effectBlue { 0xff8fb3c9 };
    const juce::Colour keyWhite { 0xffd5e2da };

    // Shorthand for the parameter descriptor at an index; the index is not checked.
    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }

    // Rhythm modes and routes whose controls are the dimmed knobs' reason to exist.
    constexpr int euclidRhythm = 1;    // `rytm` "Euklid": hits and steps
    constexpr int vocoderRoute = 1;    // `route` "Vocoder": the vocoder section
    constexpr int audioInput = 1;      // `input` "Mik / spår": the vocoder section

    // Knob sets grouped by the colour the constructor gives them; the effect set also holds vol,
    // which resized places beside the sound box at the top.
    const int rhythmKnobs[] = { ParamIndex::hits, ParamIndex::steps, ParamIndex::swing, ParamIndex::gate,
                                ParamIndex::stammer, ParamIndex::taltempo };
    const int pitchKnobs[] = { ParamIndex::root, ParamIndex::autotune, ParamIndex::glide, ParamIndex::vibrato,
                               ParamIndex::oct, ParamIndex::kormix, ParamIndex::spread };
    const int voiceKnobs[] = { ParamIndex::formant, ParamIndex::flfo, ParamIndex::breath, ParamIndex::bright, ParamIndex::sharp };
    const int vocoderKnobs[] = { ParamIndex::bands, ParamIndex::react, ParamIndex::bandrytm, ParamIndex::bandhits, ParamIndex::sibilans };
    const int effectKnobs[] = { ParamIndex::ring, ParamIndex::ringhz, ParamIndex::crush, ParamIndex::tonemix, ParamIndex::korn,
                                ParamIndex::drive, ParamIndex::width, ParamIndex::ekomix, ParamIndex::ekofb, ParamIndex::rummix,
                                ParamIndex::rumsize, ParamIndex::shimmer, ParamIndex::plat, ParamIndex::vol };

    // The grids of the sections, in placing order; -1 is an empty cell.
    const int textChoiceCells[] = { ParamIndex::rytm, ParamIndex::div, ParamIndex::bars, ParamIndex::lang };
    const int voiceRow[] = { ParamIndex::input, ParamIndex::route, ParamIndex::source };
    const int voiceGrid[] = { ParamIndex::formant, ParamIndex::flfo, ParamIndex::flfodiv, ParamIndex::breath,
                              ParamIndex::bright, ParamIndex::sharp };
    const int pitchRow[] = { ParamIndex::melody, ParamIndex::scale, ParamIndex::kor };
    const int pitchGrid[] = { ParamIndex::root, ParamIndex::autotune, ParamIndex::glide, ParamIndex::vibrato,
                              ParamIndex::kormix, ParamIndex::spread };
    // Also the set of knobs that dimUnusedKnobs dims when no vocoder is in use.
    const int vocoderGrid[] = { ParamIndex::bands, ParamIndex::react, ParamIndex::sibilans, ParamIndex::bandrytm, ParamIndex::bandhits };
    // Fourteen cells fill seven columns in two rows; the trailing -1 leaves the last cell empty.
    const int effectGrid[] = { ParamIndex::ring, ParamIndex::ringhz, ParamIndex::crush, ParamIndex::tonemix, ParamIndex::korn,
                               ParamIndex::drive, ParamIndex::width, ParamIndex::ekomix, ParamIndex::ekofb, ParamIndex::rummix,
                               ParamIndex::rumsize, ParamIndex::shimmer, ParamIndex::plat, -1 };

    /** No component of the tree but the text box wants the keyboard, the framework's own
        children of the list, the choice boxes, the knobs and the on-screen keyboard included. */
    void keepKeyboardFor (juce::Component& textBox, juce::Component& tree)
    {
        // Walks the whole tree depth-first. The text box is skipped together with its own
        // children, so they keep their focus settings.
        for (auto* child : tree.getChildren())
        {
            if (child == &textBox)
                continue;
            child->setWantsKeyboardFocus (false);
            keepKeyboardFor (textBox, *child);
        }
    }

    void setAlphaIfChanged (juce::Component& component, float alpha)
    {
        // Alphas are compared after rounding to the 0 to 255 step: 0.35 becomes 89 and 1.0 becomes
        // 255, so setAlpha is only called when that step differs.
        const auto stored = [] (float a) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f); };
        if (stored (component.getAlpha()) != stored (alpha))
            component.setAlpha (alpha);
    }
}

RostverkPanel::RostverkPanel (RostverkProcessor& p)
    : processor (p),
      groupDice (sprak::translate (utf8 ("SLUMPA: blandar två ljud ur gruppen till ett nytt"))),
      rhythmRow (p),
      rhythmDice (sprak::translate ("Slumpa RYTM")),
      pitchDice (sprak::translate (utf8 ("Slumpa TONHÖJD"))),
      voiceDice (sprak::translate (utf8 ("Slumpa RÖST"))),
      vocoderDice (sprak::translate ("Slumpa VOCODER")),
      effectDice (sprak::translate ("Slumpa EFFEKT")),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      tooltipWindow (this, tooltipDelayMs),
      about ("ROSTVERK", sprak::translate (utf8 ("Röstmaskin: text, vocoder, talkbox och autotune")) + utf8 (" · v0.2"))
{
    // Installed before any child is created, so every child is drawn by it; the destructor removes
    // it again.
    setLookAndFeel (&lookAndFeel);

    prevButton.setButtonText (sprak::translate (utf8 ("◀")));
    nextButton.setButtonText (sprak::translate (utf8 ("▶")));
    undoButton.setButtonText (sprak::translate (utf8 ("ÅNGRA")));
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    undoButton.onClick = [this] { processor.undoLastChange(); };
    undoButton.setTooltip (sprak::translate (utf8 ("Backar senaste tärningsslaget, ljudbytet eller texten")));
    for (auto* c : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &undoButton, &presetBox })
        addAndMakeVisible (c);

    // Sound names stay Swedish in either interface language.
    sprak::keepUntranslated (presetBox);
    presetBox.setJustificationType (juce::Justification::centredLeft);
    fillPresetMenu();
    presetBox.onChange = [this]
    {
        // A pick made while the sound shown was no longer the processor's (a host's program change
        // not yet shown) is dropped: the next tick shows the host's sound.
        const int id = presetBox.getSelectedId();
        const int current = processor.currentPreset.load();
        // Example: the processor is on sound 12, so the box shows ID 13, and picking ID 40 calls
        // selectPreset(39). A notification carrying the current ID, or ID 0 for no selection,
        // selects nothing.
        if (id > 0 && id != current + 1 && current == lastPresetShown)
            processor.selectPreset (id - 1);
    };

    groupDice.colour = palette::accent;
    groupDice.repaint();
    groupDice.onClick = [this] { processor.rollGroupDice(); };
    addAndMakeVisible (groupDice);

    for (const auto& group : groupNames())
    {
        auto* button = groupButtons.add (new juce::TextButton (group));
        button->setButtonText (group);
        button->setClickingTogglesState (false);
        // Each button captures its own group name by value, so a click selects that group even
        // after its caption is translated.
        button->onClick = [this, group] { selectGroup (group); };
        button->setTooltip (groupDescription (group));
        addAndMakeVisible (button);
    }

    presetList.setModel (this);
    presetList.updateContent();
    presetList.repaint();
    presetList.setRowHeight (listRowHeight);
    presetList.setColour (juce::ListBox::backgroundColourId, palette::box);
    presetList.setOutlineThickness (0);
    addAndMakeVisible (presetList);

    textBox.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 22.0f, juce::Font::bold));
    textBox.setColour (juce::TextEditor::backgroundColourId, palette::background);
    textBox.setColour (juce::TextEditor::textColourId, palette::accent);
    textBox.setColour (juce::TextEditor::outlineColourId, palette::outline);
    textBox.setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    textBox.setColour (juce::TextEditor::highlightColourId, palette::accent.withAlpha (0.3f));
    textBox.setColour (juce::CaretComponent::caretColourId, palette::amber);
    textBox.setIndents (10, 8);
    textBox.setMultiLine (false);
    textBox.setReturnKeyStartsNewLine (false);
    textBox.setSelectAllWhenFocused (false);
    textBox.setTextToShowWhenEmpty (sprak::translate (utf8 ("skriv här...")), palette::muted);
    {
        // The lock is held only for copying the text; the braces release it before the callbacks
        // are set up.
        const auto read = processor.readState();
        textBox.setText (processor.text, false);
    }
    textBox.onTextChange = [this]
    {
        // Each keystroke restarts the pause count, so the text goes over only once typing has
        // stopped for the whole pause.
        typing = true;
        typingTicks = 0;
    };
    textBox.onReturnKey = [this]
    {
        // Return hands the text over at once and cancels the pending pause.
        processor.setText (textBox.getText(), true);
        typing = false;
    };
    textBox.setTooltip (sprak::translate (utf8 ("Skriv text. Tecken:  -  paus   *  stamning   ~  dra ut   !  hårt   ?  fråga")));
    addAndMakeVisible (textBox);

    wordDiceButton.setButtonText (sprak::translate (utf8 ("ORD-TÄRNING")));
    wordDiceButton.setTooltip (sprak::translate (utf8 ("Hittar på en ny techno-fras")));
    wordDiceButton.onClick = [this] { rollWords(); };
    addAndMakeVisible (wordDiceButton);

    frysButton.setButtonText ("FRYS");   // translated with the rest of the panel's tree
    frysButton.setClickingTogglesState (true);
    frysButton.setTooltip (sprak::translate (utf8 ("Rösten fastnar på nästa vokal och ligger kvar tills du släpper FRYS")));
    // Bound only when the frys parameter exists; otherwise the button toggles without touching any
    // parameter.
    if (processor.apvts.getParameter (row (ParamIndex::frys).id) != nullptr)
        frysAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, row (ParamIndex::frys).id, frysButton);
    addAndMakeVisible (frysButton);

    addAndMakeVisible (rhythmRow);

    // Slots are indexed by parameter index. A parameter that is neither a number nor a choice
    // leaves both its slots empty, and resized and paint check for that.
    for (int i = 0; i < numParams; ++i)
    {
        const auto& descriptor = row (i);
        const auto help = sprak::translate (utf8 (parameterHelpText (i)));
        if (descriptor.type == paramFloat || descriptor.type == paramInt)
        {
            auto knob = makeKnob();
            knob->attach (processor.apvts, descriptor.id, sprak::translate (utf8 (descriptor.label)));
            knob->slider.setTooltip (help);
            addAndMakeVisible (*knob);
            knobs[(size_t) i] = std::move (knob);
        }
        else if (descriptor.type == paramChoice)
        {
            choiceBoxes[(size_t) i] = std::make_unique<juce::ComboBox>();
            setUpChoiceBox (*choiceBoxes[(size_t) i], i);
            choiceBoxes[(size_t) i]->setTooltip (help);
        }
    }

    const auto colourKnobs = [this] (const auto& indices, juce::Colour colour)
    {
        // Indices without a knob are skipped.
        for (const int i : indices)
            if (auto& knob = knobs[(size_t) i])
                knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    };
    colourKnobs (rhythmKnobs, palette::amber);
    colourKnobs (pitchKnobs, palette::accent);
    colourKnobs (voiceKnobs, palette::amber);
    colourKnobs (vocoderKnobs, palette::accent);
    colourKnobs (effectKnobs, effectBlue);

    // The section numbers 1 to 5 are what each dice passes to rollSectionDice.
    setUpSectionDice (rhythmDice, 1, palette::amber);
    setUpSectionDice (pitchDice, 2, palette::accent);
    setUpSectionDice (voiceDice, 3, palette::amber);
    setUpSectionDice (vocoderDice, 4, palette::accent);
    setUpSectionDice (effectDice, 5, effectBlue);

    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, keyWhite);
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, palette::background);
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, palette::outline);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accent);
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, palette::accent.withAlpha (0.3f));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colour (0x00000000));
    keyboard.setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, palette::panel);
    keyboard.setColour (juce::MidiKeyboardComponent::upDownButtonArrowColourId, palette::accent);
    // Keys 24 to 108 exist; resized sets which of them shows first.
    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setOctaveForMiddleC (3);
    // Typing in the text box must never play notes: the keyboard maps no letter keys to notes,
    // and neither it nor its scroll buttons ever hold the keyboard (below).
    keyboard.clearKeyMappings();
    addAndMakeVisible (keyboard);

    // Hidden until a click on the logo (mouseDown) shows it over the whole panel.
    addChildComponent (about);

    // The text box is the only component that ever takes the keyboard. A host's window manager
    // takes the window's focus at every click, and when the framework gets it back it hands the
    // keyboard to the component that last held it, not to the one clicked: a button, the list or a
    // choice box that once took the keyboard would keep it for good and swallow the typing. With
    // nothing else to take it, a click anywhere leaves the keyboard with the text box.
    keepKeyboardFor (textBox, *this);

    // The current sound's group fills the preset list before the first layout.
    selectGroup (processor.getCurrentGroup());
    setSize (panelWidth, panelHeight);

    // One tick runs before the timer starts, so the first paint already shows the processor's
    // sound, text and meters.
    timerCallback();
    startTimer (tickMs);
}

RostverkPanel::~RostverkPanel()
{
    // Stopped first, so no tick can follow once teardown begins.
    stopTimer();

    // A language switch or a closing window must not lose what was typed during the pause.
    // The host hears of it now, while the window is still attached to the host's thread.
    if (typing)
    {
        processor.setText (textBox.getText(), true);
        typing = false;
        processor.tellHostOnItsThread();
    }

    // The look-and-feel and the list are members destroyed after this body; both are detached here
    // first.
    setLookAndFeel (nullptr);
    presetList.setModel (nullptr);
    presetList.updateContent();
}

void RostverkPanel::setUpChoiceBox (juce::ComboBox& box, int parameterIndex)
{
    const juce::String id (row (parameterIndex).id);
    // Items start at ID 1, so choice k has ID k + 1. A parameter that is not a choice parameter
    // leaves the box without items.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id)))
        box.addItemList (choice->choices, 1);

    // The framework's attachment needs the parameter; an unknown ID leaves the box unbound.
    if (processor.apvts.getParameter (id) != nullptr)
        choiceAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.apvts, id, box));
    else
        choiceAttachments.push_back (nullptr);
    addAndMakeVisible (box);
}

void RostverkPanel::setUpSectionDice (DiceButton& dice, int section, juce::Colour colour)
{
    dice.colour = colour;
    dice.repaint();
    // Each dice captures its own section number.
    dice.onClick = [this, section] { processor.rollSectionDice (section); };
    addAndMakeVisible (dice);
}

//==============================================================================
void RostverkPanel::resized()
{
    about.setBounds (getLocalBounds());
    // A fixed layout for the 1200 x 780 panel. The section rectangles are kept as members because
    // paint draws their frames and titles from them.
    logoArea = { 16, 10, 262, 52 };
    prevButton.setBounds (300, 20, 32, 32);
    presetBox.setBounds (338, 20, 330, 32);
    nextButton.setBounds (674, 20, 32, 32);
    groupDice.setBounds (716, 14, 44, 44);
    undoButton.setBounds (772, 20, 80, 32);
    meterArea = { 880, 42, 110, 20 };

    presetsArea = { 16, 72, 250, 604 };
    textArea = { 278, 72, 906, 208 };
    voiceArea = { 278, 292, 330, 214 };
    pitchArea = { 620, 292, 330, 214 };
    vocoderArea = { 962, 292, 222, 214 };
    effectArea = { 278, 518, 906, 158 };

    // A knob takes its cell whole; a choice box sits in the middle of its cell, 26 pixels high.
    const auto place = [this] (int index, juce::Rectangle<int> cell)
    {
        // A -1 cell places nothing.
        if (index < 0)
            return;
        // The knob slot is checked first; an index with neither a knob nor a box places nothing.
        if (auto& knob = knobs[(size_t) index])
            knob->setBounds (cell);
        else if (auto& box = choiceBoxes[(size_t) index])
            box->setBounds (cell.getX() + 3, cell.getY() + (cell.getHeight() - choiceBoxHeight) / 2, cell.getWidth() - 6, choiceBoxHeight);
    };

    // The play box sits above the meter, outside every section grid, so it is placed directly.
    if (auto& playBox = choiceBoxes[ParamIndex::play])
        playBox->setBounds (880, 12, 110, 24);
    place (ParamIndex::vol, { 1010, 4, 80, 62 });
    place (ParamIndex::oct, { 1096, 4, 80, 62 });

    const auto placeDice = [] (DiceButton& dice, juce::Rectangle<int> area, int offset)
    {
        // Each section's dice is 20 x 20 pixels, 7 pixels below the section's top, at that
        // section's offset from its left edge.
        dice.setBounds (area.getX() + offset, area.getY() + 7, 20, 20);
    };
    placeDice (rhythmDice, textArea, 52);
    placeDice (voiceDice, voiceArea, 52);
    placeDice (pitchDice, pitchArea, 86);
    placeDice (vocoderDice, vocoderArea, 84);
    placeDice (effectDice, effectArea, 66);

    // Three columns of 71 x 25 buttons, 75 and 29 pixels apart: button 4 goes to column 1, row 1,
    // at (105, 137).
    for (int i = 0; i < groupButtons.size(); ++i)
        groupButtons[i]->setBounds (30 + 75 * (i % 3), 108 + 29 * (i / 3), 71, 25);
    // The list starts 174 pixels below the section's top, under the group buttons and the group
    // description that paint draws at 152.
    presetList.setBounds (presetsArea.getX() + 8, presetsArea.getY() + 174, presetsArea.getWidth() - 16, presetsArea.getHeight() - 182);

    {
        const auto a = textArea;
        // The box gives up 260 pixels on the right for the word dice and FRYS: 906 wide leaves
        // 646.
        textBox.setBounds (a.getX() + 12, a.getY() + 32, a.getWidth() - 260, 40);
        wordDiceButton.setBounds (a.getRight() - 240, a.getY() + 32, 136, 40);
        frysButton.setBounds (a.getRight() - 98, a.getY() + 32, 86, 40);
        rhythmRow.setBounds (a.getX() + 12, a.getY() + 80, a.getWidth() - 24, 36);

        // A 2 x 2 grid for rytm, div, bars and lang, in textChoiceCells order.
        const juce::Rectangle<int> choiceCells[] = {
            { a.getX() + 12, a.getY() + 124, 124, 36 }, { a.getX() + 136, a.getY() + 124, 104, 36 },
            { a.getX() + 12, a.getY() + 164, 124, 36 }, { a.getX() + 136, a.getY() + 164, 104, 36 },
        };
        for (size_t k = 0; k < std::size (textChoiceCells); ++k)
            place (textChoiceCells[k], choiceCells[k]);

        // Six knob columns to the right of the choice cells: (906 - 264) / 6 = 107 pixels each.
        const int cellWidth = (a.getWidth() - 264) / 6;
        for (int k = 0; k < (int) std::size (rhythmKnobs); ++k)
            place (rhythmKnobs[k], { a.getX() + 252 + cellWidth * k, a.getY() + 120, cellWidth, 84 });
    }

    // RÖST and TONHÖJD: a row of three choice boxes over a grid of four columns.
    const auto placeRowAndGrid = [&place] (juce::Rectangle<int> a, const int (&rowCells)[3], const int (&grid)[6])
    {
        // Example for a 330-pixel section: the three row boxes get (330 - 24) / 3 = 102 pixels
        // each.
        const int rowWidth = (a.getWidth() - 24) / 3;
        for (int k = 0; k < 3; ++k)
            place (rowCells[k], { a.getX() + 12 + rowWidth * k, a.getY() + 36, rowWidth, 32 });

        // The grid cells get 306 / 4 = 76 pixels. Six indices in four columns fill one row of four
        // and a second row of two.
        const int cellWidth = juce::jmax (a.getWidth() - 24, 0) / 4;
        for (int j = 0; j < 6; ++j)
            place (grid[j], { a.getX() + 12 + cellWidth * (j % 4), a.getY() + 72 + 70 * (j / 4), cellWidth, 70 });
    };
    placeRowAndGrid (voiceArea, voiceRow, voiceGrid);
    placeRowAndGrid (pitchArea, pitchRow, pitchGrid);

    {
        const auto a = vocoderArea;
        // (222 - 16) / 3 = 68 pixels; the five cells make a row of three and a row of two, 86
        // pixels high.
        const int cellWidth = juce::jmax (a.getWidth() - 16, 0) / 3;
        for (int c = 0; c < (int) std::size (vocoderGrid); ++c)
            place (vocoderGrid[c], { a.getX() + 8 + cellWidth * (c % 3), a.getY() + 34 + 86 * (c / 3), cellWidth, 86 });
    }

    {
        const auto a = effectArea;
        place (ParamIndex::tone, { a.getX() + 12, a.getY() + 40, 112, 32 });
        place (ParamIndex::ekodiv, { a.getX() + 12, a.getY() + 100, 112, 32 });
        // (906 - 142) / 7 = 109 pixels per column, to the right of the tone and ekodiv boxes.
        const int cellWidth = (a.getWidth() - 142) / 7;
        for (int n = 0; n < (int) std::size (effectGrid); ++n)
            place (effectGrid[n], { a.getX() + 130 + cellWidth * (n % 7), a.getY() + 10 + 73 * (n / 7), cellWidth, 73 });
    }

    keyboard.setBounds (16, 688, 1168, 84);
    // Setting the width lays the keyboard out again: only when it really changes.
    if (std::abs (keyboard.getKeyWidth() - keyWidth) > std::numeric_limits<float>::epsilon())
        keyboard.setKeyWidth (keyWidth);
    // Applied after the key width, so the keyboard starts at this key whatever width layout ran.
    keyboard.setLowestVisibleKey (lowestVisibleKey);
}

void RostverkPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);

    // A very faint accent line on every third pixel row, over the whole panel.
    g.setColour (palette::accent.withAlpha (0.025f));
    for (int y = 0; y < panelHeight; y += scanLineSpacing)
        g.fillRect (0, y, panelWidth, 1);

    g.setColour (palette::accent);
    g.setFont (juce::Font (40.0f, juce::Font::bold).withHorizontalScale (0.82f));
    g.drawText (sprak::translate ("ROSTVERK"),
                juce::Rectangle<int> (logoArea.getX() + 30, logoArea.getY(), juce::jmax (logoArea.getWidth() - 30, 0), juce::jmax (logoArea.getHeight() - 14, 0)),
                juce::Justification::centredLeft, true);

    const juce::Point<float> logoCentre ((float) logoArea.getX() + 10.0f, (float) logoArea.getY() + 19.0f);
    for (int k = 0; k < 3; ++k)
    {
        juce::Path arc;
        // Three concentric arcs of radius 5, 10 and 15 around the logo's dot, fading from full
        // alpha by a quarter per ring.
        arc.addCentredArc (logoCentre.x, logoCentre.y, 5.0f + 5.0f * (float) k, 5.0f + 5.0f * (float) k, 0.0f, 0.35f, 2.8f, true);
        g.setColour (palette::amber.withAlpha (1.0f - 0.25f * (float) k));
        g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    g.setColour (palette::amber);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (logoCentre));

    g.setColour (palette::accent);
    g.setFont (juce::Font (9.0f));
    g.drawText (sprak::translate (utf8 ("GJUTERIET · ZIRKOFON AUDIO")),
                juce::Rectangle<int> (logoArea.getX(), logoArea.getBottom() - 14, logoArea.getWidth(), 14),
                juce::Justification::centredLeft, true);

    // The note is translated whole, and no key of the table: it reads "205 ljud" in either language.
    drawSectionBox (g, presetsArea, utf8 ("SÄNDNINGAR"), juce::String ((int) getFactoryBank().size()) + " ljud");
    // Titles and subtitles are passed untranslated; drawSectionBox translates them.
    drawSectionBox (g, textArea, "TEXT", utf8 ("-  paus     *  stamning     ~  dra ut     !  hårt     ?  fråga"));
    drawSectionBox (g, voiceArea, utf8 ("RÖST"), {});
    drawSectionBox (g, pitchArea, utf8 ("TONHÖJD"), {});
    drawSectionBox (g, vocoderArea, "VOCODER", {});
    drawSectionBox (g, effectArea, "EFFEKT", {});

    g.setColour (palette::muted);
    g.setFont (juce::Font (11.0f));
    g.drawText (groupDescription (shownGroup),
                juce::Rectangle<int> (presetsArea.getX() + 12, presetsArea.getY() + 152, presetsArea.getWidth() - 24, 16),
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (8.5f, juce::Font::bold));
    // Each choice box except play gets its parameter's label in a 10-pixel strip just above it.
    for (int i = 0; i < numParams; ++i)
    {
        const auto& box = choiceBoxes[(size_t) i];
        if (box == nullptr || i == ParamIndex::play)
            continue;
        g.drawText (sprak::translate (utf8 (row (i).label)),
                    juce::Rectangle<int> (box->getX(), box->getY() - 11, box->getWidth(), 10),
                    juce::Justification::centred, true);
    }

    // The meter's caption and colour both switch while the decayed gain reduction stays above the
    // threshold.
    const bool limiting = reductionMeter > reductionShown;
    auto meter = meterArea;
    g.setFont (juce::Font (9.0f));
    g.drawText (sprak::translate (limiting ? utf8 ("NIVÅ · VENTIL") : utf8 ("NIVÅ")),
                meter.removeFromTop (juce::jmin (meter.getHeight(), 11)), juce::Justification::centredLeft, true);

    const auto bar = meter.withHeight (juce::jmin (meter.getHeight(), 7)).toFloat();
    g.setColour (palette::border);
    g.fillRoundedRectangle (bar, 3.0f);
    // A silent or zero level reads as the -60 dB floor instead of taking the log of zero.
    const float db = levelMeter > 0.0f ? juce::jmax (20.0f * std::log10 (levelMeter), meterFloorDb) : meterFloorDb;
    // Example: a level of 0.1 is -20 dB, which fills (-20 + 60) / 60 ≈ two thirds of the bar; 1.0
    // or more fills it all.
    const float fill = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
    g.setColour (limiting ? palette::amber : palette::accent);
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * fill), 3.0f);
}

//==============================================================================
void RostverkPanel::timerCallback()
{
    // 1. The sound display follows the processor's current sound.
    const int preset = processor.currentPreset.load();
    const int randomSounds = processor.randomSoundCount.load();
    // The random-sound count is compared too, because a second random sound keeps preset at -1 and
    // would otherwise go unshown.
    if (preset != lastPresetShown || randomSounds != lastRandomSoundCount)
    {
        lastPresetShown = preset;
        lastRandomSoundCount = randomSounds;
        const auto group = processor.getCurrentGroup();

        // A factory sound selects its menu ID; a random sound, numbered below 0, shows a caption
        // with its group in the box.
        if (preset >= 0)
            presetBox.setSelectedId (preset + 1, juce::dontSendNotification);
        else
            presetBox.setText (sprak::translate (utf8 ("Slumpat ljud · ")) + group, juce::dontSendNotification);

        if (group != shownGroup)
            selectGroup (group);

        // indexOf gives -1 for a random sound, so the list does not scroll.
        const int rowOfPreset = shownPresets.indexOf (preset);
        if (rowOfPreset >= 0)
            presetList.scrollToEnsureRowIsOnscreen (rowOfPreset);
        presetList.repaint();
    }

    // 2. to 3. and 6. Text and undo history: a host may change them from another thread, so
    // they are read, and the typed text handed over, under the processor's state lock.
    {
        // The lock also covers the hand-over of typed text below.
        const auto read = processor.readState();

        if (typing)
        {
            if (++typingTicks > typingPauseTicks)
            {
                processor.setText (textBox.getText(), true);
                typing = false;
            }
        }
        else
        {
            // Called only while no typed text is pending.
            processor.followTextLanguage();
        }

        const int generation = processor.scoreGeneration.load();
        if (generation != lastTextGeneration)
        {
            lastTextGeneration = generation;
            // The box is never overwritten while typing is pending, and not at all when it already
            // holds the processor's text.
            if (! typing && textBox.getText() != processor.text)
                textBox.setText (processor.text, false);
        }

        undoButton.setEnabled (! processor.undoHistory.empty());
    }

    // The row repaints itself only when its syllable or generation has changed.
    rhythmRow.refresh();
    dimUnusedKnobs();

    const float peak = processor.outputPeak.load();
    const float reduction = processor.gainReduction.load();
    // Each meter jumps up to a new peak at once and otherwise falls by the meterFall factor per
    // tick.
    levelMeter = peak > levelMeter ? peak : levelMeter * meterFall;
    reductionMeter = reduction > reductionMeter ? reduction : reductionMeter * meterFall;
    repaint (meterArea);
}

float RostverkPanel::readParameter (int index) const
{
    // A parameter ID that the state does not know reads as 0.
    if (auto* value = processor.apvts.getRawParameterValue (row (index).id))
        return value->load();
    return 0.0f;
}

void RostverkPanel::dimUnusedKnobs()
{
    // Choice parameters hold their choice index as a float; rounding gives the index to compare.
    const bool euclid = roundHalfAway (readParameter (ParamIndex::rytm)) == euclidRhythm;
    for (const int i : { (int) ParamIndex::hits, (int) ParamIndex::steps })
        if (auto& knob = knobs[(size_t) i])
            setAlphaIfChanged (*knob, euclid ? 1.0f : dimmedAlpha);

    // The vocoder knobs stay fully lit when either the route or the input brings the vocoder into
    // use.
    const bool vocoder = roundHalfAway (readParameter (ParamIndex::route)) == vocoderRoute
                      || roundHalfAway (readParameter (ParamIndex::input)) == audioInput;
    for (const int i : vocoderGrid)
        if (auto& knob = knobs[(size_t) i])
            setAlphaIfChanged (*knob, vocoder ? 1.0f : dimmedAlpha);
}

void RostverkPanel::rollWords()
{
    const auto phrase = processor.makeTechnoPhrase();
    processor.setText (phrase, true);   // snapshot, text, parse and hand-over, unless nothing changes
    textBox.setText (phrase, false);
    // setText with false sends no change notice, so typing stays false; any pause still running
    // for older typed text is dropped with it.
    typing = false;
}

//==============================================================================
void RostverkPanel::selectGroup (const juce::String& group)
{
    // shownPresets holds bank indices in bank order; it is rebuilt whole on every call.
    shownGroup = group;
    shownPresets.clearQuick();
    const auto& bank = getFactoryBank();
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].group == group)
            shownPresets.add ((int) i);

    // By the group each button stands for: its caption may be translated.
    for (auto* button : groupButtons)
        button->setToggleState (button->getName() == group, juce::dontSendNotification);

    // The list has to re-read its row count from getNumRows after the rebuild.
    presetList.updateContent();
    presetList.repaint();
    // Only the section is repainted, for the group description drawn in paint.
    repaint (presetsArea);
}

void RostverkPanel::stepPreset (int direction)
{
    const int n = (int) getFactoryBank().size();
    const int current = processor.currentPreset.load();
    int target = current;

    // With a non-factory sound the direction is ignored. Index 0 is used when no factory sound
    // belongs to the group.
    if (current < 0)
    {
        // A sound that is no factory sound: start at the first sound of its group.
        const auto group = processor.getCurrentGroup();
        const auto& bank = getFactoryBank();
        target = 0;
        for (size_t i = 0; i < bank.size(); ++i)
            if (bank[i].group == group)
            {
                target = (int) i;
                break;
            }
    }
    else if (n > 0)
    {
        // Wraps at both ends: with 205 sounds, stepping back from 0 gives 204, and stepping on
        // from 204 gives 410 % 205 = 0. An empty bank leaves the target unchanged.
        target = (n + current + direction) % n;
    }

    processor.selectPreset (target);
}

void RostverkPanel::fillPresetMenu()
{
    presetBox.clear (juce::dontSendNotification);
    juce::String heading;
    const auto& bank = getFactoryBank();
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& preset = bank[i];
        // A heading is added wherever the group differs from the previous sound's, so a group that
        // reappears further down the bank gets a second heading.
        if (preset.group != heading)
        {
            heading = preset.group;
            presetBox.addSectionHeading (heading + sprak::translate (utf8 ("  ·  ")) + groupDescription (heading));
        }
        // An unnamed sound gets no item, which leaves a gap in the IDs; the other IDs stay bank
        // index + 1.
        if (preset.name.isNotEmpty())
            presetBox.addItem (preset.name, (int) i + 1);
    }
}

//==============================================================================
int RostverkPanel::getNumRows()
{
    return shownPresets.size();
}

void RostverkPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    // Rows outside the shown list draw nothing.
    if (rowNumber < 0 || rowNumber >= shownPresets.size())
        return;

    const int preset = shownPresets[rowNumber];
    // The row holding the processor's current sound is drawn lit; every other even row gets a
    // faint band.
    const bool current = preset == processor.currentPreset.load();
    const juce::Rectangle<int> inner (2, 1, juce::jmax (width - 4, 0), juce::jmax (height - 2, 0));

    if (current)
    {
        g.setColour (palette::accent.withAlpha (0.9f));
        g.fillRoundedRectangle (inner.toFloat(), 3.0f);
    }
    else if (rowNumber % 2 == 0)
    {
        g.setColour (palette::panel.withAlpha (0.5f));
        g.fillRoundedRectangle (inner.toFloat(), 3.0f);
    }

    // A number column at most 28 pixels wide, then the name in the remaining width.
    const int numberWidth = juce::jmin (inner.getWidth(), 28);
    g.setColour (current ? palette::background : palette::muted);
    g.setFont (juce::Font (10.0f));
    // The number counts within the group, not the bank: row 4 shows 05.
    g.drawText (juce::String (rowNumber + 1).paddedLeft ('0', 2), inner.withWidth (numberWidth), juce::Justification::centred, false);

    const auto& bank = getFactoryBank();
    // An index outside the bank draws an empty name.
    const auto name = juce::isPositiveAndBelow (preset, (int) bank.size()) ? bank[(size_t) preset].name : juce::String();
    g.setColour (current ? palette::background : palette::text);
    g.setFont (juce::Font (13.0f, current ? juce::Font::bold : juce::Font::plain));
    g.drawText (name, inner.withTrimmedLeft (numberWidth), juce::Justification::centredLeft, true);
}

void RostverkPanel::listBoxItemClicked (int rowNumber, const juce::MouseEvent&)
{
    // A click only asks the processor for the sound; the list follows on the next tick once
    // currentPreset changes.
    if (juce::isPositiveAndBelow (rowNumber, shownPresets.size()))
        processor.selectPreset (shownPresets[rowNumber]);
}

void RostverkPanel::mouseDown (const juce::MouseEvent& event)
{
    // Only a click inside the logo area opens the overlay, brought in front of every other child.
    if (logoArea.contains (event.getPosition()))
    {
        about.setVisible (true);
        about.toFront (false);
    }
}
