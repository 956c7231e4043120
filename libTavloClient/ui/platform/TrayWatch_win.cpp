#include "ui/platform/TrayWatch.h"

namespace TrayWatch {

// Windows always has its notification area.
bool statusNotifierHost() {
    return false;
}

bool platformTray() {
    return true;
}

const char* platformTrayName() {
    return "notification area";
}

} // namespace TrayWatch
