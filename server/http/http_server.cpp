#include "http/http_server.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/http.hpp>

namespace zoki::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
// What a connection reads at once: while a request's header comes, and while its body does.
constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kBodyRead = 65536;

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// One client connection. Owned jointly by its coroutine and by its watchdog, so that a timer
// that fires as the connection ends never touches a socket that is gone.
//
// The watchdog is lazy: a request only moves `deadline`, and the timer, which never waits past
// the shortest time any phase may take, looks at it when it fires. So the deadline of each
// phase (idle, arriving, being answered) costs no timer operation of its own.
struct Connection {
  Connection(tcp::socket s, Clock::duration shortestPhase)
      : socket(std::move(s)), watchdog(socket.get_executor()), shortest(shortestPhase) {}
  tcp::socket socket;
  asio::steady_timer watchdog;
  const Clock::duration shortest;  // no phase's deadline is nearer than this when it is set
  Clock::time_point deadline = Clock::time_point::max();  // strand only
  Clock::time_point armedFor = Clock::time_point::max();  // when the watchdog fires (strand only)
  std::string client;      // the peer's address
  bool idle = false;       // waiting for the first byte of a request (strand only)
  bool timedOut = false;   // the watchdog cancelled the socket (strand only)

  /// Cancels whatever the socket is doing once `when` passes.
  void Arm(Clock::time_point when, const std::shared_ptr<Connection>& self) {
    timedOut = false;
    deadline = when;
    if (when < armedFor) Watch(std::min(when, Clock::now() + shortest), self);
  }
  /// No deadline while the request is being handled.
  void Disarm() { deadline = Clock::time_point::max(); }

 private:
  void Watch(Clock::time_point when, const std::shared_ptr<Connection>& self) {
    armedFor = when;
    watchdog.expires_at(when);
    watchdog.async_wait([weak = std::weak_ptr<Connection>(self)](beast::error_code ec) {
      if (ec) return;
      if (auto c = weak.lock()) c->Fired(c);
    });
  }
  void Fired(const std::shared_ptr<Connection>& self) {
    armedFor = Clock::time_point::max();
    const Clock::time_point now = Clock::now();
    if (deadline <= now) {
      timedOut = true;
      deadline = Clock::time_point::max();
      beast::error_code ignored;
      socket.cancel(ignored);
    } else if (deadline != Clock::time_point::max()) {
      Watch(std::min(deadline, now + shortest), self);
    }
  }
};

// One of the uploads being received at once, for as long as it lives.
class UploadSlot {
 public:
  UploadSlot(std::atomic<int>& count, bool taken) : count_(taken ? &count : nullptr) {
    if (count_) held_ = count_->fetch_add(1) + 1;
  }
  ~UploadSlot() {
    if (count_) count_->fetch_sub(1);
  }
  UploadSlot(const UploadSlot&) = delete;
  UploadSlot& operator=(const UploadSlot&) = delete;
  bool refused(int most) const { return count_ && held_ > most; }
  /// Gives the slot back once the body is handled, before the answer goes out: a client that
  /// has its answer may send the next upload at once.
  void Release() {
    if (count_) count_->fetch_sub(1);
    count_ = nullptr;
  }

 private:
  std::atomic<int>* count_;
  int held_ = 0;
};

class Server {
 public:
  Server(const Api& api, const ServerRun& run)
      : api_(api), run_(run), ioc_(Threads()), control_(asio::make_strand(ioc_)), acceptor_(control_),
        signals_(control_, SIGINT, SIGTERM), drain_(control_),
        reads_(static_cast<std::size_t>(std::max(1, run.readThreads))),
        writes_(static_cast<std::size_t>(std::max(1, run.writeThreads))),
        hashing_(static_cast<std::size_t>(std::max(1, run.hashThreads))) {}

  int Run() {
    tcp::endpoint endpoint;
    if (!ParseListen(run_.http.listen, endpoint)) {
      Log("cannot listen on \"" + run_.http.listen + "\": expected HOST:PORT");
      return 2;
    }
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      Log("cannot listen on " + run_.http.listen + ": " + ec.message());
      return 1;
    }
    const tcp::endpoint bound = acceptor_.local_endpoint();
    const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    Log("listening on " + host + ":" + std::to_string(bound.port()));
    if (run_.onListening) run_.onListening(host + ":" + std::to_string(bound.port()));

    signals_.async_wait([this](beast::error_code e, int) {
      if (!e) Stop();
    });
    asio::co_spawn(control_, Accept(), asio::detached);

    std::vector<std::thread> threads;
    for (int i = 1; i < Threads(); ++i) threads.emplace_back([this] { ioc_.run(); });
    ioc_.run();
    for (std::thread& t : threads) t.join();
    reads_.join();
    writes_.join();
    hashing_.join();
    Log("stopped");
    return 0;
  }

 private:
  int Threads() const {
    if (run_.http.threads > 0) return run_.http.threads;
    // One a core: nothing on these threads waits (what would wait on the database goes to the
    // workers), and more threads than cores only take turns, which a request feels as a
    // scheduler's time slice of delay.
    return std::clamp(UsableCores(), 1, 8);
  }

  void Log(const std::string& line) const {
    if (run_.log) run_.log(line);
  }

  static bool ParseListen(const std::string& text, tcp::endpoint& out) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const int p = std::stoi(port);
    if (p > 65535) return false;
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) return false;
    out = tcp::endpoint(address, static_cast<unsigned short>(p));
    return true;
  }

  // The first signal starts the drain: no new connections, idle ones close, busy ones finish
  // their request and close. After the drain time whatever is left is cut.
  void Stop() {
    if (stopping_.exchange(true)) return;
    Log("stopping: answering the requests under way");
    beast::error_code ec;
    acceptor_.close(ec);
    std::lock_guard lock(connectionsMutex_);
    for (const std::weak_ptr<Connection>& weak : connections_) {
      if (auto c = weak.lock()) {
        asio::post(c->socket.get_executor(), [c] {
          if (c->idle) {
            beast::error_code ignored;
            c->socket.cancel(ignored);
          }
        });
      }
    }
    drain_.expires_after(Seconds(run_.http.drainTimeout));
    drain_.async_wait([this](beast::error_code e) {
      if (!e) {
        Log("drain time over: closing the connections left");
        ioc_.stop();
      }
    });
  }

  asio::awaitable<void> Accept() {
    for (;;) {
      tcp::socket socket(asio::make_strand(ioc_));
      auto [ec] = co_await acceptor_.async_accept(socket, kAwait);
      if (ec) {
        if (stopping_ || ec == asio::error::operation_aborted) break;
        // Out of descriptors and the like: wait a moment instead of spinning.
        asio::steady_timer pause(ioc_, std::chrono::milliseconds(50));
        co_await pause.async_wait(kAwait);
        continue;
      }
      if (open_.load() >= run_.http.maxConnections) {
        Refuse(socket);
        continue;
      }
      ++open_;
      socket.set_option(tcp::no_delay(true), ec);
      // Answers are written at once where the socket takes them (Write); never waits.
      socket.non_blocking(true, ec);
      auto connection = std::make_shared<Connection>(std::move(socket), ShortestPhase());
      const tcp::endpoint peer = connection->socket.remote_endpoint(ec);
      connection->client = ec ? std::string("unknown") : peer.address().to_string();
      std::list<std::weak_ptr<Connection>>::iterator entry;
      {
        std::lock_guard lock(connectionsMutex_);
        entry = connections_.insert(connections_.end(), connection);
      }
      asio::co_spawn(connection->socket.get_executor(), Serve(connection),
                     [this, entry](std::exception_ptr) {
                       {
                         std::lock_guard lock(connectionsMutex_);
                         connections_.erase(entry);
                       }
                       --open_;
                       asio::post(control_, [this] {
                         if (stopping_ && open_.load() == 0) drain_.cancel();
                       });
                     });
    }
    if (open_.load() == 0) drain_.cancel();
  }

  // Over the connection limit: a short 503 without reading anything, then the door shuts.
  static void Refuse(tcp::socket& socket) {
    static constexpr char kBusy[] =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nConnection: close\r\n"
        "Retry-After: 1\r\nContent-Length: 90\r\n\r\n"
        "{\"error\":{\"code\":\"unavailable\",\"message\":\"The server is busy; try again in a moment.\"}}";
    beast::error_code ec;
    socket.non_blocking(true, ec);
    socket.write_some(asio::buffer(kBusy, sizeof kBusy - 1), ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }

  Clock::duration ShortestPhase() const {
    return Seconds(std::min(run_.http.requestTimeout, run_.http.idleTimeout));
  }

  std::string ClientAddress(const Connection& c, const http::request<http::string_body>& req) const {
    if (!run_.http.trustProxy) return c.client;
    // Behind our own proxy the last X-Forwarded-For entry is the one that proxy added: the
    // client it saw. Anything before it is what the client claimed.
    const auto xff = req.find("X-Forwarded-For");
    if (xff == req.end()) return c.client;
    std::string_view list = xff->value();
    const std::size_t comma = list.rfind(',');
    std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    beast::error_code ec;
    const asio::ip::address parsed = asio::ip::make_address(std::string(last), ec);
    return ec ? c.client : parsed.to_string();
  }

  // The status line and the headers of an answer, written as text: the body goes out beside it
  // in the same write.
  static std::string Head(const HttpResponse& r, unsigned version, bool keepAlive) {
    std::string head;
    head.reserve(192);
    head += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    head += std::to_string(r.status);
    head += ' ';
    const std::string_view reason = http::obsolete_reason(static_cast<http::status>(r.status));
    head += reason;
    head += "\r\nServer: zoki-server\r\n";
    bool cacheControl = false;
    bool contentType = false;
    for (const auto& [name, value] : r.headers) {
      cacheControl = cacheControl || beast::iequals(name, "Cache-Control");
      contentType = contentType || beast::iequals(name, "Content-Type");
    }
    if (!r.body.empty() && !contentType) {
      head += "Content-Type: ";
      head += r.contentType;
      head += "\r\n";
    }
    for (const auto& [name, value] : r.headers) {
      head += name;
      head += ": ";
      head += value;
      head += "\r\n";
    }
    if (!cacheControl) head += "Cache-Control: no-store\r\n";
    if (version == 10 && keepAlive) head += "Connection: keep-alive\r\n";
    if (version != 10 && !keepAlive) head += "Connection: close\r\n";
    // No body, and no length, goes with "no content" and "not modified"; an answer to HEAD gives
    // the length of what GET would send.
    if (r.status != 204 && r.status != 304) {
      head += "Content-Length: ";
      head += std::to_string(r.headOnly ? r.contentLength : r.body.size());
      head += "\r\n";
    }
    head += "\r\n";
    return head;
  }

  asio::awaitable<bool> Write(const std::shared_ptr<Connection>& c, const HttpResponse& answer, unsigned version,
                              bool keepAlive) {
    const std::string head = Head(answer, version, keepAlive);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(answer.body)};
    // An answer usually fits the socket's buffer: sent at once, without a trip through the
    // scheduler. The rest, if any, as the client takes it, within the request time.
    beast::error_code ec;
    const std::size_t sent = c->socket.write_some(buffers, ec);
    if (!ec && sent == head.size() + answer.body.size()) co_return true;
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) co_return false;
    beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(buffers);
    rest.consume(ec ? 0 : sent);
    c->Arm(Clock::now() + Seconds(run_.http.requestTimeout), c);
    auto [wec, n] = co_await asio::async_write(c->socket, rest, kAwait);
    c->Disarm();
    co_return !wec;
  }

  // Feeds the parser what has arrived, reading more as it needs: up to the end of the header, or
  // of the whole request. The parser's limits stop a header or body that is too large.
  template <class Parser>
  asio::awaitable<beast::error_code> Feed(const std::shared_ptr<Connection>& c, beast::flat_buffer& buffer,
                                          Parser& parser, bool whole) {
    parser.eager(whole);
    for (;;) {
      if (buffer.size() != 0) {
        beast::error_code ec;
        const std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec && ec != http::error::need_more) co_return ec;
        if (whole ? parser.is_done() : parser.is_header_done()) co_return beast::error_code{};
        if (!ec && used != 0) continue;
      }
      const std::size_t size = parser.is_header_done() ? kBodyRead : kFirstRead;
      auto [ec, n] = co_await c->socket.async_read_some(buffer.prepare(size), kAwait);
      if (ec) co_return ec;
      buffer.commit(n);
    }
  }

  asio::awaitable<void> Answer(const std::shared_ptr<Connection>& c, ErrorCode code, std::string message) {
    co_await Write(c, Api::ErrorResponse(code, std::move(message)), 11, false);
  }

  asio::awaitable<HttpResponse> RunOn(asio::thread_pool& pool, const Api::Match& match, const HttpRequest& request) {
    co_return co_await asio::co_spawn(
        pool, [&]() -> asio::awaitable<HttpResponse> { co_return api_.Handle(match, request); }, asio::use_awaitable);
  }

  asio::awaitable<void> Serve(std::shared_ptr<Connection> c) {
    beast::flat_buffer buffer;
    beast::error_code ignored;
    for (;;) {
      // Idle: wait for the first bytes of the next request, reading them as they come.
      if (buffer.size() == 0) {
        c->idle = true;
        if (stopping_) break;
        c->Arm(Clock::now() + Seconds(run_.http.idleTimeout), c);
        auto [ec, n] = co_await c->socket.async_read_some(buffer.prepare(kFirstRead), kAwait);
        c->Disarm();
        c->idle = false;
        if (ec || stopping_) break;
        buffer.commit(n);
      }
      c->idle = false;
      // From the first byte on the whole request must arrive within the request time.
      const Clock::time_point started = Clock::now();
      c->Arm(started + Seconds(run_.http.requestTimeout), c);
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(run_.http.maxHeader));
      parser.body_limit(api_.MaxBody());
      if (const beast::error_code ec = co_await Feed(c, buffer, parser, false)) {
        c->Disarm();
        co_await Refused(c, ec, true);
        break;
      }
      const auto& header = parser.get();
      const Api::Match match = api_.Find(std::string_view(header.method_string()), std::string_view(header.target()));
      const std::size_t limit = match.route ? match.route->bodyLimit : api_.DefaultBody();
      if (parser.content_length() && *parser.content_length() > limit) {
        c->Disarm();
        co_await Answer(c, ErrorCode::PayloadTooLarge, "The request body is too large.");
        break;
      }
      // A large upload holds its body in memory until it is handled: only so many at once.
      UploadSlot slot(uploads_, match.route && match.route->upload);
      if (slot.refused(run_.uploadsAtOnce)) {
        c->Disarm();
        co_await Answer(c, ErrorCode::Unavailable, "The server is busy; try again in a moment.");
        break;
      }
      parser.body_limit(limit);
      if (!parser.is_done()) {
        const auto expect = header.find(http::field::expect);
        if (expect != header.end() && beast::iequals(expect->value(), "100-continue")) {
          static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
          co_await asio::async_write(c->socket, asio::buffer(kContinue, sizeof kContinue - 1), kAwait);
        }
        if (const beast::error_code ec = co_await Feed(c, buffer, parser, true)) {
          c->Disarm();
          co_await Refused(c, ec, true);
          break;
        }
      }
      c->Disarm();

      http::request<http::string_body> req = parser.release();
      HttpRequest request;
      request.method = std::string(req.method_string());
      request.target = std::string(req.target());
      if (const auto a = req.find(http::field::authorization); a != req.end()) request.authorization = std::string(a->value());
      if (const auto a = req.find(http::field::accept_encoding); a != req.end()) request.acceptEncoding = std::string(a->value());
      if (const auto a = req.find(http::field::if_none_match); a != req.end()) request.ifNoneMatch = std::string(a->value());
      request.client = ClientAddress(*c, req);
      request.body = std::move(req.body());

      // What can be answered without waiting on the database is answered here, on the network
      // thread; the rest goes to its lane's workers (or stays here for an embedded database's
      // reads).
      HttpResponse answer;
      if (!match.route && run_.files && request.target.rfind("/v1/", 0) != 0) {
        // Not the API's: one of the page's files (--static).
        answer = run_.files->Serve({request.method, request.target, request.acceptEncoding, request.ifNoneMatch});
      } else if (!match.route) {
        answer = Api::Unmatched(match);
      } else if (std::optional<HttpResponse> quick = api_.TryHandle(match, request)) {
        answer = std::move(*quick);
      } else if (match.route->lane == Lane::Read && run_.readsInline) {
        answer = api_.Handle(match, request);
      } else {
        const Lane lane = match.route->lane;
        answer = co_await RunOn(lane == Lane::Hashing ? hashing_ : lane == Lane::Read ? reads_ : writes_, match, request);
      }
      slot.Release();
      const bool keepAlive = req.keep_alive() && !stopping_;
      if (run_.http.logRequests) LogRequest(request, answer.status, started);
      if (!co_await Write(c, answer, req.version(), keepAlive) || !keepAlive) break;
    }
    c->socket.shutdown(tcp::socket::shutdown_send, ignored);
    c->socket.close(ignored);
  }

  // A request that could not be read whole: say why when it makes sense, then close.
  asio::awaitable<void> Refused(const std::shared_ptr<Connection>& c, beast::error_code ec, bool begun) {
    if (c->timedOut) {
      co_await Answer(c, ErrorCode::RequestTimeout, "The request did not arrive in time.");
    } else if (ec == http::error::header_limit) {
      co_await Answer(c, ErrorCode::HeadersTooLarge, "The request headers are too large.");
    } else if (ec == http::error::body_limit) {
      co_await Answer(c, ErrorCode::PayloadTooLarge, "The request body is too large.");
    } else if (begun && ec.category() == beast::error_code(http::error::bad_target).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message) {
      co_await Answer(c, ErrorCode::BadRequest, "The request is not well-formed HTTP.");
    }
  }

  void LogRequest(const HttpRequest& r, int status, Clock::time_point started) const {
    // The path only: a query is the client's to fill, and no log line carries a secret.
    const std::string path = r.target.substr(0, r.target.find('?'));
    const double ms = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count()) / 1000.0;
    char took[32];
    std::snprintf(took, sizeof took, "%.1f ms", ms);
    Log(r.client + " " + r.method + " " + path + " " + std::to_string(status) + " " + took);
  }

  const Api& api_;
  const ServerRun& run_;
  asio::io_context ioc_;
  // The acceptor, the signals and the drain timer share one strand.
  asio::strand<asio::io_context::executor_type> control_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  asio::steady_timer drain_;
  asio::thread_pool reads_;
  asio::thread_pool writes_;
  asio::thread_pool hashing_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_{0};
  std::atomic<int> uploads_{0};
  std::mutex connectionsMutex_;
  std::list<std::weak_ptr<Connection>> connections_;
};

}  // namespace

int ServeHttp(const Api& api, const ServerRun& run) {
  Server server(api, run);
  return server.Run();
}

}  // namespace zoki::server
