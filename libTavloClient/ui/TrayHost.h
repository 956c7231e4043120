#pragma once

#include <QObject>
#include <QTimer>

// Whether the desktop has a system tray, asked without letting Qt decide too
// early: Qt looks for a StatusNotifierItem host once per process, the first
// time a tray icon is made, so a client started before the panel would never
// show one. This waits a few seconds for a host (a StatusNotifierItem host on
// the session bus, or an X11 tray) and only then says so.
class TrayHost : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultWaitMs = 5000;

    explicit TrayHost(QObject* parent = nullptr);

    // Looks now and keeps looking for up to `waitMs`; decided() follows once.
    void wait(int waitMs = DefaultWaitMs);
    // One look, without waiting (for --help).
    static bool presentNow();
    // "StatusNotifierItem", the platform's tray ("X11 tray") or "none".
    static QString kindNow();

signals:
    void decided(bool present);

private:
    void look();

    QTimer poll_;
    QTimer deadline_;
    bool done_ = false;
};
