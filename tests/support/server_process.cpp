/*
 * Runs the server binary as a child whose output goes through a pipe to a reader thread, and
 * learns the port from that output. The thread and callers share output_ and ended_ under mutex_,
 * with changed_ waking the constructor. Stop and the destructor both reap the child before joining
 * the thread.
 */
#include "support/server_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zoki::server::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zoki-server-test.XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path only
  // after this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string FastConfig() {
  return "hash.opslimit = 1\nhash.memlimit = 8192\ndb.connections = 2\nthreads = 2\n";
}

ServerProcess::ServerProcess(const std::string& dbUrl, const std::string& config, std::vector<std::string> extraArgs) {
  const std::string configPath = dir_.path() + "/server.conf";
  std::ofstream(configPath) << config;
  std::vector<std::string> args = {ZOKI_SERVER_BIN, "--listen", "127.0.0.1:0", "--db", dbUrl, "--config", configPath};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // If the parent kept this write end open, read would never report the end of output and joining
  // reader_ would hang.
  close(out[1]);
  reader_ = std::thread([this, fd = out[0]] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
    close(fd);
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  });
  std::unique_lock lock(mutex_);
  const std::string marker = "listening on 127.0.0.1:";
  // A child that dies early, or exits 127 because execv failed, sets ended_ and cuts the wait
  // short; without the marker port_ stays 0 and started() is false.
  changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ended_ || output_.find(marker) != std::string::npos; });
  const std::size_t at = output_.find(marker);
  if (at != std::string::npos) port_ = std::atoi(output_.c_str() + at + marker.size());
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    bool gone = false;
    // 200 polls 50 ms apart give the server about 10 seconds to exit before SIGKILL.
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!gone) usleep(50000);
    }
    if (!gone) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (reader_.joinable()) reader_.join();
}

std::string ServerProcess::Output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Keeps the destructor from signalling a pid already reaped, and makes a second Stop return -1.
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zoki::server::test
