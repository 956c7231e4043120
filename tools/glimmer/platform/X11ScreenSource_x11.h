#pragma once

#include "ScreenGeometry.h"
#include "ScreenSource.h"

// The X11 screen, captured by ximagesrc.
class X11ScreenSource : public ScreenSource {
    Q_OBJECT
public:
    explicit X11ScreenSource(const Request& request);

    void open() override;
    QSize size() const override { return screen_.rect.size(); }
    QString captureDescription(int fps) const override;
    // The capture of one rectangle of the desktop ($DISPLAY).
    static QString captureOf(const QRect& rect, int fps);
    QString describe() const override;
    QRect desktopRect() const override { return screen_.rect; }

private:
    Request request_;
    CaptureScreen screen_;
};
