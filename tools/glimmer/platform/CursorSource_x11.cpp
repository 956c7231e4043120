#include "CursorSource.h"

#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

constexpr int PollIntervalMs = 16; // at most about 60 reports a second

// The pointer through its own X connection: position by polling (one
// round trip), shape from XFixes cursor notifications.
class X11CursorSource : public CursorSource {
public:
    explicit X11CursorSource(const QRect& screen)
        : screen_(screen) {}

    ~X11CursorSource() override {
        if (display_)
            XCloseDisplay(display_);
    }

    bool start(QString* error) override {
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            *error = QStringLiteral("cannot open the X display for the cursor");
            return false;
        }
        int eventBase = 0;
        int errorBase = 0;
        if (!XFixesQueryExtension(display_, &eventBase, &errorBase)) {
            *error = QStringLiteral("the X server has no XFixes: the cursor shape is not sent");
            return false;
        }
        cursorEvent_ = eventBase + XFixesCursorNotify;
        root_ = DefaultRootWindow(display_);
        XFixesSelectCursorInput(display_, root_, XFixesDisplayCursorNotifyMask);
        readShape();
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(PollIntervalMs);
        return true;
    }

private:
    void poll() {
        Window rootReturn = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int winX = 0;
        int winY = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display_, root_, &rootReturn, &child, &x, &y, &winX, &winY, &mask) &&
            screen_.contains(x, y)) {
            const QPoint position(x - screen_.x(), y - screen_.y());
            if (position != last_) {
                last_ = position;
                emit moved(position.x(), position.y());
            }
        }
        bool shapeChanged = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == cursorEvent_)
                shapeChanged = true;
        }
        if (shapeChanged)
            readShape();
    }

    void readShape() {
        XFixesCursorImage* image = XFixesGetCursorImage(display_);
        if (!image)
            return;
        QString name = image->name && image->name[0] ? QString::fromLatin1(image->name)
                                                     : QStringLiteral("unknown");
        const QSize size(image->width, image->height);
        XFree(image);
        if (name != shapeName_ || size != shapeSize_) {
            shapeName_ = name;
            shapeSize_ = size;
            emit CursorSource::shapeChanged(name, size.width(), size.height());
        }
    }

    QRect screen_;
    Display* display_ = nullptr;
    Window root_ = 0;
    int cursorEvent_ = 0;
    QTimer timer_;
    QPoint last_{-1, -1};
    QString shapeName_;
    QSize shapeSize_;
};

} // namespace

std::unique_ptr<CursorSource> CursorSource::create(const QRect& screen) {
    return std::make_unique<X11CursorSource>(screen);
}
