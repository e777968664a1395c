#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RostverkProcessor;

/** The editor's one content component, built from the processor's current state and rebuilt on
    every change of the interface language. */
class RostverkPanel : public juce::Component
{
public:
    explicit RostverkPanel (RostverkProcessor&);
    ~RostverkPanel() override;

    void paint (juce::Graphics&) override;

    RostverkProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RostverkPanel)
};
