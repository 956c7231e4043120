#include "ScreenSource.h"

#include "PortalScreenSource_wayland.h"
#include "X11ScreenSource_x11.h"

#include <QProcessEnvironment>

bool ScreenSource::waylandSession() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    if (type == QLatin1String("wayland") || type == QLatin1String("x11"))
        return type == QLatin1String("wayland");
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

std::unique_ptr<ScreenSource> ScreenSource::create(const Request& request, GlimmerLog& log) {
    if (waylandSession())
        return std::make_unique<PortalScreenSource>(request, log);
    return std::make_unique<X11ScreenSource>(request);
}

const char* ScreenSource::captureElement() {
    return waylandSession() ? "pipewiresrc" : "ximagesrc";
}

const char* ScreenSource::capturePackage() {
    return waylandSession() ? "gstreamer1.0-pipewire" : "gstreamer1.0-x";
}
