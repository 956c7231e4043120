#include "CastWindow.h"

#include <QPainter>

CastWindow::CastWindow(const QString& deviceName, const QRect& geometry) {
    setTitle(QStringLiteral("%1 (simulated display)").arg(deviceName));
    if (geometry.isEmpty())
        resize(800, 450);
    else
        setGeometry(geometry);
}

void CastWindow::show(const QImage& picture) {
    picture_ = picture;
    text_.clear();
    if (!isVisible())
        QRasterWindow::show();
    update();
}

void CastWindow::showWaiting(const QString& text) {
    text_ = text;
    picture_ = QImage();
    if (!isVisible())
        QRasterWindow::show();
    update();
}

void CastWindow::paintEvent(QPaintEvent*) {
    // A caption of its own: on a desktop without a window manager (the demo's
    // virtual screen) it says what this picture is.
    constexpr int Caption = 26;
    QPainter painter(this);
    const QRect area(QPoint(0, 0), size());
    painter.fillRect(area, QColor(0x30, 0x30, 0x30));
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    painter.drawText(area.adjusted(10, 0, -10, 0).adjusted(0, 0, 0, Caption - area.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, title());
    const QRect screen = area.adjusted(4, Caption, -4, -4);
    painter.fillRect(screen, Qt::black);
    if (!picture_.isNull()) {
        const QSize fitted = picture_.size().scaled(screen.size(), Qt::KeepAspectRatio);
        const QRect target(screen.topLeft() + QPoint((screen.width() - fitted.width()) / 2,
                                                     (screen.height() - fitted.height()) / 2),
                           fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture_);
    } else {
        painter.setPen(Qt::lightGray);
        painter.drawText(screen, Qt::AlignCenter, text_);
    }
}
