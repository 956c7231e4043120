#include "platform/Win8TouchSimulater_win.h"

#include <windows.h>

namespace Fingo {

namespace {

using InitializeTouchInjectionFunction = BOOL(WINAPI*)(UINT32, DWORD);
using InjectTouchInputFunction = BOOL(WINAPI*)(UINT32, const POINTER_TOUCH_INFO*);
using AnyFunction = void (*)();

constexpr UINT32 kMaxContacts = 10;
constexpr UINT32 kOrientation = 90;
constexpr UINT32 kPressure = 32000;

ScreenSize primaryScreen() {
    ScreenSize size;
    size.width = GetSystemMetrics(SM_CXSCREEN);
    size.height = GetSystemMetrics(SM_CYSCREEN);
    return size;
}

// A coordinate in the device's pixels to the primary screen's.
LONG scaled(int pixel, int deviceExtent, int screenExtent) {
    if (deviceExtent <= 0 || deviceExtent == screenExtent)
        return pixel;
    return static_cast<LONG>(static_cast<long long>(pixel) * screenExtent / deviceExtent);
}

AnyFunction lookUp(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    return user32 != nullptr ? reinterpret_cast<AnyFunction>(GetProcAddress(user32, name))
                             : nullptr;
}

} // namespace

Win8TouchSimulater::Win8TouchSimulater(const Logger& log, ScreenSize deviceScreen)
    : ContactTouchSimulater(log)
    , m_deviceScreen(deviceScreen) {
    if (AnyFunction initialize = lookUp("InitializeTouchInjection"))
        reinterpret_cast<InitializeTouchInjectionFunction>(initialize)(kMaxContacts,
                                                                       TOUCH_FEEDBACK_INDIRECT);
    m_injectTouchInput = lookUp("InjectTouchInput");
    if (m_injectTouchInput == nullptr)
        log.log(Logger::Error, "Get InjectTouchInput function from dll fail.");
}

ScreenSize Win8TouchSimulater::screenSize() {
    return m_deviceScreen.width > 0 ? m_deviceScreen : primaryScreen();
}

bool Win8TouchSimulater::injectContacts(const std::vector<TouchContact>& contacts) {
    std::vector<POINTER_TOUCH_INFO> infos(contacts.size());
    const ScreenSize screen = primaryScreen();
    const int deviceWidth = m_deviceScreen.width;
    const int deviceHeight = m_deviceScreen.height;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const TouchContact& contact = contacts[i];
        POINTER_TOUCH_INFO& info = infos[i];
        ZeroMemory(&info, sizeof info);
        info.pointerInfo.pointerType = PT_TOUCH;
        info.pointerInfo.pointerId = static_cast<UINT32>(contact.pointerId);
        info.pointerInfo.ptPixelLocation.x = scaled(contact.x, deviceWidth, screen.width);
        info.pointerInfo.ptPixelLocation.y = scaled(contact.y, deviceHeight, screen.height);
        info.pointerInfo.pointerFlags = contact.pointerFlags;
        info.rcContact.left = scaled(contact.left, deviceWidth, screen.width);
        info.rcContact.top = scaled(contact.top, deviceHeight, screen.height);
        info.rcContact.right = scaled(contact.right, deviceWidth, screen.width);
        info.rcContact.bottom = scaled(contact.bottom, deviceHeight, screen.height);
        info.touchFlags = TOUCH_FLAG_NONE;
        info.touchMask = TOUCH_MASK_CONTACTAREA | TOUCH_MASK_ORIENTATION | TOUCH_MASK_PRESSURE;
        info.orientation = kOrientation;
        info.pressure = kPressure;
    }
    const auto inject = reinterpret_cast<InjectTouchInputFunction>(m_injectTouchInput);
    return inject(static_cast<UINT32>(infos.size()), infos.data()) != FALSE;
}

unsigned long Win8TouchSimulater::lastError() {
    return GetLastError();
}

} // namespace Fingo
