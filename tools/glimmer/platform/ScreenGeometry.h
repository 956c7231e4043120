#pragma once

#include <QRect>
#include <QString>

// The screen the program captures: the desktop's display connection and the
// screen's place on it.
struct CaptureScreen {
    QString display; // the X display name, e.g. ":0"
    QRect rect;      // in desktop pixels
};

class ScreenGeometry {
public:
    // Screen `index`: 1 is the primary one, then the others from left to
    // right. False with a reason a user can read when there is none.
    static bool find(int index, CaptureScreen& screen, QString* error);
};
