#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class RostverkProcessor;

/** The parsed text as it will be spoken: one box per step event of the processor's working Score,
    a dash for each rest, the syllable the voice started last lit in amber. Passive: the panel
    places it and calls refresh on every tick of its timer. */
class RhythmRow : public juce::Component
{
public:
    explicit RhythmRow (RostverkProcessor&);
    ~RhythmRow() override;

    /** Repaints the row when the engine's current syllable or the processor's text generation
        has changed since the last repaint request. */
    void refresh();

    void paint (juce::Graphics&) override;

    RostverkProcessor& processor;
    int32_t lastSyllable = -2;     // matches no real syllable, so the first refresh repaints
    int32_t lastGeneration = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RhythmRow)
};
