// Picks the database by the --db address: `sqlite:PATH` or a libpq URL (`postgresql://…`).
#pragma once

#include <memory>
#include <string>

#include "service/database.hpp"

namespace zoki::server {

/// Throws DatabaseError when the address names no database this program knows or cannot open.
std::unique_ptr<Database> OpenDatabase(const std::string& url, int connections);

}  // namespace zoki::server
