#include "platform/UinputDevice_linux.h"

#include <cerrno>
#include <cstring>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Fingo {

UinputDevice::UinputDevice(int fd, bool deviceCreated)
    : m_fd(fd)
    , m_deviceCreated(deviceCreated) {}

UinputDevice::~UinputDevice() {
    if (m_fd < 0)
        return;
    if (m_deviceCreated)
        ioctl(m_fd, UI_DEV_DESTROY);
    ::close(m_fd);
}

bool UinputDevice::write(const std::vector<input_event>& events) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const auto* bytes = reinterpret_cast<const char*>(events.data());
    std::size_t size = events.size() * sizeof(input_event);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool UinputDevice::create(int fd, const UinputDescription& description) {
    if (ioctl(fd, UI_SET_EVBIT, EV_SYN) != 0)
        return false;
    if (!description.keys.empty() && ioctl(fd, UI_SET_EVBIT, EV_KEY) != 0)
        return false;
    for (const std::uint16_t key : description.keys) {
        if (ioctl(fd, UI_SET_KEYBIT, key) != 0)
            return false;
    }
    if (!description.axes.empty() && ioctl(fd, UI_SET_EVBIT, EV_ABS) != 0)
        return false;
    for (const UinputAxis& axis : description.axes) {
        uinput_abs_setup setup{};
        setup.code = axis.code;
        setup.absinfo.minimum = 0;
        setup.absinfo.maximum = axis.maximum;
        if (ioctl(fd, UI_SET_ABSBIT, axis.code) != 0 || ioctl(fd, UI_ABS_SETUP, &setup) != 0)
            return false;
    }
    if (description.direct && ioctl(fd, UI_SET_PROPBIT, INPUT_PROP_DIRECT) != 0)
        return false;
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::strncpy(setup.name, description.name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
    return ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
}

} // namespace Fingo
