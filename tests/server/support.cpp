/*
 * Gives the server tests throwaway databases and plain HTTP clients on the loopback address. A
 * TestDatabase is either an SQLite file in its own temporary folder or a new PostgreSQL database,
 * dropped again by the destructor; without a cluster it keeps the reason instead of throwing.
 * RawClient collects received bytes in pending_, which its reading calls share, so replies on one
 * connection can be taken one after another. Request uses it for a single exchange and hands all
 * that arrived to ParseReply.
 */
#include "support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <libpq-fe.h>

namespace zoki::server::test {

namespace {

// The first line of the state folder's url file is either the address or "unavailable: " and a
// reason. That prefix is 13 characters long, so substr(13) leaves the reason.
std::string ClusterUrl(std::optional<std::string>& unavailable) {
  const char* state = std::getenv("ZOKI_TEST_PG_STATE");
  if (!state) {
    unavailable = "no PostgreSQL cluster: run the tests through ctest, whose fixture starts one";
    return {};
  }
  std::ifstream in(std::string(state) + "/url");
  std::string url;
  std::getline(in, url);
  if (url.empty() || url.rfind("unavailable: ", 0) == 0) {
    unavailable = url.empty() ? "the PostgreSQL fixture did not run" : url.substr(13);
    return {};
  }
  return url;
}

void RunOn(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    const std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("cannot reach the test cluster: " + why);
  }
  PGresult* r = PQexec(c, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  const std::string why = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error(sql + ": " + why);
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

TestDatabase::TestDatabase(const std::string& kind) : kind_(kind) {
  if (kind == "sqlite") {
    url_ = "sqlite:" + dir_.path() + "/zoki.db";
    return;
  }
  // With no cluster name_ stays empty, which tells the destructor there is nothing to drop.
  clusterUrl_ = ClusterUrl(unavailable_);
  if (unavailable_) return;
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The process id separates test processes running at once, and the counter separates databases
  // within one process.
  name_ = "zt_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd() % 100000);
  RunOn(clusterUrl_, "CREATE DATABASE " + name_);
  const std::size_t q = clusterUrl_.find('?');
  url_ = "postgresql://postgres@/" + name_ + clusterUrl_.substr(q);
}

TestDatabase::~TestDatabase() {
  if (name_.empty()) return;
  // An exception leaving a destructor would end the test program, so a failed drop is swallowed.
  // FORCE ends sessions still open on the database, which would otherwise block the drop.
  try {
    RunOn(clusterUrl_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
  }
}

void TestDatabase::Admin(const std::string& sql) const { RunOn(clusterUrl_, sql); }

// With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
nlohmann::json Reply::Json() const { return nlohmann::json::parse(body, nullptr, false); }

Reply ParseReply(const std::string& text) {
  Reply r;
  const std::size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  std::istringstream head(text.substr(0, end));
  std::string line;
  std::getline(head, line);
  // The status starts after the nine characters of "HTTP/1.1 ".
  if (line.size() > 12) r.status = std::atoi(line.c_str() + 9);
  while (std::getline(head, line)) {
    // getline stops at the line feed and leaves the carriage return on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Header names ignore case, so they are stored in lower case and must be looked up that way.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    r.headers[name] = value;
  }
  r.body = text.substr(end + 4);
  if (auto it = r.headers.find("content-length"); it != r.headers.end()) {
    r.body = r.body.substr(0, static_cast<std::size_t>(std::atoll(it->second.c_str())));
  }
  return r;
}

RawClient::RawClient(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // After a failed connect fd_ is -1: Send then returns false and the reading calls return at
  // once.
  if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd_);
    fd_ = -1;
  }
  signal(SIGPIPE, SIG_IGN);
}

RawClient::~RawClient() {
  if (fd_ >= 0) close(fd_);
}

bool RawClient::Send(const std::string& bytes) {
  if (fd_ < 0) return false;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// True means the connection ended, by a close or an error; false means time ran out or there was
// no socket. Polling in steps of 100 ms keeps the overrun past the deadline small.
bool RawClient::ReadFor(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  char buffer[8192];
  while (fd_ >= 0 && Since(start) < seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

std::string RawClient::ReadUntilClosed(double seconds) {
  ReadFor(seconds);
  std::string all = std::move(pending_);
  pending_.clear();
  return all;
}

bool RawClient::ClosedWithin(double seconds) { return ReadFor(seconds); }

// Takes one reply off the front of pending_. If the head ends at 80 and the length is 20, it waits
// for 104 bytes and leaves the rest for the next call. A missing Content-Length counts as 0.
Reply RawClient::ReadReply(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  char buffer[8192];
  while (fd_ >= 0 && Since(start) < seconds) {
    const std::size_t end = pending_.find("\r\n\r\n");
    if (end != std::string::npos) {
      Reply head = ParseReply(pending_);
      std::size_t length = 0;
      if (auto it = head.headers.find("content-length"); it != head.headers.end()) length = std::stoul(it->second);
      if (pending_.size() >= end + 4 + length) {
        Reply r = ParseReply(pending_.substr(0, end + 4 + length));
        pending_.erase(0, end + 4 + length);
        return r;
      }
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
  return Reply{};
}

Reply Request(int port, const std::string& method, const std::string& target, const std::string& body,
              const Headers& headers) {
  RawClient client(port);
  // Asking the server to close lets ReadUntilClosed return when the reply ends instead of waiting
  // the full 60 seconds.
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // A POST with an empty body still states a length of 0.
  if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n" + body;
  client.Send(text);
  return ParseReply(client.ReadUntilClosed(60));
}

Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

}  // namespace zoki::server::test
