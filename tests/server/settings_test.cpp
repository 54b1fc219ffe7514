// The server's settings file: the keys, their ranges, and what a bad line says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/settings.hpp"
#include "support.hpp"

namespace zoki::server {
namespace {

// ApplyServerSetting returns whether it accepts a line, and blank lines and comments count as
// accepted. Several rows sit on either side of a bound: 1000000 passes and 1000001 fails, and a
// key of 64 hex digits passes while 63 digits or the letter g do not.
TEST(ServerSettings, LinesAndTheirRanges) {
  struct Case {
    std::string line;
    bool ok;
  };
  const Case cases[] = {
      {"", true},
      {"# a comment", true},
      {"listen = 0.0.0.0:9000", true},
      {"limit.login_failures = 3", true},
      {"limit.login_failures = 0", false},
      {"limit.login_failures = -3", false},
      {"limit.login_failures = 2.5", false},
      {"limit.auth_per_address = 1000000", true},
      {"limit.auth_per_address = 1000001", false},
      {"hash.memlimit = 8192", true},
      {"hash.memlimit = 100", false},
      {"http.request_timeout = 0.5", true},
      {"http.request_timeout = 0", false},
      {"trust_proxy = yes", false},
      {"trust_proxy = on", true},
      {"token.key = " + std::string(64, 'a'), true},
      {"token.key = " + std::string(63, 'a'), false},
      {"token.key = " + std::string(64, 'g'), false},
      {"no equals sign", false},
      {"colour = blue", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Fresh settings and a fresh error for each row, so no case sees what an earlier one left
    // behind.
    ServerSettings s;
    std::string error;
    EXPECT_EQ(ApplyServerSetting(c.line, s, error), c.ok) << error;
  }
  ServerSettings s;
  std::string error;
  // Spaces around the key and the value are dropped, so this line stores 90.
  ASSERT_TRUE(ApplyServerSetting("  limit.records_window =  90  ", s, error));
  EXPECT_EQ(s.service.limits.recordsWindow, 90);
  // A rejected value may be a secret: the reason names the key, never the value.
  EXPECT_FALSE(ApplyServerSetting("token.key = my-secret-key", s, error));
  EXPECT_EQ(error.find("my-secret-key"), std::string::npos) << error;
  EXPECT_NE(error.find("token.key"), std::string::npos) << error;
}

TEST(ServerSettings, FileThenEnvironment) {
  test::TempDir dir;
  const std::string path = dir.path() + "/server.conf";
  // The third line has an unknown key and the fourth a value that is no number. Each adds one
  // problem carrying its line number, and loading still returns true.
  std::ofstream(path) << "db = sqlite:/var/zoki.db\nlimit.auth_window = 120\nbogus = 1\nhttp.max_body = x\n";
  // The variable is the key limit.auth_window in capitals, with underscores for dots. It belongs
  // to the whole process, so it is unset right after the load, before it can reach another test.
  setenv("ZOKI_SERVER_LIMIT_AUTH_WINDOW", "30", 1);
  ServerSettings s;
  std::vector<std::string> problems;
  EXPECT_TRUE(LoadServerSettings(path, s, problems));
  unsetenv("ZOKI_SERVER_LIMIT_AUTH_WINDOW");
  EXPECT_EQ(s.db, "sqlite:/var/zoki.db");
  EXPECT_EQ(s.service.limits.authWindow, 30);  // the environment wins
  EXPECT_EQ(s.http.maxBody, 16u * 1024);      // the bad line left the default
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find(":3:"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find(":4:"), std::string::npos) << problems[1];
  // Unlike a bad line, a file that cannot be opened makes the load itself fail.
  EXPECT_FALSE(LoadServerSettings(dir.path() + "/missing.conf", s, problems));
}

}  // namespace
}  // namespace zoki::server
