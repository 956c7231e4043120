#pragma once

#include "InputBackends.h"
#include "platform/UinputDevice_linux.h"

#include <Fingo.h>

#include <string>

namespace Fingo {

// What the Linux back ends are chosen from.
struct LinuxInputSetting {
    // The desktop session is a Wayland one: XTest would reach X11 programs
    // only.
    bool wayland = false;
    // FINGO_BACKEND: "touch", "mouse" or empty.
    std::string backend;
    // The host's entries; zeroed: none.
    FingoInputHost host{};
    // Opens /dev/uinput for writing: a descriptor, or -1 with errno set.
    int (*openUinput)() = nullptr;
    // Makes a device on an open uinput descriptor; false with errno set.
    bool (*createDevice)(int fd, const UinputDescription& description) = nullptr;

    // This process's: its environment, the host's record, the real uinput.
    static LinuxInputSetting current();
};

// XDG_SESSION_TYPE=wayland, or WAYLAND_DISPLAY set unless XDG_SESSION_TYPE
// says x11.
bool isWaylandSession(const char* sessionType, const char* waylandDisplay);

InputBackends createLinuxBackends(const Logger& log, const LinuxInputSetting& setting);

} // namespace Fingo
