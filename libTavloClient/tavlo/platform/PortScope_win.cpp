#include "tavlo/platform/PortScope.h"

namespace PortScope {

// The temporary folder is the user's, and there are no network namespaces.
QString current() {
    return QString();
}

} // namespace PortScope
