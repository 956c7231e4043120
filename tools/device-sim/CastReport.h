#pragma once

#include <QFile>
#include <QImage>
#include <QString>

// What the simulated display received, one line per event, for tests and
// benchmarks (times in milliseconds since 1970, three decimals):
//   frame N T WxH centre=#rrggbb edge=#rrggbb key=0|1
//   rtp T packets=N bytes=B          (per 100 ms that had packets)
//   sound T buffers=N                (decoded sound, per 100 ms)
//   cursor T pos X Y | cursor T shape NAME W H
//   event T WORDS...                 (connected, format, playing, paused, ...)
// "edge" is the pixel 2 from the left in the middle row: black there means
// side borders.
class CastReport {
public:
    // An empty name writes nothing.
    explicit CastReport(const QString& file);

    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }
    void frame(int number, double atMs, const QImage& picture, bool key);
    void packets(double atMs, int count, qint64 bytes);
    void sound(double atMs, int buffers);
    void line(const QString& kind, double atMs, const QString& rest);

    static double nowMs();
    static QString colourAt(const QImage& picture, int x, int y);

private:
    void write(const QString& text);

    QFile file_;
};
