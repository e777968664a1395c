#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A rotary control for one float or int parameter, with its caption and its value text painted
    below it. The owner sets the tooltip and the value-arc colour on `slider`. */
class Knob : public juce::Component
{
public:
    ~Knob() override;

    /** Binds the slider to a parameter of the state (ranges, value texts, host gestures and a
        double-click back to the default). An ID that the state does not know leaves the knob
        unbound; the caption, a Swedish text translated when painted, is kept either way. */
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& newCaption);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider slider;
    juce::String caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    /** Height of the text strip below the slider: caption and value, or the value alone. */
    int textStripHeight() const;

    JUCE_LEAK_DETECTOR (Knob)
};

/** A new knob: a rotary slider without text box from half past seven to half past four. */
std::unique_ptr<Knob> makeKnob();
