#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A card about the instrument over a darkened panel. It starts hidden; the owner gives it the
    whole panel, then shows it and brings it to the front. Any click on it hides it again. */
class AboutOverlay : public juce::Component
{
public:
    /** The product name, and its one-line description (already translated) with the version. */
    AboutOverlay (const juce::String& productName, const juce::String& description);
    ~AboutOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String title;
    juce::String subtitle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};

/** The story on the card: plain runs in the text colour, names in bold green, each run in the
    interface language. */
juce::AttributedString makeAboutBody();
