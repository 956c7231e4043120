#pragma once

#include <QProcessEnvironment>
#include <QString>

// The kind of desktop session the client runs in, read from the session's
// environment: Qt's platform name says less (without its Wayland plugin Qt
// falls back to X11 through XWayland without a word), and the back ends for
// keys, input and capture must follow the session, not the window.
class DesktopSession {
public:
    enum class Kind { X11, Wayland, Other };

    // XDG_SESSION_TYPE when it says x11 or wayland; otherwise WAYLAND_DISPLAY,
    // then DISPLAY. Other on Windows and without a graphical session.
    static Kind
    kind(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // The first desktop of XDG_CURRENT_DESKTOP ("GNOME", "KDE", "sway", ...).
    static QString
    desktop(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    static bool
    isKde(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // "Wayland", "X11" or "none", for people.
    static QString kindName(Kind kind);
};
