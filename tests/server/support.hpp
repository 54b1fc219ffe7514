// What the server tests share: a fresh database of either kind for each test, a real
// zoki-server process on a free loopback port (support/server_process.hpp), and a small HTTP/1.1 client on raw sockets (so
// that tests can also send what no well-behaved client would).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/server_process.hpp"

namespace zoki::server::test {

/// A database of its own for one test: "sqlite" (a file in a temporary folder) or "postgresql"
/// (a new database on the cluster the ctest fixture started, dropped afterwards).
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& kind);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  const std::string& url() const { return url_; }
  /// Why this database cannot be had here (PostgreSQL not installed); then the test skips.
  const std::optional<std::string>& unavailable() const { return unavailable_; }
  const std::string& kind() const { return kind_; }
  /// The PostgreSQL database's name.
  const std::string& name() const { return name_; }
  /// Runs SQL on a PostgreSQL test database from outside the server (to break things).
  void Admin(const std::string& sql) const;

 private:
  std::string kind_;
  TempDir dir_;
  std::string url_;
  std::string name_;
  std::string clusterUrl_;
  std::optional<std::string> unavailable_;
};

/// Skips (or, under CI, fails) a test whose database cannot be had.
#define ZOKI_NEED_DB(db)                                                                              \
  do {                                                                                                \
    if ((db).unavailable()) {                                                                         \
      if (::zoki::server::test::InCi()) GTEST_FAIL() << "PostgreSQL is needed in CI: " << *(db).unavailable(); \
      GTEST_SKIP() << *(db).unavailable();                                                            \
    }                                                                                                 \
  } while (0)
bool InCi();

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  nlohmann::json Json() const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

/// One request on its own connection.
Reply Request(int port, const std::string& method, const std::string& target, const std::string& body = "",
              const Headers& headers = {});
Headers Bearer(const std::string& token);

/// A raw connection for requests that are slow, huge or broken.
class RawClient {
 public:
  explicit RawClient(int port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  /// False once the server has closed the connection.
  bool Send(const std::string& bytes);
  /// What arrives until the server closes the connection or `seconds` pass.
  std::string ReadUntilClosed(double seconds);
  /// True when the server closed the connection within `seconds`.
  bool ClosedWithin(double seconds);
  /// Reads one response (headers and Content-Length body).
  Reply ReadReply(double seconds);

 private:
  /// Reads into pending_ for at most `seconds`; true when the server closed the connection.
  bool ReadFor(double seconds);
  int fd_ = -1;
  std::string pending_;
};

Reply ParseReply(const std::string& text);

}  // namespace zoki::server::test
