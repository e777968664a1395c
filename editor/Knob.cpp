/*
 * Builds rotary knobs and paints each one's caption and value beneath the slider. The slider gets
 * the knob's full height minus a text strip. The strip is 26 px with a caption, split into a 12 px
 * caption row and 14 px for the value, or 13 px for the value alone. attach binds the slider to a
 * parameter and sets the caption, so calling it changes both the layout and the painting.
 */
#include "editor/Knob.h"

#include "editor/RostverkLookAndFeel.h"
#include "editor/Translation.h"

namespace
{
    constexpr int stripWithCaption = 26;
    constexpr int stripValueOnly = 13;
    constexpr int captionRowHeight = 12;
}

std::unique_ptr<Knob> makeKnob()
{
    auto knob = std::make_unique<Knob>();
    auto& slider = knob->slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The arc runs from 1.25π to 2.75π, a sweep of 1.5π (270°), and it stops at the ends rather
    // than wrapping.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    // The value text below the slider changes with the value.
    slider.onValueChange = [owner = knob.get()] { owner->repaint(); };
    knob->addAndMakeVisible (slider);
    return knob;
}

// Members go in reverse order: the attachment before the slider it serves.
Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& newCaption)
{
    // The old attachment is dropped before a new one is made, so two attachments never drive one
    // slider.
    attachment.reset();
    caption = newCaption;

    if (auto* parameter = state.getParameter (parameterID))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
        // The default value comes normalised to 0..1; it is converted to the parameter's own range
        // for the double-click.
        slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    repaint();
}

int Knob::textStripHeight() const
{
    return caption.isNotEmpty() ? stripWithCaption : stripValueOnly;
}

void Knob::resized()
{
    // With a knob 20 px high and a caption, 20 − 26 is clamped to a slider height of 0.
    slider.setBounds (0, 0, getWidth(), juce::jmax (getHeight() - textStripHeight(), 0));
}

void Knob::paint (juce::Graphics& g)
{
    // The strip is at most the knob's height, so a short knob paints its text in whatever height
    // it has.
    auto strip = getLocalBounds().removeFromBottom (juce::jmin (getHeight(), textStripHeight()));

    if (caption.isNotEmpty())
    {
        const auto captionRow = strip.removeFromTop (juce::jmin (strip.getHeight(), captionRowHeight));
        g.setColour (palette::muted);
        g.setFont (juce::Font (9.5f));
        g.drawText (sprak::translate (caption), captionRow, juce::Justification::centred, true);
    }

    g.setColour (palette::text);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (slider.getTextFromValue (slider.getValue()), strip, juce::Justification::centred, true);
}
