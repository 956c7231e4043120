#pragma once

#include "MouseTouchSimulater.h"
#include "ScreenSize.h"
#include "platform/XSettings_x11.h"

namespace Fingo {

// The mouse mode for pointers that take absolute positions over a screen of
// a known size (a uinput pointer, the host's): positions are clamped to the
// screen, a button change without a move happens where the pointer was last
// put, like the mouse rules want; the double-click time is the desktop's
// (from XSETTINGS where an X server publishes it), else 500 ms.
class ScreenPointerSimulater : public MouseTouchSimulater {
public:
    // evdev button codes
    static constexpr int kLeftButton = 0x110;  // BTN_LEFT
    static constexpr int kRightButton = 0x111; // BTN_RIGHT

    // One change of the pointer: a move (button 0), or a button change,
    // with a move first when moved is set.
    struct Change {
        int x;
        int y;
        bool moved;
        int button;
        bool pressed;
    };

    ScreenPointerSimulater(const Logger& log, ScreenSize screen);

protected:
    unsigned doubleClickTime() override;
    bool sendMouseInput(const MouseInput& input) final;
    virtual bool sendChange(const Change& change) = 0;

    ScreenSize screen() const { return m_screen; }

private:
    ScreenSize m_screen;
    XSettings m_settings;
    int m_x = 0;
    int m_y = 0;
    bool m_positioned = false;
};

} // namespace Fingo
