#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>

// The desktop's pointer as the display should draw it: where it is on the
// captured screen, and its shape by name (the X cursor names: "left_ptr",
// "xterm", "hand2", ...; "unknown" for a cursor that carries no name).
class CursorSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // For the screen at `screen` (desktop pixels).
    static std::unique_ptr<CursorSource> create(const QRect& screen);

    // Starts watching; false with a reason when the desktop cannot tell.
    virtual bool start(QString* error) = 0;

signals:
    // At most 60 times a second, only on change, in pixels of the captured
    // screen; nothing while the pointer is on another screen.
    void moved(int x, int y);
    void shapeChanged(const QString& name, int width, int height);
};
