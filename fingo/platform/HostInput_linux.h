#pragma once

#include "ContactTouchSimulater.h"
#include "IKeyboardSimulater.h"
#include "TouchSlots.h"
#include "platform/ScreenPointerSimulater_linux.h"

#include <Fingo.h>

namespace Fingo {

// The back ends that hand the input to the host's FingoInputHost entries,
// with the rules of the uinput devices they stand in for.

// Touches: a slot per finger as on the uinput touch screen; a batch that
// does not fit the contacts in progress is refused before the host sees it.
class HostTouchSimulater : public ContactTouchSimulater {
public:
    using TouchFunction = bool (*)(int action, int slot, double x, double y);

    HostTouchSimulater(const Logger& log, TouchFunction touch, ScreenSize screen);

protected:
    bool touchAvailable() const override { return true; }
    ScreenSize screenSize() override { return m_screen; }
    bool injectContacts(const std::vector<TouchContact>& contacts) override;
    unsigned long lastError() override { return m_lastError; }

private:
    TouchFunction m_touch;
    ScreenSize m_screen;
    TouchSlots m_slots;
    unsigned long m_lastError = 0;
};

// The mouse mode, as the uinput pointer plays it.
class HostPointerSimulater : public ScreenPointerSimulater {
public:
    using PointerFunction = bool (*)(double x, double y, int button, bool pressed);

    HostPointerSimulater(const Logger& log, PointerFunction pointer, ScreenSize screen);

protected:
    bool sendChange(const Change& change) override;
    // The host gives no reason.
    unsigned long lastError() override { return 0; }

private:
    PointerFunction m_pointer;
};

// Keys as evdev key codes (EvdevKeyMap).
class HostKeyboard : public IKeyboardSimulater {
public:
    using KeyFunction = bool (*)(int code, bool pressed);

    HostKeyboard(const Logger& log, KeyFunction key);

    void sendKey(std::uint16_t virtualKey, bool keyUp) override;

private:
    Logger m_log;
    KeyFunction m_key;
};

} // namespace Fingo
