#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

XScreen::XScreen()
    : display_(XOpenDisplay(nullptr)) {}

XScreen::~XScreen() {
    if (display_)
        XCloseDisplay(display_);
}

int XScreen::width() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}

int XScreen::height() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

void XScreen::paint(unsigned rgb) {
    const Window root = DefaultRootWindow(display_);
    XSetWindowBackground(display_, root, rgb);
    XClearWindow(display_, root);
    XSync(display_, False);
}

void XScreen::movePointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void XScreen::runMotion(double seconds, int fps) {
    const int screen = DefaultScreen(display_);
    const Window root = DefaultRootWindow(display_);
    const int w = width();
    const int h = height();
    const int band = 2 * w; // twice the screen: it scrolls through once
    // Colour bands with fine detail, so the encoder has real work.
    std::vector<char> pixels(size_t(band) * size_t(h) * 4);
    unsigned seed = 7;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < band; ++x) {
            seed = seed * 1103515245u + 12345u;
            const unsigned noise = (seed >> 16) & 0x1f;
            auto* p = reinterpret_cast<unsigned char*>(&pixels[(size_t(y) * band + x) * 4]);
            p[0] = static_cast<unsigned char>((x * 255 / band + noise) & 0xff);
            p[1] = static_cast<unsigned char>((y * 255 / h + noise) & 0xff);
            p[2] = static_cast<unsigned char>(((x + y) / 7 % 2 ? 200 : 40) + noise);
            p[3] = 0;
        }
    }
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, 0,
                                 pixels.data(), band, h, 32, band * 4);
    const Pixmap pixmap = XCreatePixmap(display_, root, band, h, 24);
    const GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, band, h);
    image->data = nullptr; // the vector owns the pixels
    XDestroyImage(image);
    XSync(display_, False);

    const auto interval = std::chrono::microseconds(1000000 / fps);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; std::chrono::steady_clock::now() < end; ++frame) {
        const int offset = (frame * 16) % (band - w);
        XCopyArea(display_, pixmap, root, gc, offset, 0, w, h, 0, 0);
        XSync(display_, False);
        next += interval;
        std::this_thread::sleep_until(next);
    }
    XFreeGC(display_, gc);
    XFreePixmap(display_, pixmap);
    XSync(display_, False);
}
