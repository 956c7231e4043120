#include "platform/UinputTouchSimulater_linux.h"

#include <cerrno>

namespace Fingo {

namespace {
constexpr int kMaxTrackingId = 0xFFFF;
} // namespace

UinputTouchSimulater::UinputTouchSimulater(const Logger& log, int fd, ScreenSize screen,
                                           bool deviceCreated)
    : ContactTouchSimulater(log)
    , m_device(fd, deviceCreated)
    , m_screen(screen) {}

UinputDescription UinputTouchSimulater::description(ScreenSize screen) {
    UinputDescription device;
    device.name = "Fingo touch screen";
    device.keys = {BTN_TOUCH};
    device.axes = {{ABS_X, screen.width - 1},
                   {ABS_Y, screen.height - 1},
                   {ABS_MT_SLOT, kMaxContacts - 1},
                   {ABS_MT_TRACKING_ID, kMaxTrackingId},
                   {ABS_MT_POSITION_X, screen.width - 1},
                   {ABS_MT_POSITION_Y, screen.height - 1}};
    device.direct = true;
    return device;
}

bool UinputTouchSimulater::injectContacts(const std::vector<TouchContact>& contacts) {
    if (contacts.empty())
        return true;
    TouchSlots slots = m_slots;
    const bool touchingBefore = slots.anyActive();
    int trackingId = m_nextTrackingId;
    std::vector<input_event> events;
    const TouchContact* singleTouch = nullptr;

    // Like the platform touch injection, a batch that does not fit the
    // contacts in progress (a second down, a move or release of an unknown
    // finger, more than ten fingers) is refused as a whole.
    for (const TouchContact& contact : contacts) {
        const int slot = slots.take(contact);
        if (slot < 0) {
            m_lastError = EINVAL;
            return false;
        }
        events.push_back(inputEvent(EV_ABS, ABS_MT_SLOT, slot));
        if (contact.pointerFlags == TouchContact::Up) {
            events.push_back(inputEvent(EV_ABS, ABS_MT_TRACKING_ID, -1));
            continue;
        }
        if (contact.pointerFlags == TouchContact::Down) {
            events.push_back(inputEvent(EV_ABS, ABS_MT_TRACKING_ID, trackingId));
            trackingId = trackingId == kMaxTrackingId ? 0 : trackingId + 1;
        }
        events.push_back(inputEvent(EV_ABS, ABS_MT_POSITION_X, contact.x));
        events.push_back(inputEvent(EV_ABS, ABS_MT_POSITION_Y, contact.y));
        if (singleTouch == nullptr)
            singleTouch = &contact;
    }
    const bool touchingAfter = slots.anyActive();
    if (touchingAfter != touchingBefore)
        events.push_back(inputEvent(EV_KEY, BTN_TOUCH, touchingAfter ? 1 : 0));
    // Single-touch axes for readers that know no slots.
    if (singleTouch != nullptr) {
        events.push_back(inputEvent(EV_ABS, ABS_X, singleTouch->x));
        events.push_back(inputEvent(EV_ABS, ABS_Y, singleTouch->y));
    }
    events.push_back(inputEvent(EV_SYN, SYN_REPORT, 0));

    if (!m_device.write(events)) {
        m_lastError = static_cast<unsigned long>(errno);
        return false;
    }
    m_slots = slots;
    m_nextTrackingId = trackingId;
    return true;
}

} // namespace Fingo
