/*
 * Checks the editor's two custom widgets. Knob places its slider below room for a caption and
 * value text, and attach binds that slider to a named parameter of the processor's state,
 * replacing any earlier binding. DiceButton shows one to six pips, rolls a different face on each
 * asynchronous click, and paints its outline, fill and pips with colours and sizes that depend on
 * hover and press. The paint tests draw it over black and sample fixed pixels.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/DiceButton.h"
#include "editor/Knob.h"
#include "editor/RostverkLookAndFeel.h"
#include "processor/RostverkProcessor.h"

#include <array>

using namespace editortest;

namespace
{
    // Shortens access to a parameter's descriptor row by index.
    const ParamDescriptor& row (int index) { return getParamDescriptors()[index]; }
}

TEST (Knob, SliderLeavesRoomForCaptionAndValue)
{
    struct Case { int height; const char* caption; int sliderHeight; };
    // The slider gets the height left after the text. 62 minus 12 caption pixels and 14 value
    // pixels gives 36, and with no caption 62 minus 13 gives 49. When the text needs more than the
    // height, as at 20 or 10 pixels, the slider height clamps to 0 instead of going negative.
    const Case cases[] = {
        { 62, "LJUS", 36 },   // 12 pixels of caption over 14 of value text
        { 62, "", 49 },       // the value text alone: 13 pixels
        { 20, "LJUS", 0 },
        { 10, "", 0 },
    };
    for (const auto& c : cases)
    {
        auto knob = makeKnob();
        knob->caption = c.caption;
        knob->setBounds (0, 0, 80, c.height);
        // In each case the slider spans the full width and starts at the top.
        EXPECT_EQ (knob->slider.getBounds(), juce::Rectangle<int> (0, 0, 80, c.sliderHeight)) << c.height << " " << c.caption;
    }
}

TEST (Knob, IsARotaryControlWithoutTextBox)
{
    auto knob = makeKnob();
    EXPECT_EQ (knob->slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob->slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = knob->slider.getRotaryParameters();
    EXPECT_NEAR (rotary.startAngleRadians, 3.9269908f, 1.0e-6f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.6393798f, 1.0e-6f);
    // The pointer stops at either end of its arc instead of wrapping around.
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_TRUE (knob->slider.isVisible());
    EXPECT_EQ (knob->slider.getParentComponent(), knob.get());
}

TEST (Knob, AttachBindsTheParameterWithItsDefaultAndValueTexts)
{
    RostverkProcessor processor;
    auto knob = makeKnob();
    // The caption passed in replaces the knob's caption; here it is the gate label.
    knob->attach (processor.apvts, "gate", utf8 (row (ParamIndex::gate).label));

    ASSERT_NE (knob->attachment, nullptr);
    EXPECT_EQ (knob->caption, utf8 ("LÄNGD"));
    EXPECT_NEAR (knob->slider.getMinimum(), 0.1, 1.0e-6);
    EXPECT_DOUBLE_EQ (knob->slider.getMaximum(), 1.0);
    EXPECT_TRUE (knob->slider.isDoubleClickReturnEnabled());
    // The range and the double-click value come from the parameter, so a double-click returns the
    // knob to the parameter's default.
    EXPECT_NEAR (knob->slider.getDoubleClickReturnValue(), 0.85, 1.0e-6);

    auto* parameter = processor.apvts.getParameter ("gate");
    // The slider's value text is the parameter's own text.
    EXPECT_EQ (knob->slider.getTextFromValue (knob->slider.getValue()), parameter->getCurrentValueAsText());

    // A synchronous change reaches the processor's raw value at once through the attachment.
    knob->slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (processor.rawParams[ParamIndex::gate]->load(), 0.5f, 1.0e-6f);
}

TEST (Knob, AnUnknownParameterLeavesTheKnobUnboundButCaptioned)
{
    RostverkProcessor processor;
    auto knob = makeKnob();
    // An id the state does not know leaves no attachment and no double-click default, yet the
    // caption is still set.
    knob->attach (processor.apvts, "nonesuch", "TEXT");
    EXPECT_EQ (knob->attachment, nullptr);
    EXPECT_FALSE (knob->slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob->caption, "TEXT");
}

TEST (Knob, ASecondAttachReplacesTheFirst)
{
    RostverkProcessor processor;
    auto knob = makeKnob();
    knob->attach (processor.apvts, "gate", "A");
    knob->attach (processor.apvts, "swing", "B");

    // Only the second binding remains: moving the slider changes swing and leaves gate as it was.
    const float gateBefore = processor.rawParams[ParamIndex::gate]->load();
    knob->slider.setValue (0.4, juce::sendNotificationSync);
    EXPECT_NEAR (processor.rawParams[ParamIndex::swing]->load(), 0.4f, 1.0e-6f);
    EXPECT_EQ (processor.rawParams[ParamIndex::gate]->load(), gateBefore);
}

TEST (DiceButton, NameCursorAndTooltip)
{
    {
        ScopedInterfaceLanguage swedish (false);
        DiceButton dice ({});
        EXPECT_EQ (dice.getName(), "dice");
        EXPECT_EQ (dice.getTooltip(), "Slumpa");
        EXPECT_EQ (dice.colour, palette::accent);
        // The starting face may be any of the six.
        EXPECT_GE (dice.face, 1);
        EXPECT_LE (dice.face, 6);
        EXPECT_EQ (DiceButton ("Slumpa RYTM").getTooltip(), "Slumpa RYTM");
    }
    ScopedInterfaceLanguage english (true);
    EXPECT_EQ (DiceButton ({}).getTooltip(), "Randomize");
}

TEST (DiceButton, ARollAlwaysShowsAnotherFaceAndEveryOtherFaceEquallyOften)
{
    // A fixed seed makes the 1000 rolls repeatable.
    juce::Random::getSystemRandom().setSeed (20240611);
    DiceButton dice ({});
    // Indexed directly by face number, so row and column 0 stay unused.
    std::array<std::array<int, 7>, 7> transitions {};

    for (int roll = 0; roll < 1000; ++roll)
    {
        const int before = dice.face;
        dice.triggerClick();   // asynchronous: the click arrives with the next messages
        dispatchPendingMessages();
        ASSERT_GE (dice.face, 1);
        ASSERT_LE (dice.face, 6);
        // Counts each move from one face to the next.
        ++transitions[(size_t) before][(size_t) dice.face];
    }

    // Chi-square of each face's followers against five equal chances, summed over the six faces
    // (24 degrees of freedom; 51.2 is the 0.999 quantile).
    double chiSquare = 0.0;
    for (size_t from = 1; from <= 6; ++from)
    {
        // A roll never repeats the face it left.
        EXPECT_EQ (transitions[from][from], 0) << "face " << from << " followed itself";
        int total = 0;
        for (size_t to = 1; to <= 6; ++to)
            total += transitions[from][to];
        // Each face has five possible followers, so each follower is expected on a fifth of that
        // face's rolls.
        const double expected = total / 5.0;
        for (size_t to = 1; to <= 6; ++to)
            if (to != from && expected > 0.0)
                chiSquare += (transitions[from][to] - expected) * (transitions[from][to] - expected) / expected;
    }
    EXPECT_LT (chiSquare, 51.2);
}

namespace
{
    // A 40 x 40 die: side 38 from (1, 1); pips at these fractions of the side.
    struct PipPlace { const char* name; float x, y; };
    const PipPlace pipPlaces[] = {
        { "centre", 0.5f, 0.5f }, { "top left", 0.28f, 0.28f }, { "bottom right", 0.72f, 0.72f },
        { "top right", 0.72f, 0.28f }, { "bottom left", 0.28f, 0.72f },
        { "middle left", 0.28f, 0.5f }, { "middle right", 0.72f, 0.5f },
    };

    juce::Image paintDie (DiceButton& dice, bool hovering, bool down)
    {
        auto image = imageFilledWith (dice.getWidth(), dice.getHeight(), juce::Colours::black);
        juce::Graphics g (image);
        dice.paintButton (g, hovering, down);
        return image;
    }

    juce::Colour pixelAtPip (const juce::Image& image, const PipPlace& pip)
    {
        // A pip's pixel is 1 plus its fraction of 38. For example, 0.5 gives 20, 0.28 gives 11.64,
        // which rounds to 12, and 0.72 gives 28.36, which rounds to 28.
        return image.getPixelAt (juce::roundToInt (1.0f + pip.x * 38.0f), juce::roundToInt (1.0f + pip.y * 38.0f));
    }
}

TEST (DiceButton, EachFaceShowsItsPips)
{
    // Which of the seven places carry a pip, by face.
    const std::array<std::array<bool, 7>, 6> faces { {
        { true, false, false, false, false, false, false },
        { false, true, true, false, false, false, false },
        { true, true, true, false, false, false, false },
        { false, true, true, true, true, false, false },
        { true, true, true, true, true, false, false },
        { false, true, true, true, true, true, true },
    } };

    DiceButton dice ({});
    dice.setSize (40, 40);
    // Places without a pip show the die's faint accent fill over black.
    const auto fill = over (juce::Colours::black, palette::accent.withAlpha ((juce::uint8) 41));
    for (int face = 1; face <= 6; ++face)
    {
        dice.face = face;
        const auto image = paintDie (dice, false, false);
        for (size_t place = 0; place < 7; ++place)
            EXPECT_TRUE (colourNear (pixelAtPip (image, pipPlaces[place]), faces[(size_t) face - 1][place] ? palette::accent : fill))
                << "face " << face << ", " << pipPlaces[place].name;
    }
}

TEST (DiceButton, UnderTheMouseTheDieIsBrighterAndFilledMore)
{
    DiceButton dice ({});
    dice.setSize (40, 40);
    dice.face = 1;
    dice.colour = juce::Colour (0xff8fb3c9);
    // Hovering brightens the colour by 0.25 for the pips and raises the alpha of the fill.
    const auto bright = dice.colour.brighter (0.25f);
    const auto image = paintDie (dice, true, false);
    EXPECT_TRUE (colourNear (pixelAtPip (image, pipPlaces[0]), bright));
    EXPECT_TRUE (colourNear (pixelAtPip (image, pipPlaces[1]), over (juce::Colours::black, bright.withAlpha ((juce::uint8) 71))));
}

TEST (DiceButton, AHeldDownDieIsTwoPixelsSmallerAroundTheSameCentre)
{
    DiceButton dice ({});
    dice.setSize (40, 40);
    const auto black = juce::Colours::black;

    // The outline is 1.2 wide, 0.6 inside the square: the square's first pixel column is covered.
    const auto up = paintDie (dice, false, false);
    // The edge pixels of the resting square are columns 1 and 38 and row 1; column 0 stays black.
    EXPECT_TRUE (colourNear (up.getPixelAt (1, 20), palette::accent));
    EXPECT_TRUE (colourNear (up.getPixelAt (38, 20), palette::accent));
    EXPECT_TRUE (colourNear (up.getPixelAt (20, 1), palette::accent));
    EXPECT_TRUE (colourNear (up.getPixelAt (0, 20), black));

    const auto down = paintDie (dice, false, true);
    // When pressed, the outline moves one pixel inward on each side, to columns 2 and 37 and row
    // 2, so columns 1 and 38 turn black.
    EXPECT_TRUE (colourNear (down.getPixelAt (1, 20), black));
    EXPECT_TRUE (colourNear (down.getPixelAt (2, 20), palette::accent));
    EXPECT_TRUE (colourNear (down.getPixelAt (37, 20), palette::accent));
    EXPECT_TRUE (colourNear (down.getPixelAt (38, 20), black));
    EXPECT_TRUE (colourNear (down.getPixelAt (20, 2), palette::accent));
}
