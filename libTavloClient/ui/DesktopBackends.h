#pragma once

#include "ui/platform/GlobalHotKeyBackend.h"

#include <QPair>
#include <QString>
#include <QVector>

// What the client (and the mirroring program it starts) uses on this
// desktop: the window system, the cast hot key, the tray, how the display's
// touches reach the PC and how the screen is captured. Said in
// `tavlo-client --help` and in the about box; the names are the
// technologies' own.
class DesktopBackends {
public:
    enum class Item { Session, Window, HotKey, Tray, RemoteInput, Capture };
    using Line = QPair<Item, QString>;

    // The session's back ends; `hotKey` and `tray` as the running client has
    // them (or as a look now finds them).
    static QVector<Line> lines(GlobalHotKeyBackend::Method hotKey, const QString& tray);
    // The same, worked out now (for --help).
    static QVector<Line> probe();
    static QString englishLabel(Item item);

    static QString hotKeyText(GlobalHotKeyBackend::Method method);
    // The command a desktop without global keys binds to a key.
    static QString castCommand() { return QStringLiteral("tavlo-client --cast"); }
};
