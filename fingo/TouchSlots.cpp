#include "TouchSlots.h"

namespace Fingo {

int TouchSlots::slotOf(std::int32_t pointerId) const {
    for (int i = 0; i < kMaxContacts; ++i) {
        if (m_slots[i].active && m_slots[i].pointerId == pointerId)
            return i;
    }
    return -1;
}

int TouchSlots::take(const TouchContact& contact) {
    const int slot = slotOf(contact.pointerId);
    if (contact.pointerFlags != TouchContact::Down) {
        if (slot >= 0 && contact.pointerFlags == TouchContact::Up)
            m_slots[slot].active = false;
        return slot;
    }
    if (slot >= 0)
        return -1;
    for (int i = 0; i < kMaxContacts; ++i) {
        if (!m_slots[i].active) {
            m_slots[i].active = true;
            m_slots[i].pointerId = contact.pointerId;
            return i;
        }
    }
    return -1;
}

bool TouchSlots::anyActive() const {
    for (const Slot& slot : m_slots) {
        if (slot.active)
            return true;
    }
    return false;
}

} // namespace Fingo
