/*
 * Fingo, the remote-input library: a TCP server that receives a device's
 * touch, long-click and keyboard events and injects them into the PC, and
 * that sends the PC's cursor shape and position back to the device.
 *
 * A host program loads the library (or links it) and calls the functions
 * below: startFingoServer, closeFingoServer, sendCursorShape and
 * sendCursorPosition, and optionally setFingoInputHost first. Everything the
 * library has to say goes back through the callbacks the host hands to
 * startFingoServer. Callbacks run on the library's threads; they must return
 * promptly and must not call the library's functions.
 *
 * On Linux the input goes to the desktop session the host runs in: on a
 * Wayland session through uinput devices (a touch screen, or an absolute
 * pointer with FINGO_BACKEND=mouse, and a keyboard), on an X11 session
 * through a uinput touch screen or XTest; the host's FingoInputHost entries
 * take the place of either.
 */
#ifndef FINGO_H
#define FINGO_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(FINGO_BUILDING_LIBRARY)
#define FINGO_API __declspec(dllexport)
#else
#define FINGO_API __declspec(dllimport)
#endif
#else
#define FINGO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Host callbacks. The record must stay valid from startFingoServer until
 * closeFingoServer has returned; a null entry is skipped.
 *
 * onState(1, port) once the server listens (port actually bound);
 * onState(0, -1) when the start failed or was refused.
 * onClosed("Close by caller") once closeFingoServer has removed the server.
 * onLog(level, text): 0 error, 1 warning, 2 information, 4 detail; the
 * text is valid only during the call.
 * onClientConnected(ip, port) for every accepted device connection.
 * onClientDisconnected(ip, port) when serving ends without a close.
 */
typedef struct ServerCallbacks {
    void (*onState)(int state, int port);
    void (*onClosed)(const char* reason);
    void (*onLog)(int level, const char* text);
    void (*onClientConnected)(const char* ip, int port);
    void (*onClientDisconnected)(const char* ip, int port);
} ServerCallbacks;

/* Starts the one server on a dotted-decimal IPv4 address ("0.0.0.0" for
 * every interface) and port (0: the system picks one). */
FINGO_API void startFingoServer(const char* address, int port, const ServerCallbacks* callbacks);

/* Stops the server and its threads, then reports onClosed. */
FINGO_API void closeFingoServer(void);

/* Queue a message for the connected device; false when there is no server
 * or no device connected. They never wait for the network. */
FINGO_API bool sendCursorShape(const char* shape, int width, int height);
FINGO_API bool sendCursorPosition(int x, int y);

/* How the device's input reaches this PC when the platform's own way cannot
 * (a Wayland desktop without /dev/uinput, served by the desktop portal), and
 * the size of the screen the device's pixels refer to. Optional; call it
 * before startFingoServer. The record must stay valid until closeFingoServer
 * has returned; null or zeroed entries keep the library's own ways. */
typedef struct FingoInputHost {
    int screenWidth; /* 0: the platform's own screen size */
    int screenHeight;
    /* A touch: action 0 down, 1 up, 2 move; slot 0..9 (one per finger);
     * x, y in screen pixels. True when the input was taken. */
    bool (*touch)(int action, int slot, double x, double y);
    /* The mouse mode: the pointer to x, y, then a button change when
     * button is 272 (left) or 273 (right), Linux evdev codes; 0: a move. */
    bool (*pointer)(double x, double y, int button, bool pressed);
    /* A key, as a Linux evdev key code (KEY_*). */
    bool (*key)(int code, bool pressed);
} FingoInputHost;

/* Read when a server starts; null forgets an earlier record. On Windows
 * only the screen size is used. */
FINGO_API void setFingoInputHost(const FingoInputHost* host);

/* The same functions as pointer types, for hosts that load the library at
 * run time. */
typedef void (*StartFingoServerFunction)(const char*, int, const ServerCallbacks*);
typedef void (*CloseFingoServerFunction)(void);
typedef bool (*SendCursorShapeFunction)(const char*, int, int);
typedef bool (*SendCursorPositionFunction)(int, int);
typedef void (*SetFingoInputHostFunction)(const FingoInputHost*);

#ifdef __cplusplus
}
#endif

#endif
