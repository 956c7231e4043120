#include "platform/HostInput_linux.h"

#include "TouchPoint.h"
#include "platform/EvdevKeyMap_linux.h"

#include <cerrno>

namespace Fingo {

namespace {

int actionOf(const TouchContact& contact) {
    switch (contact.pointerFlags) {
    case TouchContact::Down:
        return TouchPoint::Down;
    case TouchContact::Up:
        return TouchPoint::Up;
    default:
        return TouchPoint::Update;
    }
}

} // namespace

HostTouchSimulater::HostTouchSimulater(const Logger& log, TouchFunction touch, ScreenSize screen)
    : ContactTouchSimulater(log)
    , m_touch(touch)
    , m_screen(screen) {}

bool HostTouchSimulater::injectContacts(const std::vector<TouchContact>& contacts) {
    TouchSlots planned = m_slots;
    for (const TouchContact& contact : contacts) {
        if (planned.take(contact) < 0) {
            m_lastError = EINVAL;
            return false;
        }
    }
    // Contacts the host refuses are not counted: a finger it never took
    // down stays unknown, one it did not let go stays down.
    for (const TouchContact& contact : contacts) {
        TouchSlots next = m_slots;
        const int slot = next.take(contact);
        if (slot < 0 || !m_touch(actionOf(contact), slot, contact.x, contact.y)) {
            m_lastError = slot < 0 ? EINVAL : 0;
            return false;
        }
        m_slots = next;
    }
    return true;
}

HostPointerSimulater::HostPointerSimulater(const Logger& log, PointerFunction pointer,
                                           ScreenSize screen)
    : ScreenPointerSimulater(log, screen)
    , m_pointer(pointer) {}

bool HostPointerSimulater::sendChange(const Change& change) {
    return m_pointer(change.x, change.y, change.button, change.pressed);
}

HostKeyboard::HostKeyboard(const Logger& log, KeyFunction key)
    : m_log(log)
    , m_key(key) {}

void HostKeyboard::sendKey(std::uint16_t virtualKey, bool keyUp) {
    const int code = EvdevKeyMap::keyCodeFor(virtualKey);
    if (code == 0) {
        m_log.log(Logger::Error, "Unknown virtual key code: %u.", unsigned{virtualKey});
        return;
    }
    if (!m_key(code, !keyUp))
        m_log.log(Logger::Error, "simulate key fail:%d", 0);
}

} // namespace Fingo
