#include "tavlo/platform/PortScope.h"

#include <climits>
#include <unistd.h>

namespace PortScope {

// /tmp is everybody's: the user's id keeps users apart. The namespace is
// named by the link /proc/self/ns/net ("net:[4026531840]").
QString current() {
    QString scope = QStringLiteral("u") + QString::number(getuid());
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/ns/net", target, sizeof(target) - 1);
    if (length > 0) {
        QString digits;
        for (const char c : QByteArray(target, int(length)))
            if (c >= '0' && c <= '9')
                digits += QLatin1Char(c);
        if (!digits.isEmpty())
            scope += QStringLiteral("-net") + digits;
    }
    return scope;
}

} // namespace PortScope
