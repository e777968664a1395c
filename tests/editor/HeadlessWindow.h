#pragma once

#include "tests/editor/EditorTestSupport.h"

#include "editor/RostverkEditor.h"
#include "processor/RostverkProcessor.h"

// A window for the editor without a display: the framework counts what it holds as on screen,
// which a component must be to take the keyboard or to open a list, and the test delivers the
// keys and plays the window manager.
namespace editortest
{
    /** A native window that is not there: enough for the framework to count the editor as on
        screen, which it must be to take the keyboard. The test plays the window manager. */
    class HeadlessPeer : public juce::ComponentPeer
    {
    public:
        using juce::ComponentPeer::ComponentPeer;

        /** The window manager takes the window's focus, as at a click in a host. */
        void windowManagerTakesFocus()
        {
            focused = false;
            handleFocusLoss();
        }

        /** The framework gets the window's focus back. */
        void focusComesBack()
        {
            focused = true;
            handleFocusGain();
        }

        /** A typed character, delivered to whatever holds the keyboard. */
        void typeKey (juce::juce_wchar character) { handleKeyPress (juce::KeyPress ((int) character, {}, character)); }
        void pressKey (int keyCode) { handleKeyPress (juce::KeyPress (keyCode)); }

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        using juce::ComponentPeer::localToGlobal;
        using juce::ComponentPeer::globalToLocal;
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return true; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return focused; }
        void grabFocus() override { focused = true; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }

    private:
        juce::Rectangle<int> bounds;
        bool focused = true;
    };

    /** The editor in a window on that peer. The window lies far from any place a real mouse
        pointer could be, so the framework never tries to show a cursor in it. */
    class HeadlessWindow : public juce::Component
    {
    public:
        explicit HeadlessWindow (juce::Component& content)
        {
            setBounds (content.getBounds().withPosition (-30000, -30000));
            addAndMakeVisible (content);
            setVisible (true);
            addToDesktop (0);
        }

        juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessPeer (*this, styleFlags); }

        HeadlessPeer& peer() { return *static_cast<HeadlessPeer*> (getPeer()); }
    };

    /** A Swedish editor in a window without a display, on an empty home folder. */
    class HeadlessEditorTest : public ::testing::Test
    {
    protected:
        RostverkPanel& panel() { return *editor.panel; }

        ScopedInterfaceLanguage savedLanguage;
        ScopedHome home;
        const ScopedEnvironment environment { locale ("sv_SE.UTF-8") };
        RostverkProcessor processor;
        RostverkEditor editor { processor };
        HeadlessWindow window { editor };
    };
}
