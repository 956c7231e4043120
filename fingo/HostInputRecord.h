#pragma once

#include "ScreenSize.h"

#include <Fingo.h>

namespace Fingo {

// The host's FingoInputHost record, kept from setFingoInputHost until a
// server builds its back ends.
class HostInputRecord {
public:
    static void set(const FingoInputHost* host);
    // A copy of the record, all zero without one.
    static FingoInputHost current();
    // The record's screen size; 0 x 0 when it gives none (or only one side).
    static ScreenSize screenSizeOf(const FingoInputHost& host);
};

} // namespace Fingo
