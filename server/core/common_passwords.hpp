// The list of common passwords a player may not choose: the entries of eight or more
// characters of a public-domain list of the most common passwords, folded to lower case. The
// list is built into the program when it is compiled (see CMakeLists.txt).
#pragma once

#include <string>
#include <unordered_set>

namespace zoki::server {

/// The folded entries; built once on first use and never changed.
const std::unordered_set<std::string>& CommonPasswords();

}  // namespace zoki::server
