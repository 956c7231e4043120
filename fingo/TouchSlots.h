#pragma once

#include "TouchContact.h"

#include <array>
#include <cstdint>

namespace Fingo {

// The fingers in contact, numbered as a multi-touch device numbers them:
// one slot per finger, a new finger in the first free slot, its slot freed
// when it is lifted.
class TouchSlots {
public:
    static constexpr int kMaxContacts = 10;

    // Takes the contact into account and gives its slot; -1 (nothing
    // changed) when it does not fit the contacts in progress: a down of a
    // finger already in contact, a move or release of an unknown finger, an
    // eleventh finger.
    int take(const TouchContact& contact);
    bool anyActive() const;

private:
    struct Slot {
        bool active = false;
        std::int32_t pointerId = 0;
    };

    int slotOf(std::int32_t pointerId) const;

    std::array<Slot, kMaxContacts> m_slots{};
};

} // namespace Fingo
