#pragma once

#include "MouseTouchSimulater.h"
#include "ScreenSize.h"

namespace Fingo {

// The mouse back end on Windows: SendInput with absolute coordinates
// normalised to the primary screen.
class Win7TouchSimulater : public MouseTouchSimulater {
public:
    // deviceScreen: the size the device's pixels refer to, when the host
    // gives one (0 x 0: the primary screen's).
    Win7TouchSimulater(const Logger& log, ScreenSize deviceScreen);

protected:
    unsigned doubleClickTime() override;
    bool sendMouseInput(const MouseInput& input) override;
    unsigned long lastError() override;

private:
    ScreenSize m_deviceScreen;
};

} // namespace Fingo
