#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/KeyboardKeeper.h"
#include "editor/RostverkPanel.h"
#include "editor/UiLanguage.h"
#include "platform/XErrors.h"

#include <memory>

class RostverkProcessor;

/** The instrument's fixed 1200 x 780 window: the panel, and above it the SV/EN toggle. The first
    editor of a process chooses the interface language (stored choice, else the system's); the
    toggle flips it, stores it and rebuilds the panel. */
class RostverkEditor : public juce::AudioProcessorEditor
{
public:
    explicit RostverkEditor (RostverkProcessor&);
    ~RostverkEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Replaces the panel with a new one built from the processor's current state. */
    void rebuildPanel();

    /** The toggle's click: the other language, stored at once; the panel is rebuilt afterwards,
        never inside the click. */
    void toggleLanguage();

    RostverkProcessor& processor;
    std::unique_ptr<RostverkPanel> panel;
    sprak::Knapp languageButton;
    /** After every click or pick in the window, typing goes to the text box again. */
    KeyboardKeeper keyboardKeeper { *this, [this] { return panel != nullptr ? &panel->textBox : nullptr; } };

private:
    // From before the window is first shown until after its native window is gone.
    platform::XErrorShield xErrorShield;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RostverkEditor)
};
