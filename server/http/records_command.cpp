/*
 * Prints stored records as JSON lines: it opens the database with one connection, migrates it,
 * reads the newest rows and returns the process's exit status.
 */
#include "http/records_command.hpp"

#include <nlohmann/json.hpp>

#include "core/time_text.hpp"
#include "core/validate.hpp"
#include "http/open_database.hpp"

namespace zoki::server {

int PrintRecords(const std::string& url, const std::string& recordClass, int limit, std::ostream& out,
                 std::ostream& err) {
  // Checked before the database is opened, so a mistyped name ends with 2 and a database failure
  // with 1.
  if (!IsValidClassName(recordClass)) {
    err << "zoki-server: \"" << recordClass << "\" is not a class name (a letter, then up to 63 letters, digits or '_')\n";
    return 2;
  }
  try {
    std::unique_ptr<Database> db = OpenDatabase(url, 1);
    db->Migrate();
    for (const RecordRow& row : db->LatestRecords(recordClass, limit)) {
      nlohmann::json line = {{"id", std::to_string(row.id)},
                             {"class", row.recordClass},
                             {"owner", row.owner ? nlohmann::json(std::to_string(*row.owner)) : nlohmann::json(nullptr)},
                             {"created_at", Rfc3339(row.createdAt)},
                             {"fields", nlohmann::json::parse(row.fields, nullptr, false)}};
      // Invalid UTF-8 in a stored value becomes a replacement character, since a strict dump would
      // throw and cut the listing short.
      out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    err << "zoki-server: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zoki::server
