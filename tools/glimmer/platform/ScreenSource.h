#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class GlimmerLog;
class PortalInput;

// Where the picture comes from: the X11 screen, or on a Wayland session the
// desktop portal's screen cast (PipeWire). Opening may take the user's
// consent (the portal asks); ready() or failed() follows open().
class ScreenSource : public QObject {
    Q_OBJECT
public:
    struct Request {
        int screen = 1;           // 1: the primary one
        bool remoteInput = false; // input through the portal as well (Wayland without uinput)
        QString tokenFile;        // where the portal's restore token is kept
    };

    using QObject::QObject;
    // The session's source: the portal on a Wayland session, X11 otherwise.
    static std::unique_ptr<ScreenSource> create(const Request& request, GlimmerLog& log);

    virtual void open() = 0;
    // The screen's size in pixels (known once ready).
    virtual QSize size() const = 0;
    // A launch description fragment that yields the screen as raw video,
    // the pointer drawn in, at most `fps` frames a second and at least
    // that often on a still screen.
    virtual QString captureDescription(int fps) const = 0;
    // "X11 screen 1 (1920x1080 at 0,0)", "desktop portal, PipeWire node 42".
    virtual QString describe() const = 0;
    // The portal's remote desktop of this session, where input goes through
    // it (null otherwise).
    virtual PortalInput* portalInput() { return nullptr; }
    // The screen's place on the X11 desktop, where the pointer can be read
    // there (empty otherwise).
    virtual QRect desktopRect() const { return QRect(); }

    // The session's kind from its environment: Qt's platform says nothing
    // here (no GUI), and a Wayland session may have an X server for old
    // programs.
    static bool waylandSession();

    // The GStreamer element the session's capture needs, and its package.
    static const char* captureElement();
    static const char* capturePackage();

signals:
    void ready();
    void failed(const QString& reason);
};
