#pragma once

#include "platform/ScreenPointerSimulater_linux.h"
#include "platform/UinputDevice_linux.h"

namespace Fingo {

// The mouse mode on a Wayland desktop: a uinput pointer with absolute axes
// over the screen and a left and a right button, as a compositor takes a
// tablet-like mouse.
class UinputPointerSimulater : public ScreenPointerSimulater {
public:
    // Writes the device's event stream to fd (owned; -1: no device, every
    // injection fails). With deviceCreated the uinput device made on fd is
    // removed at the end.
    UinputPointerSimulater(const Logger& log, int fd, ScreenSize screen,
                           bool deviceCreated = false);

    static UinputDescription description(ScreenSize screen);

protected:
    bool sendChange(const Change& change) override;
    unsigned long lastError() override { return m_lastError; }

private:
    UinputDevice m_device;
    unsigned long m_lastError = 0;
};

} // namespace Fingo
