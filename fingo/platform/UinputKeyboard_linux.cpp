#include "platform/UinputKeyboard_linux.h"

#include "platform/EvdevKeyMap_linux.h"

#include <cerrno>

namespace Fingo {

UinputKeyboard::UinputKeyboard(const Logger& log, int fd, bool deviceCreated)
    : m_log(log)
    , m_device(fd, deviceCreated) {}

UinputDescription UinputKeyboard::description() {
    UinputDescription device;
    device.name = "Fingo keyboard";
    device.keys = EvdevKeyMap::allKeyCodes();
    return device;
}

void UinputKeyboard::sendKey(std::uint16_t virtualKey, bool keyUp) {
    const int code = EvdevKeyMap::keyCodeFor(virtualKey);
    if (code == 0) {
        m_log.log(Logger::Error, "Unknown virtual key code: %u.", unsigned{virtualKey});
        return;
    }
    if (!m_device.isOpen())
        return;
    const std::vector<input_event> events = {
        inputEvent(EV_KEY, static_cast<std::uint16_t>(code), keyUp ? 0 : 1),
        inputEvent(EV_SYN, SYN_REPORT, 0)};
    if (!m_device.write(events))
        m_log.log(Logger::Error, "simulate key fail:%d", errno);
}

} // namespace Fingo
