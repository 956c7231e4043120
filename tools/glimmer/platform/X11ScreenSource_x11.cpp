#include "X11ScreenSource_x11.h"

#include <QTimer>

X11ScreenSource::X11ScreenSource(const Request& request)
    : request_(request) {}

void X11ScreenSource::open() {
    QString error;
    const bool found = ScreenGeometry::find(request_.screen, screen_, &error);
    QTimer::singleShot(0, this, [this, found, error] {
        if (found)
            emit ready();
        else
            emit failed(error);
    });
}

QString X11ScreenSource::captureDescription(int fps) const {
    return captureOf(screen_.rect, fps);
}

QString X11ScreenSource::captureOf(const QRect& rect, int fps) {
    // The display is the desktop's own ($DISPLAY).
    return QStringLiteral("ximagesrc name=capture startx=%1 starty=%2 endx=%3 endy=%4 "
                          "use-damage=false show-pointer=true ! video/x-raw,framerate=%5/1")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.x() + rect.width() - 1)
        .arg(rect.y() + rect.height() - 1)
        .arg(fps);
}

QString X11ScreenSource::describe() const {
    return QStringLiteral("X11 screen %1 (%2x%3 at %4,%5 on %6)")
        .arg(request_.screen)
        .arg(screen_.rect.width())
        .arg(screen_.rect.height())
        .arg(screen_.rect.x())
        .arg(screen_.rect.y())
        .arg(screen_.display);
}
