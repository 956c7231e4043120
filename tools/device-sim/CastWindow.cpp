#include "CastWindow.h"

#include <QPainter>

CastWindow::CastWindow(const QString& deviceName) {
    setTitle(QStringLiteral("%1 (simulated display)").arg(deviceName));
    resize(800, 450);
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
    QPainter painter(this);
    const QRect area(QPoint(0, 0), size());
    painter.fillRect(area, Qt::black);
    if (!picture_.isNull()) {
        const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture_);
    } else {
        painter.setPen(Qt::lightGray);
        painter.drawText(area, Qt::AlignCenter, text_);
    }
}
