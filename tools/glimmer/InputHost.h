#pragma once

#include "FingoLibrary.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class GlimmerLog;
class PortalInput;

// The remote-input library hosted for the life of a cast: its server on
// 0.0.0.0:PORT, through which the display's touches and keys reach the PC,
// and the PC's cursor (position and shape) sent back to the display. The
// library's C callbacks carry no context: they reach the one host of this
// process through a static pointer.
class InputHost : public QObject {
    Q_OBJECT
public:
    // Where the input goes: the screen whose pixels the display's positions
    // refer to, and the portal's remote desktop when the library's own ways
    // cannot reach the desktop.
    struct Route {
        QSize screen;
        PortalInput* portal = nullptr;
    };

    explicit InputHost(GlimmerLog& log, QObject* parent = nullptr);
    ~InputHost() override;

    // A Wayland session where /dev/uinput cannot be opened: the library's
    // input would reach nothing there.
    static bool needsPortalInput();

    // Loads the library and starts its server; false with a reason (the cast
    // goes on without remote input).
    bool start(const QString& libraryPath, quint16 port, const Route& route, QString* error);
    void stop();

    // The latest cursor; sent at once when a display is connected, and again
    // to a display that connects later.
    void cursorMoved(int x, int y);
    void cursorShapeChanged(const QString& name, int width, int height);

private:
    static void onState(int state, int port);
    static void onClosed(const char* reason);
    static void onLog(int level, const char* text);
    static void onClientConnected(const char* ip, int port);
    static void onClientDisconnected(const char* ip, int port);
    static bool portalTouch(int action, int slot, double x, double y);
    static bool portalPointer(double x, double y, int button, bool pressed);
    static bool portalKey(int code, bool pressed);
    void sendCurrent(int triesLeft);

    static InputHost* instance_;
    GlimmerLog& log_;
    FingoLibrary library_;
    FingoInputHost inputHost_{};
    PortalInput* portal_ = nullptr;
    bool running_ = false;
    QPoint position_{-1, -1};
    QString shape_;
    QSize shapeSize_;
};
