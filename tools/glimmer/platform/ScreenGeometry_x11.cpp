#include "ScreenGeometry.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

} // namespace

bool ScreenGeometry::find(int index, CaptureScreen& screen, QString* error) {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        *error = QStringLiteral("no screen to capture: cannot open the X display \"%1\"")
                     .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        return false;
    }
    screen.display = QString::fromLocal8Bit(DisplayString(display.get()));
    const Window root = DefaultRootWindow(display.get());

    std::vector<QRect> monitors;
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display.get(), &eventBase, &errorBase)) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(display.get(), root, True, &count);
        int primary = -1;
        for (int i = 0; i < count; ++i) {
            monitors.emplace_back(info[i].x, info[i].y, info[i].width, info[i].height);
            if (info[i].primary)
                primary = i;
        }
        if (info)
            XRRFreeMonitors(info);
        QRect first;
        if (primary >= 0) {
            first = monitors[size_t(primary)];
            monitors.erase(monitors.begin() + primary);
        }
        std::sort(monitors.begin(), monitors.end(), [](const QRect& a, const QRect& b) {
            return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
        });
        if (primary >= 0)
            monitors.insert(monitors.begin(), first);
    }
    if (monitors.empty()) {
        // No monitor list: the whole root window is the one screen.
        const int number = DefaultScreen(display.get());
        monitors.emplace_back(0, 0, DisplayWidth(display.get(), number),
                              DisplayHeight(display.get(), number));
    }
    if (index < 1 || size_t(index) > monitors.size()) {
        *error = QStringLiteral("no screen %1 to capture: this desktop has %2")
                     .arg(index)
                     .arg(monitors.size());
        return false;
    }
    screen.rect = monitors[size_t(index - 1)];
    return true;
}
