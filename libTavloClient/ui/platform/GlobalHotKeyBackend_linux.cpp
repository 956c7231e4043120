#include "ui/platform/GlobalHotKeyBackend.h"

#include "ui/DesktopSession.h"
#include "ui/platform/KdeHotKey_linux.h"
#include "ui/platform/PortalHotKey_linux.h"

namespace {

// Where the desktop offers no global keys to programs (GNOME 43 on Wayland):
// the user binds "tavlo-client --cast" in the desktop's keyboard settings,
// which reaches the running client through its single-instance channel.
class CommandHotKey : public GlobalHotKeyBackend {
public:
    Method method() const override { return Method::Command; }
    bool isAvailable() const override { return true; }
    bool registerKey(Qt::Key, Qt::KeyboardModifiers) override { return true; }
    void unregisterKey() override {}
};

} // namespace

std::unique_ptr<GlobalHotKeyBackend> makeCommandHotKey() {
    return std::make_unique<CommandHotKey>();
}

GlobalHotKeyBackend::Method GlobalHotKeyBackend::probe() {
    if (DesktopSession::kind() != DesktopSession::Kind::Wayland)
        return Method::X11Grab;
    if (PortalHotKey::offered())
        return Method::DesktopPortal;
    if (DesktopSession::isKde() && KdeHotKey::offered())
        return Method::KdeGlobalAccel;
    return Method::Command;
}

std::unique_ptr<GlobalHotKeyBackend>
GlobalHotKeyBackend::create(std::function<void()> onActivated) {
    switch (probe()) {
    case Method::DesktopPortal:
        return std::make_unique<PortalHotKey>(std::move(onActivated));
    case Method::KdeGlobalAccel:
        return std::make_unique<KdeHotKey>(std::move(onActivated));
    case Method::Command:
        return makeCommandHotKey();
    default:
        return makeX11HotKey(std::move(onActivated));
    }
}
