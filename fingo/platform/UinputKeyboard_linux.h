#pragma once

#include "IKeyboardSimulater.h"
#include "Logger.h"
#include "platform/UinputDevice_linux.h"

namespace Fingo {

// Keys on a Wayland desktop: a uinput keyboard with every key EvdevKeyMap
// knows, sent as evdev key codes.
class UinputKeyboard : public IKeyboardSimulater {
public:
    // Writes the device's event stream to fd (owned; -1: no device, keys are
    // dropped). With deviceCreated the uinput device made on fd is removed at
    // the end.
    UinputKeyboard(const Logger& log, int fd, bool deviceCreated = false);

    static UinputDescription description();

    void sendKey(std::uint16_t virtualKey, bool keyUp) override;

private:
    Logger m_log;
    UinputDevice m_device;
};

} // namespace Fingo
