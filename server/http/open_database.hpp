// Picks the database by the --db address: `sqlite:PATH` or a libpq URL (`postgresql://…`).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/database.hpp"

namespace zoki::server {

/// Throws DatabaseError when the address names no database this program knows or cannot open.
/// `log` takes the database's own messages (a lost connection and its return). `serving`: for a
/// server, which has a SQLite file to itself (a second server on it is refused); the records
/// command and tests that look from outside leave it false.
std::unique_ptr<Database> OpenDatabase(const std::string& url, int connections,
                                       std::function<void(std::string_view)> log = {}, bool serving = false);

}  // namespace zoki::server
