#include "ui/DesktopBackends.h"

#include "ui/DesktopSession.h"
#include "ui/TrayHost.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::location(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

QString windowText(DesktopSession::Kind session) {
    QString platform = QGuiApplication::platformName();
    if (platform.isEmpty()) { // before the application: what Qt will choose
        platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        if (platform.isEmpty())
            platform = session == DesktopSession::Kind::Wayland && waylandPluginInstalled()
                           ? QStringLiteral("wayland")
                           : QStringLiteral("xcb");
    }
    if (platform.startsWith(QLatin1String("wayland")))
        return QStringLiteral("Wayland, native");
    if (platform == QLatin1String("xcb"))
        return session == DesktopSession::Kind::Wayland
                   ? QStringLiteral("X11 through XWayland (qtwayland5 gives a native window)")
                   : QStringLiteral("X11");
    return platform;
}

bool uinputWritable() {
#ifdef Q_OS_LINUX
    // Only a look: never created (as QFile would) where there is none.
    const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    return false;
#endif
}

} // namespace

QString DesktopBackends::hotKeyText(GlobalHotKeyBackend::Method method) {
    using Method = GlobalHotKeyBackend::Method;
    switch (method) {
    case Method::X11Grab:
        return QStringLiteral("X11 key grab");
    case Method::DesktopPortal:
        return QStringLiteral("desktop portal (GlobalShortcuts)");
    case Method::KdeGlobalAccel:
        return QStringLiteral("KDE global shortcuts (kglobalaccel)");
    case Method::Command:
        return QStringLiteral("a key the user binds to \"%1\"").arg(castCommand());
    case Method::Windows:
        return QStringLiteral("RegisterHotKey");
    }
    return QString();
}

QVector<DesktopBackends::Line> DesktopBackends::lines(GlobalHotKeyBackend::Method hotKey,
                                                      const QString& tray) {
    const DesktopSession::Kind session = DesktopSession::kind();
    QString sessionText = DesktopSession::kindName(session);
    if (!DesktopSession::desktop().isEmpty())
        sessionText += QStringLiteral(" (%1)").arg(DesktopSession::desktop());
    QVector<Line> out;
    out.append({Item::Session, sessionText});
    out.append({Item::Window, windowText(session)});
    out.append({Item::HotKey, hotKeyText(hotKey)});
    out.append({Item::Tray, tray});
#ifdef Q_OS_LINUX
    const bool uinput = uinputWritable();
    if (session == DesktopSession::Kind::Wayland) {
        out.append({Item::RemoteInput, uinput ? QStringLiteral("uinput (/dev/uinput)")
                                              : QStringLiteral("desktop portal (RemoteDesktop)")});
        out.append({Item::Capture, QStringLiteral("desktop portal (ScreenCast) and PipeWire")});
    } else {
        out.append({Item::RemoteInput, uinput ? QStringLiteral("uinput touch screen")
                                              : QStringLiteral("XTest (one finger as the mouse)")});
        out.append({Item::Capture, QStringLiteral("X11 (ximagesrc)")});
    }
#endif
    return out;
}

QVector<DesktopBackends::Line> DesktopBackends::probe() {
    QString tray = TrayHost::kindNow();
    // Without a GUI application an X11 tray cannot be seen from here.
    if (tray == QLatin1String("none") && QGuiApplication::platformName().isEmpty() &&
        DesktopSession::kind() == DesktopSession::Kind::X11)
        tray = QStringLiteral("X11 tray, where the desktop's panel has one");
    return lines(GlobalHotKeyBackend::probe(), tray);
}

QString DesktopBackends::englishLabel(Item item) {
    switch (item) {
    case Item::Session:
        return QStringLiteral("desktop session");
    case Item::Window:
        return QStringLiteral("window");
    case Item::HotKey:
        return QStringLiteral("cast hot key");
    case Item::Tray:
        return QStringLiteral("tray");
    case Item::RemoteInput:
        return QStringLiteral("the display's touches and keys");
    case Item::Capture:
        return QStringLiteral("screen capture");
    }
    return QString();
}
