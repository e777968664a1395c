// The framework declares its X window system (and its display) only beside the X headers, whose
// macros clash with the test framework's names: this file includes nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace windowtest
{
    _XDisplay* frameworkDisplay()
    {
        return juce::XWindowSystem::getInstance()->getDisplay();
    }
}
