// Picks the database by the --db address: `sqlite:PATH` or a libpq URL (`postgresql://…`).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/database.hpp"

namespace zoki::server {

/// Throws DatabaseError when the address names no database this program knows or cannot open.
/// `log` takes the database's own messages (a lost connection and its return).
std::unique_ptr<Database> OpenDatabase(const std::string& url, int connections,
                                       std::function<void(std::string_view)> log = {});

}  // namespace zoki::server
