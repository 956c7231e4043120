#pragma once

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Fingo {

// An absolute axis of a uinput device, from 0 to maximum.
struct UinputAxis {
    std::uint16_t code;
    int maximum;
};

// What a uinput device offers.
struct UinputDescription {
    std::string name;
    std::vector<std::uint16_t> keys; // EV_KEY codes: keys and buttons
    std::vector<UinputAxis> axes;    // EV_ABS
    bool direct = false;             // on the screen itself (a touch screen)
};

// The event stream of one uinput device: the descriptor the device was made
// on (or, in tests, any descriptor that takes input_event records).
class UinputDevice {
public:
    // fd is owned (-1: no device; every write fails). With deviceCreated the
    // device made on fd is removed at the end.
    UinputDevice(int fd, bool deviceCreated);
    ~UinputDevice();
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Writes the events whole; false with errno set.
    bool write(const std::vector<input_event>& events);

    // Makes the device on an open /dev/uinput; false with errno set.
    static bool create(int fd, const UinputDescription& description);

private:
    int m_fd;
    bool m_deviceCreated;
};

inline input_event inputEvent(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

} // namespace Fingo
