#include "editor/RostverkPanel.h"

#include "editor/RostverkLookAndFeel.h"

RostverkPanel::RostverkPanel (RostverkProcessor& p)
    : processor (p)
{
}

RostverkPanel::~RostverkPanel() = default;

void RostverkPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);
}
