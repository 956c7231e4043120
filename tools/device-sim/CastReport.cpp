#include "CastReport.h"

#include <time.h>

CastReport::CastReport(const QString& file) {
    if (file.isEmpty())
        return;
    file_.setFileName(file);
    file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

double CastReport::nowMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

QString CastReport::colourAt(const QImage& picture, int x, int y) {
    if (picture.isNull())
        return QStringLiteral("#000000");
    const QRgb pixel =
        picture.pixel(qBound(0, x, picture.width() - 1), qBound(0, y, picture.height() - 1));
    return QStringLiteral("#%1%2%3")
        .arg(qRed(pixel), 2, 16, QLatin1Char('0'))
        .arg(qGreen(pixel), 2, 16, QLatin1Char('0'))
        .arg(qBlue(pixel), 2, 16, QLatin1Char('0'));
}

void CastReport::frame(int number, double atMs, const QImage& picture, bool key) {
    write(QStringLiteral("frame %1 %2 %3x%4 centre=%5 edge=%6 key=%7")
              .arg(number)
              .arg(atMs, 0, 'f', 3)
              .arg(picture.width())
              .arg(picture.height())
              .arg(colourAt(picture, picture.width() / 2, picture.height() / 2),
                   colourAt(picture, 2, picture.height() / 2))
              .arg(key ? 1 : 0));
}

void CastReport::packets(double atMs, int count, qint64 bytes) {
    line(QStringLiteral("rtp"), atMs, QStringLiteral("packets=%1 bytes=%2").arg(count).arg(bytes));
}

void CastReport::sound(double atMs, int buffers) {
    line(QStringLiteral("sound"), atMs, QStringLiteral("buffers=%1").arg(buffers));
}

void CastReport::line(const QString& kind, double atMs, const QString& rest) {
    write(QStringLiteral("%1 %2 %3").arg(kind).arg(atMs, 0, 'f', 3).arg(rest));
}

void CastReport::write(const QString& text) {
    if (!file_.isOpen())
        return;
    file_.write(text.toUtf8() + '\n');
    file_.flush();
}
