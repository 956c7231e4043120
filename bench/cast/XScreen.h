#pragma once

#include <QString>

typedef struct _XDisplay Display;

// The X screen the benchmark paints: solid colours for the latency, and a
// scrolling picture for full motion (copied inside the X server, so the
// painter itself costs little).
class XScreen {
public:
    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    int width() const;
    int height() const;
    // Paints the root window and waits until the server did it.
    void paint(unsigned rgb);
    void movePointer(int x, int y);
    // Scrolls a colourful picture across the screen at `fps` for `seconds`.
    void runMotion(double seconds, int fps);

private:
    Display* display_;
};
