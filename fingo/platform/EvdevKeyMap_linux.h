#pragma once

#include <cstdint>
#include <vector>

namespace Fingo {

// Translates Windows virtual-key codes (as devices send them) to Linux evdev
// key codes (KEY_*), the keys of a US keyboard: what a uinput keyboard
// sends and the host's key callback gets. Letters are their keys: the device
// sends shift on its own.
class EvdevKeyMap {
public:
    // 0 (KEY_RESERVED) for a code without a translation.
    static int keyCodeFor(std::uint16_t virtualKey);
    // Every code keyCodeFor gives, once each.
    static std::vector<std::uint16_t> allKeyCodes();
};

} // namespace Fingo
