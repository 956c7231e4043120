#pragma once

#include "ContactTouchSimulater.h"
#include "TouchSlots.h"
#include "platform/UinputDevice_linux.h"

namespace Fingo {

// The touch back end on Linux: a multi-touch screen made with uinput,
// speaking the slot protocol (one slot per finger, a tracking id per
// contact). Its axes span the screen, so a position is a pixel.
class UinputTouchSimulater : public ContactTouchSimulater {
public:
    static constexpr int kMaxContacts = TouchSlots::kMaxContacts;

    // Writes the device's event stream to fd (owned; -1: no device, every
    // injection fails). With deviceCreated the uinput device made on fd is
    // removed at the end.
    UinputTouchSimulater(const Logger& log, int fd, ScreenSize screen, bool deviceCreated = false);

    // The touch screen over a screen of this size.
    static UinputDescription description(ScreenSize screen);

protected:
    bool touchAvailable() const override { return m_device.isOpen(); }
    ScreenSize screenSize() override { return m_screen; }
    bool injectContacts(const std::vector<TouchContact>& contacts) override;
    unsigned long lastError() override { return m_lastError; }

private:
    UinputDevice m_device;
    ScreenSize m_screen;
    TouchSlots m_slots;
    int m_nextTrackingId = 0;
    unsigned long m_lastError = 0;
};

} // namespace Fingo
