#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <mutex>

// The display's input through the desktop portal's remote desktop (a
// Wayland desktop without /dev/uinput): absolute positions and touches on
// the session's screen-cast stream, buttons and keys as evdev codes. Safe to
// call from the remote-input library's threads; calls reach the desktop in
// the order they were made.
class PortalInput {
public:
    PortalInput(const QString& session, unsigned stream)
        : session_(session)
        , stream_(stream) {}

    void touch(int action, int slot, double x, double y) const;
    void pointer(double x, double y, int button, bool pressed) const;
    void key(int code, bool pressed) const;

private:
    void notify(const QString& method, const QList<QVariant>& arguments) const;

    mutable std::mutex sending_;
    QString session_;
    unsigned stream_;
};
