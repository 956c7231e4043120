#include "platform/UinputPointerSimulater_linux.h"

#include <cerrno>

namespace Fingo {

static_assert(ScreenPointerSimulater::kLeftButton == BTN_LEFT &&
                  ScreenPointerSimulater::kRightButton == BTN_RIGHT,
              "the host gets evdev button codes");

UinputPointerSimulater::UinputPointerSimulater(const Logger& log, int fd, ScreenSize screen,
                                               bool deviceCreated)
    : ScreenPointerSimulater(log, screen)
    , m_device(fd, deviceCreated) {}

UinputDescription UinputPointerSimulater::description(ScreenSize screen) {
    UinputDescription device;
    device.name = "Fingo pointer";
    device.keys = {BTN_LEFT, BTN_RIGHT};
    device.axes = {{ABS_X, screen.width - 1}, {ABS_Y, screen.height - 1}};
    return device;
}

bool UinputPointerSimulater::sendChange(const Change& change) {
    std::vector<input_event> events;
    // The move is a frame of its own: a reader may act on a button as soon
    // as it reads it, before the position of the same frame.
    if (change.moved) {
        events.push_back(inputEvent(EV_ABS, ABS_X, change.x));
        events.push_back(inputEvent(EV_ABS, ABS_Y, change.y));
        events.push_back(inputEvent(EV_SYN, SYN_REPORT, 0));
    }
    if (change.button != 0) {
        events.push_back(
            inputEvent(EV_KEY, static_cast<std::uint16_t>(change.button), change.pressed ? 1 : 0));
        events.push_back(inputEvent(EV_SYN, SYN_REPORT, 0));
    }
    if (!m_device.write(events)) {
        m_lastError = static_cast<unsigned long>(errno);
        return false;
    }
    return true;
}

} // namespace Fingo
