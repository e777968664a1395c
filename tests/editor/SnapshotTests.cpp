/*
 * Writes pictures to look at rather than asserting on them: the editor in Swedish and in English,
 * the about card over each, and a sheet of widgets. Each pass sets the locale environment before
 * building an editor, then asserts the language the editor chose, so a picture can never carry the
 * wrong language. The about card is painted into the editor's own snapshot, so its picture shows
 * the card over the editor. The widget sheet reuses the same processor, whose parameters the knobs
 * attach to.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/AboutOverlay.h"
#include "editor/DiceButton.h"
#include "editor/Knob.h"
#include "editor/RostverkEditor.h"
#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"
#include "processor/RostverkProcessor.h"

// Pictures of the editor for review, written to the build folder's snapshots/.

using namespace editortest;

namespace
{
    /** The widgets of the panel side by side, drawn with the look and feel. */
    juce::Image paintWidgetSheet (RostverkProcessor& processor)
    {
        RostverkLnF lookAndFeel;
        juce::Component sheet;
        // Set on the sheet before any child is added, so the knobs, dice, buttons and combo box
        // all draw with it.
        sheet.setLookAndFeel (&lookAndFeel);
        sheet.setSize (720, 300);

        struct KnobCase { const char* id; float value; juce::Colour colour; };
        const KnobCase knobCases[] = {
            { "gate", 0.1f, palette::amber }, { "swing", 0.3f, palette::amber }, { "formant", 0.0f, palette::accent },
            { "oct", 1.0f, palette::accent }, { "vol", 6.0f, juce::Colour (0xff8fb3c9) }, { "bands", 20.0f, palette::accent },
        };
        std::vector<std::unique_ptr<Knob>> knobs;
        for (const auto& c : knobCases)
        {
            auto knob = makeKnob();
            auto* parameter = processor.apvts.getParameter (c.id);
            // Each knob is attached to the processor's parameter of that id and labelled with the
            // parameter's name, at most 100 characters long.
            knob->attach (processor.apvts, c.id, parameter->getName (100));
            knob->slider.setColour (juce::Slider::rotarySliderFillColourId, c.colour);
            knob->slider.setValue (c.value, juce::sendNotificationSync);
            knob->setBounds (20 + 80 * (int) knobs.size(), 40, 76, 84);
            sheet.addAndMakeVisible (*knob);
            knobs.push_back (std::move (knob));
        }
        // The last knob is disabled so the sheet also shows the disabled look.
        knobs.back()->setEnabled (false);

        std::vector<std::unique_ptr<DiceButton>> dice;
        for (int face = 1; face <= 6; ++face)
        {
            auto die = std::make_unique<DiceButton> (juce::String());
            die->face = face;
            die->setBounds (22 + 30 * (face - 1), 196, 20, 20);
            sheet.addAndMakeVisible (*die);
            dice.push_back (std::move (die));
        }

        // The labels go through `sprak::translate`, so the sheet follows the language of the pass
        // it is drawn in.
        juce::TextButton undo (sprak::translate (utf8 ("ÅNGRA"))), freeze (sprak::translate ("FRYS"));
        freeze.setToggleState (true, juce::dontSendNotification);
        undo.setBounds (220, 190, 80, 32);
        freeze.setBounds (310, 190, 86, 32);
        juce::ComboBox box;
        box.addItemList ({ sprak::translate ("Takt"), sprak::translate ("Fras") }, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (410, 193, 110, 26);
        for (auto* c : std::initializer_list<juce::Component*> { &undo, &freeze, &box })
            sheet.addAndMakeVisible (c);

        // The section boxes are drawn onto the background first, then the sheet's widgets are
        // painted over them.
        auto image = imageFilledWith (720, 300, palette::background);
        {
            juce::Graphics g (image);
            drawSectionBox (g, { 10, 10, 700, 130 }, utf8 ("RÖST"), {});
            drawSectionBox (g, { 10, 140, 700, 150 }, "TEXT", utf8 ("-  paus     *  stamning     ~  dra ut     !  hårt     ?  fråga"));
            sheet.paintEntireComponent (g, false);
        }
        sheet.setLookAndFeel (nullptr);
        return image;
    }
}

TEST (Snapshots, EditorInBothLanguagesTheAboutCardAndTheWidgets)
{
    ScopedInterfaceLanguage savedLanguage;
    ScopedHome home;
    RostverkProcessor processor;

    for (const bool english : { false, true })
    {
        // The editor is built after the environment is set, inside the pass, and the assert checks
        // that it picked up the language.
        const ScopedEnvironment environment (locale (english ? "en_US.UTF-8" : "sv_SE.UTF-8"));
        RostverkEditor editor (processor);
        ASSERT_EQ (sprak::interfaceIsEnglish(), english);
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        writePng (image, english ? "editor-en.png" : "editor-sv.png");

        // The card is sized to the editor and painted over the snapshot just written, so
        // `about-*.png` shows it over the editor.
        AboutOverlay about ("ROSTVERK", sprak::translate (utf8 ("Röstmaskin: text, vocoder, talkbox och autotune")) + utf8 (" · v0.2"));
        about.setSize (editor.getWidth(), editor.getHeight());
        {
            juce::Graphics g (image);
            about.paintEntireComponent (g, false);
        }
        writePng (image, english ? "about-en.png" : "about-sv.png");

        writePng (paintWidgetSheet (processor), english ? "widgets-en.png" : "widgets-sv.png");
    }
}
