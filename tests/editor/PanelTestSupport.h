#pragma once

#include "tests/editor/EditorTestSupport.h"

#include "editor/RostverkPanel.h"
#include "editor/Translation.h"
#include "processor/RostverkProcessor.h"

#include <memory>

namespace editortest
{
    /** A left-button event at a position of the component, as the mouse delivers it. */
    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
    }

    /** A processor and a Swedish panel on it, driven as a user and the panel's timer would. */
    class PanelTest : public ::testing::Test
    {
    protected:
        explicit PanelTest (bool english = false)
            : language (english)
        {
            buildPanel();
        }

        /** A new panel, translated as the editor translates every panel it builds. */
        void buildPanel()
        {
            panel.reset();
            panel = std::make_unique<RostverkPanel> (processor);
            sprak::translateComponentTree (*panel);
        }

        void tick (int times = 1)
        {
            for (int i = 0; i < times; ++i)
                panel->timerCallback();
        }

        /** Keystrokes in the text box, as the framework delivers them (the box reports its
            changes through posted messages). */
        void type (const juce::String& keys)
        {
            for (auto character : keys)
                panel->textBox.keyPressed (juce::KeyPress ((int) character, juce::ModifierKeys(), character));
            dispatchPendingMessages();
        }

        void pressReturn()
        {
            panel->textBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            dispatchPendingMessages();
        }

        /** A click as the user makes it; the button's action arrives with the next messages. */
        static void click (juce::Button& button)
        {
            button.triggerClick();
            dispatchPendingMessages();
        }

        juce::MemoryBlock state()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        float parameter (int index) const { return processor.rawParams[index]->load(); }

        void setParameter (int index, float plainValue)
        {
            auto* p = processor.apvts.getParameter (getParamDescriptors()[index].id);
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        }

        ScopedInterfaceLanguage language;
        RostverkProcessor processor;
        std::unique_ptr<RostverkPanel> panel;
    };
}
