#include "platform/InputBackends_linux.h"

#include "HostInputRecord.h"
#include "platform/HostInput_linux.h"
#include "platform/UinputKeyboard_linux.h"
#include "platform/UinputPointerSimulater_linux.h"
#include "platform/UinputTouchSimulater_linux.h"
#include "platform/XDisplay_x11.h"
#include "platform/XTestKeyboard_x11.h"
#include "platform/XTestTouchSimulater_x11.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <strings.h>
#include <unistd.h>

namespace Fingo {

namespace {

// Assumed when neither the host nor an X server tells the screen's size.
constexpr ScreenSize kFallbackScreen{1920, 1080};

// A long press becomes a right click only where a mouse plays the finger;
// a touch screen has long presses of its own.
bool longClicksWithMouse() {
    return true;
}

bool noLongClicks() {
    return false;
}

bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

int openDevUinput() {
    return open("/dev/uinput", O_WRONLY | O_CLOEXEC);
}

// Where input has no way into the desktop: dropped (the reason was logged
// once, when the back ends were chosen).
class DroppedTouches : public ITouchSimulater {
public:
    bool inject(int, const TouchPoint*) override { return false; }
};

class DroppedKeys : public IKeyboardSimulater {
public:
    void sendKey(std::uint16_t, bool) override {}
};

class Chooser {
public:
    Chooser(const Logger& log, const LinuxInputSetting& setting)
        : m_log(log)
        , m_setting(setting) {}

    InputBackends x11();
    InputBackends wayland();

private:
    bool requested(const char* name) const { return m_setting.backend == name; }
    std::optional<ScreenSize> screenSize(bool xServerRequired);
    int openUinput();
    std::unique_ptr<ITouchSimulater> touchScreen(int fd, std::optional<ScreenSize> screen);
    std::unique_ptr<ITouchSimulater> uinputPointer(int fd);
    std::unique_ptr<IKeyboardSimulater> uinputKeyboard(int fd);
    std::unique_ptr<ITouchSimulater> hostTouch();
    std::unique_ptr<ITouchSimulater> hostPointer();
    std::unique_ptr<IKeyboardSimulater> hostKeyboard();

    Logger m_log;
    const LinuxInputSetting& m_setting;
    int m_openError = 0;
};

// The host's size; else the X screen's. On X11 a missing X server means no
// size (the touch screen is not made); on Wayland there may be no X server
// at all, and the fallback size is taken.
std::optional<ScreenSize> Chooser::screenSize(bool xServerRequired) {
    const ScreenSize given = HostInputRecord::screenSizeOf(m_setting.host);
    if (given.width > 0)
        return given;
    const std::unique_ptr<XDisplay> display = XDisplay::open(xServerRequired ? m_log : Logger());
    if (display)
        return display->screenSize();
    if (xServerRequired)
        return std::nullopt;
    m_log.log(Logger::Warning,
              "No screen size from the host or an X server: the device's pixels are taken as "
              "%dx%d.",
              kFallbackScreen.width, kFallbackScreen.height);
    return kFallbackScreen;
}

// One descriptor per device; after a failure the others are not tried.
int Chooser::openUinput() {
    if (m_openError != 0)
        return -1;
    const int fd = m_setting.openUinput();
    if (fd < 0)
        m_openError = errno != 0 ? errno : EIO;
    return fd;
}

std::unique_ptr<ITouchSimulater> Chooser::touchScreen(int fd, std::optional<ScreenSize> screen) {
    if (screen) {
        if (m_setting.createDevice(fd, UinputTouchSimulater::description(*screen)))
            return std::make_unique<UinputTouchSimulater>(m_log, fd, *screen, true);
        const int error = errno;
        m_log.log(Logger::Error, "Create uinput touch device fail:%d.", error);
    }
    ::close(fd);
    return std::make_unique<UinputTouchSimulater>(m_log, -1, ScreenSize{});
}

std::unique_ptr<ITouchSimulater> Chooser::uinputPointer(int fd) {
    const ScreenSize screen = *screenSize(false);
    if (m_setting.createDevice(fd, UinputPointerSimulater::description(screen)))
        return std::make_unique<UinputPointerSimulater>(m_log, fd, screen, true);
    const int error = errno;
    m_log.log(Logger::Error, "Create uinput pointer device fail:%d.", error);
    ::close(fd);
    return std::make_unique<DroppedTouches>();
}

std::unique_ptr<IKeyboardSimulater> Chooser::uinputKeyboard(int fd) {
    if (m_setting.createDevice(fd, UinputKeyboard::description()))
        return std::make_unique<UinputKeyboard>(m_log, fd, true);
    const int error = errno;
    m_log.log(Logger::Error, "Create uinput keyboard device fail:%d.", error);
    ::close(fd);
    return std::make_unique<DroppedKeys>();
}

std::unique_ptr<ITouchSimulater> Chooser::hostTouch() {
    m_log.log(Logger::Detail, "Simulater type: HostTouchSimulater.");
    return std::make_unique<HostTouchSimulater>(m_log, m_setting.host.touch, *screenSize(false));
}

std::unique_ptr<ITouchSimulater> Chooser::hostPointer() {
    m_log.log(Logger::Detail, "Simulater type: HostPointerSimulater.");
    return std::make_unique<HostPointerSimulater>(m_log, m_setting.host.pointer,
                                                  *screenSize(false));
}

std::unique_ptr<IKeyboardSimulater> Chooser::hostKeyboard() {
    m_log.log(Logger::Detail, "Keyboard type: HostKeyboard.");
    return std::make_unique<HostKeyboard>(m_log, m_setting.host.key);
}

// The touch screen when uinput can be written (or FINGO_BACKEND=touch asks
// for it), otherwise the mouse through XTest; FINGO_BACKEND=mouse forces the
// mouse. Keys through XTest. The host's entries stand in for either.
InputBackends Chooser::x11() {
    InputBackends backends;
    const FingoInputHost& host = m_setting.host;
    if (host.touch != nullptr && !requested("mouse")) {
        backends.touch = hostTouch();
        backends.longClickAllowed = &noLongClicks;
    } else {
        int uinput = -1;
        int openError = 0;
        if (!requested("mouse")) {
            uinput = m_setting.openUinput();
            openError = errno;
        }
        if (uinput >= 0 || requested("touch")) {
            m_log.log(Logger::Detail, "Simulater type: UinputTouchSimulater.");
            if (uinput >= 0) {
                backends.touch = touchScreen(uinput, screenSize(true));
            } else {
                m_log.log(Logger::Error, "Open /dev/uinput fail:%d.", openError);
                backends.touch = std::make_unique<UinputTouchSimulater>(m_log, -1, ScreenSize{});
            }
            backends.longClickAllowed = &noLongClicks;
        } else if (host.pointer != nullptr) {
            backends.touch = hostPointer();
            backends.longClickAllowed = &longClicksWithMouse;
        } else {
            m_log.log(Logger::Detail, "Simulater type: XTestTouchSimulater.");
            backends.touch = std::make_unique<XTestTouchSimulater>(m_log);
            backends.longClickAllowed = &longClicksWithMouse;
        }
    }
    if (host.key != nullptr)
        backends.keyboard = hostKeyboard();
    else
        backends.keyboard = std::make_unique<XTestKeyboard>(m_log);
    return backends;
}

// XTest would reach X11 programs only: the touch screen (or with
// FINGO_BACKEND=mouse an absolute pointer) and a keyboard through uinput,
// where the host's entries do not take the input. Without uinput the input
// is dropped, said once.
InputBackends Chooser::wayland() {
    InputBackends backends;
    const FingoInputHost& host = m_setting.host;
    const bool mouse = requested("mouse");
    backends.longClickAllowed = mouse ? &longClicksWithMouse : &noLongClicks;
    const bool hostTakesTouches = (mouse ? host.pointer != nullptr : host.touch != nullptr);
    const int touchFd = hostTakesTouches ? -1 : openUinput();
    const int keyFd = host.key != nullptr ? -1 : openUinput();
    const bool touchesDropped = !hostTakesTouches && touchFd < 0;
    const bool keysDropped = host.key == nullptr && keyFd < 0;
    if (touchesDropped || keysDropped)
        m_log.log(Logger::Error,
                  "No input on this Wayland desktop: /dev/uinput cannot be opened (%s); %s "
                  "dropped.",
                  std::strerror(m_openError),
                  touchesDropped && keysDropped ? "touches and keys are"
                  : touchesDropped              ? "touches are"
                                                : "keys are");

    if (hostTakesTouches) {
        backends.touch = mouse ? hostPointer() : hostTouch();
    } else if (touchesDropped) {
        backends.touch = std::make_unique<DroppedTouches>();
    } else if (mouse) {
        m_log.log(Logger::Detail, "Simulater type: UinputPointerSimulater.");
        backends.touch = uinputPointer(touchFd);
    } else {
        m_log.log(Logger::Detail, "Simulater type: UinputTouchSimulater.");
        backends.touch = touchScreen(touchFd, screenSize(false));
    }

    if (host.key != nullptr) {
        backends.keyboard = hostKeyboard();
    } else if (keysDropped) {
        backends.keyboard = std::make_unique<DroppedKeys>();
    } else {
        m_log.log(Logger::Detail, "Keyboard type: UinputKeyboard.");
        backends.keyboard = uinputKeyboard(keyFd);
    }
    return backends;
}

} // namespace

LinuxInputSetting LinuxInputSetting::current() {
    LinuxInputSetting setting;
    setting.wayland =
        isWaylandSession(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
    if (const char* backend = std::getenv("FINGO_BACKEND"))
        setting.backend = backend;
    setting.host = HostInputRecord::current();
    setting.openUinput = &openDevUinput;
    setting.createDevice = &UinputDevice::create;
    return setting;
}

bool isWaylandSession(const char* sessionType, const char* waylandDisplay) {
    // Compared as the client and the mirroring program compare it: case aside.
    if (isSet(sessionType) && strcasecmp(sessionType, "x11") == 0)
        return false;
    if (isSet(sessionType) && strcasecmp(sessionType, "wayland") == 0)
        return true;
    return isSet(waylandDisplay);
}

InputBackends createLinuxBackends(const Logger& log, const LinuxInputSetting& setting) {
    Chooser chooser(log, setting);
    return setting.wayland ? chooser.wayland() : chooser.x11();
}

InputBackends InputBackends::createForPlatform(const Logger& log) {
    return createLinuxBackends(log, LinuxInputSetting::current());
}

} // namespace Fingo
