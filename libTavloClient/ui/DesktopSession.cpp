#include "ui/DesktopSession.h"

DesktopSession::Kind DesktopSession::kind(const QProcessEnvironment& environment) {
#ifdef Q_OS_WIN
    Q_UNUSED(environment)
    return Kind::Other;
#else
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    if (type == QLatin1String("wayland"))
        return Kind::Wayland;
    if (type == QLatin1String("x11"))
        return Kind::X11;
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return Kind::Wayland;
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return Kind::X11;
    return Kind::Other;
#endif
}

QString DesktopSession::desktop(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
        .split(QLatin1Char(':'), Qt::SkipEmptyParts)
        .value(0);
}

bool DesktopSession::isKde(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
        .split(QLatin1Char(':'), Qt::SkipEmptyParts)
        .contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

QString DesktopSession::kindName(Kind kind) {
    switch (kind) {
    case Kind::X11:
        return QStringLiteral("X11");
    case Kind::Wayland:
        return QStringLiteral("Wayland");
    case Kind::Other:
        break;
    }
    return QStringLiteral("none");
}
