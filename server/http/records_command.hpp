// `zoki-server records CLASS`: the operator's view of stored records.
#pragma once

#include <ostream>
#include <string>

namespace zoki::server {

/// Prints the latest `limit` records of `recordClass` from `url`, newest first, one JSON
/// object a line. Returns the exit status; problems go to `err`.
int PrintRecords(const std::string& url, const std::string& recordClass, int limit, std::ostream& out,
                 std::ostream& err);

}  // namespace zoki::server
