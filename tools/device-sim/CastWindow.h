#pragma once

#include <QImage>
#include <QRasterWindow>

// The simulated display's screen: the latest received picture, scaled to
// the window with its shape kept.
class CastWindow : public QRasterWindow {
    Q_OBJECT
public:
    // At `geometry` when it is not empty.
    CastWindow(const QString& deviceName, const QRect& geometry);

    void show(const QImage& picture);
    void showWaiting(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QString text_;
};
