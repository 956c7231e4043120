#pragma once

// One look at the trays the desktop offers, without asking Qt (which decides
// only once per process).
namespace TrayWatch {

// A StatusNotifierItem host is registered with the session bus's watcher.
bool statusNotifierHost();
// The platform's own tray: an X11 system tray owning the tray selection of
// the screen (X11 only); the notification area on Windows.
bool platformTray();
// What that tray is called ("X11 tray", "notification area").
const char* platformTrayName();

} // namespace TrayWatch
