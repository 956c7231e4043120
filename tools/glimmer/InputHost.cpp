#include "InputHost.h"

#include "GlimmerLog.h"
#include "platform/PortalInput.h"
#include "platform/ScreenSource.h"

#include <QMetaObject>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

InputHost* InputHost::instance_ = nullptr;

InputHost::InputHost(GlimmerLog& log, QObject* parent)
    : QObject(parent)
    , log_(log) {}

InputHost::~InputHost() {
    stop();
}

bool InputHost::needsPortalInput() {
    if (!ScreenSource::waylandSession())
        return false;
    const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

bool InputHost::start(const QString& libraryPath, quint16 port, const Route& route,
                      QString* error) {
    if (instance_) {
        *error = QStringLiteral("remote input is hosted already");
        return false;
    }
    const std::string path =
        libraryPath.isEmpty() ? FingoLibrary::defaultPath() : libraryPath.toStdString();
    if (!library_.load(path)) {
        *error =
            QStringLiteral("no remote input: %1").arg(QString::fromStdString(library_.error()));
        return false;
    }
    if (route.portal && !library_.setFingoInputHost) {
        *error = QStringLiteral("no remote input: %1 cannot hand its input to the desktop portal")
                     .arg(QString::fromStdString(path));
        return false;
    }
    instance_ = this;
    portal_ = route.portal;
    if (library_.setFingoInputHost) {
        inputHost_ = FingoInputHost{};
        inputHost_.screenWidth = route.screen.width();
        inputHost_.screenHeight = route.screen.height();
        if (portal_) {
            inputHost_.touch = &InputHost::portalTouch;
            inputHost_.pointer = &InputHost::portalPointer;
            inputHost_.key = &InputHost::portalKey;
        }
        library_.setFingoInputHost(&inputHost_);
    }
    static const ServerCallbacks callbacks = {&InputHost::onState, &InputHost::onClosed,
                                              &InputHost::onLog, &InputHost::onClientConnected,
                                              &InputHost::onClientDisconnected};
    library_.startFingoServer("0.0.0.0", int(port), &callbacks);
    running_ = true;
    return true;
}

void InputHost::stop() {
    if (!running_)
        return;
    running_ = false;
    library_.closeFingoServer();
    if (library_.setFingoInputHost)
        library_.setFingoInputHost(nullptr);
    portal_ = nullptr;
    instance_ = nullptr;
}

void InputHost::cursorMoved(int x, int y) {
    position_ = QPoint(x, y);
    if (running_)
        library_.sendCursorPosition(x, y);
}

void InputHost::cursorShapeChanged(const QString& name, int width, int height) {
    shape_ = name;
    shapeSize_ = QSize(width, height);
    if (running_)
        library_.sendCursorShape(name.toLatin1().constData(), width, height);
}

void InputHost::sendCurrent(int triesLeft) {
    if (!running_)
        return;
    bool sent = true;
    if (!shape_.isEmpty())
        sent = library_.sendCursorShape(shape_.toLatin1().constData(), shapeSize_.width(),
                                        shapeSize_.height());
    if (sent && position_.x() >= 0)
        sent = library_.sendCursorPosition(position_.x(), position_.y());
    // The library makes the device's sender just after it reported the device.
    if (!sent && triesLeft > 0)
        QTimer::singleShot(50, this, [this, triesLeft] { sendCurrent(triesLeft - 1); });
}

void InputHost::onState(int state, int port) {
    if (instance_)
        instance_->log_.say(state == 1
                                ? QStringLiteral("remote input listening on port %1").arg(port)
                                : QStringLiteral("remote input could not start"));
}

void InputHost::onClosed(const char* reason) {
    if (instance_)
        instance_->log_.say(
            QStringLiteral("remote input closed: %1").arg(QString::fromUtf8(reason)));
}

void InputHost::onLog(int level, const char* text) {
    // Details (level 4) would print every touch.
    if (instance_ && level < 4)
        instance_->log_.say(QStringLiteral("remote input: %1").arg(QString::fromUtf8(text)));
}

void InputHost::onClientConnected(const char* ip, int port) {
    if (!instance_)
        return;
    instance_->log_.say(
        QStringLiteral("remote input from %1:%2").arg(QString::fromUtf8(ip)).arg(port));
    // The library's functions may not be called from its own callbacks.
    InputHost* host = instance_;
    QMetaObject::invokeMethod(
        host, [host] { host->sendCurrent(20); }, Qt::QueuedConnection);
}

void InputHost::onClientDisconnected(const char* ip, int port) {
    if (instance_)
        instance_->log_.say(
            QStringLiteral("remote input left: %1:%2").arg(QString::fromUtf8(ip)).arg(port));
}

// The library calls these on its own threads, only between the server's
// start and closeFingoServer's return, while instance_ and portal_ hold.
bool InputHost::portalTouch(int action, int slot, double x, double y) {
    if (!instance_ || !instance_->portal_)
        return false;
    instance_->portal_->touch(action, slot, x, y);
    return true;
}

bool InputHost::portalPointer(double x, double y, int button, bool pressed) {
    if (!instance_ || !instance_->portal_)
        return false;
    instance_->portal_->pointer(x, y, button, pressed);
    return true;
}

bool InputHost::portalKey(int code, bool pressed) {
    if (!instance_ || !instance_->portal_)
        return false;
    instance_->portal_->key(code, pressed);
    return true;
}
