// A tiny HTTP server on a loopback port for tests of the game's web requests: each connection
// is read up to the end of its request (headers plus Content-Length bytes), handed to a
// function, and answered with exactly the bytes that function returns — a proper answer,
// garbage, half an answer — or not at all (the connection hangs until the server stops, or is
// closed at once). One connection at a time is plenty for these tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zoki::testing {

struct StubReply {
  enum class Kind { Send, Hang, Close };
  Kind kind = Kind::Send;
  std::string bytes;

  static StubReply Answer(int status, const std::string& body, const std::string& contentType = "text/plain",
                          const std::string& extraHeaders = "") {
    return {Kind::Send, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                            "Connection: close\r\n\r\n" + body};
  }
  static StubReply Raw(std::string bytes) { return {Kind::Send, std::move(bytes)}; }
  static StubReply Hang() { return {Kind::Hang, {}}; }
  static StubReply Close() { return {Kind::Close, {}}; }
};

class StubHttpServer {
 public:
  using Handler = std::function<StubReply(const std::string& request)>;

  explicit StubHttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0) std::abort();
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~StubHttpServer() {
    stopping_ = true;
    thread_.join();
    ::close(listen_);
  }
  StubHttpServer(const StubHttpServer&) = delete;
  StubHttpServer& operator=(const StubHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  /// The requests received so far, whole (request line, headers, body).
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  bool WaitReadable(int fd) const {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  static std::size_t ContentLength(const std::string& head) {
    for (std::size_t at = 0; (at = head.find('\n', at)) != std::string::npos;) {
      ++at;
      if (head.size() - at > 15 && strncasecmp(head.c_str() + at, "content-length:", 15) == 0) {
        return std::strtoul(head.c_str() + at + 15, nullptr, 10);
      }
    }
    return 0;
  }

  void Serve(int fd) {
    std::string request;
    char buf[65536];
    for (;;) {
      const auto end = request.find("\r\n\r\n");
      if (end != std::string::npos && request.size() >= end + 4 + ContentLength(request.substr(0, end + 2))) break;
      if (!WaitReadable(fd)) return;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    const StubReply reply = handler_(request);
    if (reply.kind == StubReply::Kind::Hang) {
      while (!stopping_) ::usleep(10000);
      return;
    }
    if (reply.kind == StubReply::Kind::Send) {
      std::size_t sent = 0;
      while (sent < reply.bytes.size()) {
        const ssize_t n = ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  void Loop() {
    while (WaitReadable(listen_)) {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      Serve(fd);
      ::close(fd);
    }
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace zoki::testing
