#include "editor/RostverkEditor.h"

#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"
#include "processor/RostverkProcessor.h"

namespace
{
    constexpr int editorWidth = 1200, editorHeight = 780;
    const juce::Rectangle<int> languageButtonBounds { 240, 50, 38, 14 };
    const juce::Colour editorBackground { 0xff121314 };
}

RostverkEditor::RostverkEditor (RostverkProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    // The stored choice wins over whatever language this process has in memory.
    sprak::uiLanguageIsEnglish() = sprak::storedLanguageIsEnglish();
    sprak::uiLanguageSet = true;

    rebuildPanel();

    languageButton.activeColour = palette::accent;
    languageButton.onClick = [this] { toggleLanguage(); };
    languageButton.setWantsKeyboardFocus (false);   // typing belongs to the panel's text box
    addAndMakeVisible (languageButton);

    setSize (editorWidth, editorHeight);
}

RostverkEditor::~RostverkEditor() = default;

void RostverkEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorBackground);
}

void RostverkEditor::resized()
{
    if (panel != nullptr)
        panel->setBounds (getLocalBounds());
    languageButton.setBounds (languageButtonBounds);
}

// A VST3 host that attaches the window hands its run loop to the plug-in: from then on the message
// thread is the host's, and the host hears at once what changed while no window was open (a host
// may open and close a window without running its loop in between).
void RostverkEditor::parentHierarchyChanged()
{
    if (getPeer() != nullptr)
        processor.tellHostOnItsThread();
}

void RostverkEditor::rebuildPanel()
{
    // The click on the language toggle left the keyboard with the old panel's text box; typing
    // goes on in the new one.
    const bool panelHadKeyboard = panel != nullptr && panel->hasKeyboardFocus (true);

    panel.reset();
    panel = std::make_unique<RostverkPanel> (processor);
    sprak::translateComponentTree (*panel);
    addAndMakeVisible (*panel);

    languageButton.toFront (false);
    languageButton.repaint();

    if (getWidth() > 0)
        resized();

    if (panelHadKeyboard && panel->isShowing())
        panel->textBox.grabKeyboardFocus();
}

void RostverkEditor::toggleLanguage()
{
    const bool english = ! sprak::interfaceIsEnglish();
    sprak::uiLanguageIsEnglish() = english;
    sprak::uiLanguageSet = true;
    sprak::storeLanguage (english);

    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<RostverkEditor> (this)]
    {
        if (editor != nullptr)
            editor->rebuildPanel();
    });
}
