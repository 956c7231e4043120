#pragma once

#include <Qt>

#include <functional>
#include <memory>

// One system-wide key registration, the way the desktop offers it: an X11 key
// grab, the desktop portal's global shortcuts, KDE's global shortcut service,
// RegisterHotKey on Windows; or, where the desktop offers none of these, a
// command the user binds in the desktop's keyboard settings.
class GlobalHotKeyBackend {
public:
    enum class Method { X11Grab, DesktopPortal, KdeGlobalAccel, Command, Windows };

    virtual ~GlobalHotKeyBackend() = default;

    virtual Method method() const = 0;
    // False when the platform has no global keys here (for example offscreen).
    virtual bool isAvailable() const = 0;
    // False when the key cannot be registered, for example because another
    // program holds it. The desktop portal and KDE bind asynchronously: true
    // means the request went out.
    virtual bool registerKey(Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void unregisterKey() = 0;

    // `onActivated` runs on the GUI thread whenever the registered key is
    // pressed. The method follows the desktop session (DesktopSession).
    static std::unique_ptr<GlobalHotKeyBackend> create(std::function<void()> onActivated);
    // The method create() would choose here, without registering anything.
    static Method probe();
};

#ifdef Q_OS_LINUX
// The Linux back ends, chosen by GlobalHotKeyBackend_linux.cpp.
std::unique_ptr<GlobalHotKeyBackend> makeX11HotKey(std::function<void()> onActivated);
std::unique_ptr<GlobalHotKeyBackend> makeCommandHotKey();
#endif
