#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/AboutOverlay.h"
#include "editor/DiceButton.h"
#include "editor/Knob.h"
#include "editor/PagedComboBox.h"
#include "editor/RhythmRow.h"
#include "editor/RostverkLookAndFeel.h"
#include "engine/params/ParamTable.h"

#include <array>
#include <memory>
#include <vector>

class RostverkProcessor;

/** The editor's one content component: every control of the instrument on a fixed 1200 x 780
    surface. Built from the processor's current state and rebuilt on every change of the interface
    language. A 33 ms timer keeps the display in step with the processor and hands typed text over
    after a pause; the panel changes sounds and texts only through the processor's own calls. */
class RostverkPanel : public juce::Component,
                      public juce::Timer,
                      public juce::ListBoxModel
{
public:
    explicit RostverkPanel (RostverkProcessor&);

    /** Text typed less than a pause before is handed to the processor first, as on Return. */
    ~RostverkPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Lists the sounds of a voice group and highlights its button; loads nothing. */
    void selectGroup (const juce::String& group);

    /** The previous (-1) or next (+1) factory sound over the whole bank, wrapping at both ends. */
    void stepPreset (int direction);

    /** The sound menu: each voice group under its heading; item id = bank index + 1. */
    void fillPresetMenu();

    void setUpChoiceBox (juce::ComboBox&, int parameterIndex);
    void setUpSectionDice (DiceButton&, int section, juce::Colour);

    RostverkProcessor& processor;
    RostverkLnF lookAndFeel;
    juce::Rectangle<int> logoArea;
    juce::TextButton prevButton, nextButton, undoButton;
    PagedComboBox presetBox;          // 205 sounds: its list opens as a page of the window
    DiceButton groupDice;
    juce::OwnedArray<juce::TextButton> groupButtons;
    juce::ListBox presetList;
    juce::String shownGroup;
    juce::Array<int> shownPresets;
    juce::TextEditor textBox;
    juce::TextButton wordDiceButton, frysButton;
    RhythmRow rhythmRow;
    bool typing = false;              // the text box holds text the processor has not taken yet
    int32_t typingTicks = 0;          // timer ticks since the last keystroke
    int32_t lastTextGeneration = -1;  // scoreGeneration the text box was last brought in line with
    std::array<std::unique_ptr<Knob>, numParams> knobs;                // by parameter index
    std::array<std::unique_ptr<juce::ComboBox>, numParams> choiceBoxes; // by parameter index
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> choiceAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> frysAttachment;
    DiceButton rhythmDice, pitchDice, voiceDice, vocoderDice, effectDice;
    juce::MidiKeyboardComponent keyboard;
    juce::TooltipWindow tooltipWindow;
    AboutOverlay about;
    juce::Rectangle<int> presetsArea, textArea, voiceArea, pitchArea, vocoderArea, effectArea;
    juce::Rectangle<int> meterArea;
    int32_t lastPresetShown = -2;       // matches no sound, so the first tick refreshes
    int32_t lastRandomSoundCount = -1;
    float levelMeter = 0.0f;            // displayed output peak, linear
    float reductionMeter = 0.0f;        // displayed limiter gain reduction, linear

private:
    /** The plain value of a parameter; a choice reads as its index. */
    float readParameter (int index) const;

    /** The word dice: a new phrase in the text language becomes the text, with an undo snapshot. */
    void rollWords();

    /** Visual only: knobs that the current rhythm mode or voice route does not use fade out. */
    void dimUnusedKnobs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RostverkPanel)
};
