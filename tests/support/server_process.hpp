// A real zoki-server process for tests, on a free loopback port with a database the test names,
// stopped (SIGTERM, then SIGKILL) when the object goes, whatever the test did; and a temporary
// folder removed the same way. The server's own tests and the game's backend tests share it.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zoki::server::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Settings for test servers: cheap password hashes, few database connections.
std::string FastConfig();

/// A zoki-server process. Starts it and waits for its "listening on" line; stopped (SIGTERM,
/// then SIGKILL) when destroyed, whatever the test did.
class ServerProcess {
 public:
  ServerProcess(const std::string& dbUrl, const std::string& config, std::vector<std::string> extraArgs = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  bool started() const { return port_ > 0; }
  /// Everything it wrote so far.
  std::string Output() const;
  /// Sends `signal` and waits for the exit status (-1 when it ended by a signal).
  int Stop(int signal);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  TempDir dir_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;
};

}  // namespace zoki::server::test
