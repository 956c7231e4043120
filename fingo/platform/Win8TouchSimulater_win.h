#pragma once

#include "ContactTouchSimulater.h"

namespace Fingo {

// The touch back end on Windows: real contacts through the system's touch
// injection, looked up in User32 at run time.
class Win8TouchSimulater : public ContactTouchSimulater {
public:
    // deviceScreen: the size the device's pixels refer to, when the host
    // gives one (0 x 0: the primary screen's); contacts are scaled from it
    // to the primary screen.
    Win8TouchSimulater(const Logger& log, ScreenSize deviceScreen);

protected:
    bool touchAvailable() const override { return m_injectTouchInput != nullptr; }
    ScreenSize screenSize() override;
    bool injectContacts(const std::vector<TouchContact>& contacts) override;
    unsigned long lastError() override;

private:
    // InjectTouchInput, kept untyped so this header needs no Windows headers.
    void (*m_injectTouchInput)() = nullptr;
    ScreenSize m_deviceScreen;
};

} // namespace Fingo
