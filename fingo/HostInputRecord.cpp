#include "HostInputRecord.h"

#include <atomic>

namespace Fingo {

namespace {
std::atomic<const FingoInputHost*> g_host{nullptr};
} // namespace

void HostInputRecord::set(const FingoInputHost* host) {
    g_host = host;
}

FingoInputHost HostInputRecord::current() {
    const FingoInputHost* host = g_host.load();
    FingoInputHost copy{};
    if (host != nullptr)
        copy = *host;
    return copy;
}

ScreenSize HostInputRecord::screenSizeOf(const FingoInputHost& host) {
    if (host.screenWidth <= 0 || host.screenHeight <= 0)
        return ScreenSize{};
    return ScreenSize{host.screenWidth, host.screenHeight};
}

} // namespace Fingo
