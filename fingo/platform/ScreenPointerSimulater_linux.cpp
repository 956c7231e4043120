#include "platform/ScreenPointerSimulater_linux.h"

#include <algorithm>

namespace Fingo {

ScreenPointerSimulater::ScreenPointerSimulater(const Logger& log, ScreenSize screen)
    : MouseTouchSimulater(log)
    , m_screen(screen) {}

unsigned ScreenPointerSimulater::doubleClickTime() {
    return m_settings.doubleClickTime();
}

bool ScreenPointerSimulater::sendMouseInput(const MouseInput& input) {
    const bool moved = (input.flags & Move) != 0;
    // Before any move the pointer is taken to be where the input says.
    if (moved || !m_positioned) {
        m_x = std::clamp(input.x, 0, std::max(m_screen.width - 1, 0));
        m_y = std::clamp(input.y, 0, std::max(m_screen.height - 1, 0));
        m_positioned = true;
    }
    struct ButtonChange {
        unsigned flag;
        int button;
        bool pressed;
    };
    static const ButtonChange buttons[] = {{LeftDown, kLeftButton, true},
                                           {LeftUp, kLeftButton, false},
                                           {RightDown, kRightButton, true},
                                           {RightUp, kRightButton, false}};
    bool first = true;
    for (const ButtonChange& button : buttons) {
        if ((input.flags & button.flag) == 0)
            continue;
        if (!sendChange(Change{m_x, m_y, moved && first, button.button, button.pressed}))
            return false;
        first = false;
    }
    if (first && moved)
        return sendChange(Change{m_x, m_y, true, 0, false});
    return true;
}

} // namespace Fingo
