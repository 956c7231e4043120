#include "PortalScreenSource_wayland.h"

#include "GlimmerLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString RemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr uint Monitor = 1;
constexpr uint EmbeddedCursor = 2;
constexpr uint UntilRevoked = 2;
constexpr uint KeyboardPointerTouch = 1 | 2 | 4;
// The user may take a while to answer the desktop's question.
constexpr int AnswerTimeoutMs = 120000;

// The first stream of a Start answer: its node and size.
bool firstStream(const QVariant& streams, unsigned& node, QSize& size) {
    const QDBusArgument list = qvariant_cast<QDBusArgument>(streams);
    if (list.currentType() != QDBusArgument::ArrayType)
        return false;
    list.beginArray();
    bool found = false;
    if (!list.atEnd()) {
        list.beginStructure();
        uint id = 0;
        QVariantMap properties;
        list >> id >> properties;
        list.endStructure();
        node = id;
        const QDBusArgument sizeArgument =
            qvariant_cast<QDBusArgument>(properties.value(QStringLiteral("size")));
        if (sizeArgument.currentType() == QDBusArgument::StructureType) {
            int width = 0;
            int height = 0;
            sizeArgument.beginStructure();
            sizeArgument >> width >> height;
            sizeArgument.endStructure();
            size = QSize(width, height);
        }
        found = true;
    }
    list.endArray();
    return found;
}

} // namespace

PortalScreenSource::PortalScreenSource(const Request& request, GlimmerLog& log)
    : request_(request)
    , log_(log) {}

PortalScreenSource::~PortalScreenSource() {
    if (!session_.isEmpty()) {
        QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
            Service, session_, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close")));
    }
    if (fd_ >= 0)
        ::close(fd_);
}

QString PortalScreenSource::portalInterface() const {
    return request_.remoteInput ? RemoteDesktop : ScreenCast;
}

QString PortalScreenSource::expectResponse(const char* slot) {
    const QString token = QStringLiteral("glimmer%1").arg(++requests_);
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Connected before the call: the answer may come before the call returns.
    QDBusConnection::sessionBus().connect(
        Service, QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token),
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this, slot);
    return token;
}

void PortalScreenSource::call(const QString& interface, const QString& method,
                              const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(Service, DesktopPath, interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError())
                    fail(QStringLiteral("the desktop portal refused %1: %2")
                             .arg(method, finished->error().message()));
            });
}

void PortalScreenSource::fail(const QString& reason) {
    if (done_)
        return;
    done_ = true;
    emit failed(reason);
}

bool PortalScreenSource::remoteDesktopOffered() const {
    // The portal lists an interface only where the desktop's backend has it.
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << RemoteDesktop << QStringLiteral("AvailableDeviceTypes");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void PortalScreenSource::open() {
    if (!QDBusConnection::sessionBus().isConnected()) {
        fail(QStringLiteral("no screen to capture: this Wayland session has no session bus, "
                            "so no desktop portal"));
        return;
    }
    if (request_.remoteInput && !remoteDesktopOffered()) {
        // The screen alone then; the missing input is said once the screen is there.
        log_.say(QStringLiteral("the desktop portal offers no remote desktop"));
        request_.remoteInput = false;
    }
    log_.say(QStringLiteral("asking the desktop portal for the screen%1")
                 .arg(request_.remoteInput ? QStringLiteral(" and for input") : QString()));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(SLOT(onCreated(uint, QVariantMap))));
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("glimmer"));
    call(portalInterface(), QStringLiteral("CreateSession"), {options});
}

void PortalScreenSource::onCreated(uint response, const QVariantMap& results) {
    if (response != 0) {
        fail(QStringLiteral("the desktop portal refused a screen-cast session (%1)").arg(response));
        return;
    }
    session_ = results.value(QStringLiteral("session_handle")).toString();
    if (!request_.remoteInput) {
        selectSources();
        return;
    }
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(SLOT(onDevicesSelected(uint, QVariantMap))));
    options.insert(QStringLiteral("types"), KeyboardPointerTouch);
    call(RemoteDesktop, QStringLiteral("SelectDevices"),
         {QVariant::fromValue(QDBusObjectPath(session_)), options});
}

void PortalScreenSource::onDevicesSelected(uint response, const QVariantMap&) {
    if (response != 0) {
        fail(QStringLiteral("the desktop did not allow input (%1)").arg(response));
        return;
    }
    selectSources();
}

void PortalScreenSource::selectSources() {
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(SLOT(onSourcesSelected(uint, QVariantMap))));
    options.insert(QStringLiteral("types"), Monitor);
    options.insert(QStringLiteral("multiple"), false);
    options.insert(QStringLiteral("cursor_mode"), EmbeddedCursor);
    if (!request_.remoteInput) {
        // Remote desktop sessions keep no token before portal 1.17.
        options.insert(QStringLiteral("persist_mode"), UntilRevoked);
        QFile token(request_.tokenFile);
        if (token.open(QIODevice::ReadOnly)) {
            const QString saved = QString::fromUtf8(token.readAll()).trimmed();
            if (!saved.isEmpty())
                options.insert(QStringLiteral("restore_token"), saved);
        }
    }
    call(ScreenCast, QStringLiteral("SelectSources"),
         {QVariant::fromValue(QDBusObjectPath(session_)), options});
}

void PortalScreenSource::onSourcesSelected(uint response, const QVariantMap&) {
    if (response != 0) {
        fail(QStringLiteral("no screen was chosen to cast (%1)").arg(response));
        return;
    }
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"),
                   expectResponse(SLOT(onStarted(uint, QVariantMap))));
    call(portalInterface(), QStringLiteral("Start"),
         {QVariant::fromValue(QDBusObjectPath(session_)), QString(), options});
}

void PortalScreenSource::onStarted(uint response, const QVariantMap& results) {
    if (response != 0) {
        fail(response == 1
                 ? QStringLiteral("the screen cast was not allowed")
                 : QStringLiteral("the desktop portal could not start the screen cast (%1)")
                       .arg(response));
        return;
    }
    if (!firstStream(results.value(QStringLiteral("streams")), node_, size_) || size_.isEmpty()) {
        fail(QStringLiteral("the desktop portal gave no screen to cast"));
        return;
    }
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty()) {
        QDir().mkpath(QFileInfo(request_.tokenFile).absolutePath());
        QFile file(request_.tokenFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(token.toUtf8());
    }
    QDBusMessage open = QDBusMessage::createMethodCall(Service, DesktopPath, ScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        fail(QStringLiteral("no PipeWire connection from the desktop portal: %1")
                 .arg(reply.errorMessage()));
        return;
    }
    const QDBusUnixFileDescriptor descriptor =
        qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    fd_ = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
    if (fd_ < 0) {
        fail(QStringLiteral("no PipeWire connection from the desktop portal"));
        return;
    }
    if (request_.remoteInput) {
        input_ = std::make_unique<PortalInput>(session_, node_);
        log_.say(QStringLiteral("the display's input goes through the desktop portal"));
    }
    done_ = true;
    emit ready();
}

QString PortalScreenSource::captureDescription(int fps) const {
    // A still screen brings no new buffers: the last one is sent again each
    // frame interval, so the display keeps getting pictures.
    return QStringLiteral("pipewiresrc name=capture fd=%1 path=%2 do-timestamp=true "
                          "keepalive-time=%3 always-copy=true ! videoconvert")
        .arg(fd_)
        .arg(node_)
        .arg(1000 / fps);
}

QString PortalScreenSource::describe() const {
    return QStringLiteral("desktop portal, PipeWire node %1 (%2x%3)")
        .arg(node_)
        .arg(size_.width())
        .arg(size_.height());
}
