/*
 * Matches the address by its prefix and returns that backend behind the common interface;
 * `serving` matters only to SQLite and `log` only to PostgreSQL.
 */
#include "http/open_database.hpp"

#include "postgres/postgres_database.hpp"
#include "service/sqlite_database.hpp"

namespace zoki::server {

std::unique_ptr<Database> OpenDatabase(const std::string& url, int connections,
                                       std::function<void(std::string_view)> log, bool serving) {
  if (url.rfind("sqlite:", 0) == 0) {
    // "sqlite:" is seven characters, so "sqlite:data/z.db" gives the path "data/z.db" and a bare
    // "sqlite:" gives an empty one.
    const std::string path = url.substr(7);
    if (path.empty()) throw DatabaseError("sqlite: no file named after \"sqlite:\"");
    return std::make_unique<SqliteDatabase>(path, connections,
                                            serving ? SqliteDatabase::Use::Sole : SqliteDatabase::Use::Shared);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresDatabase>(url, connections, std::move(log));
  }
  throw DatabaseError("--db takes sqlite:PATH or postgresql://…");
}

}  // namespace zoki::server
