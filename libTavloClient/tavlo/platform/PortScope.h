#pragma once

#include <QString>

namespace PortScope {

// What this program shares its fixed ports with, for the names of the files
// that say which program holds one: on Linux the user's id and the network
// namespace (programs in two namespaces each have ports of their own);
// nothing on Windows, whose temporary folder is the user's already.
QString current();

} // namespace PortScope
