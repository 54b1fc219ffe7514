// The HTTP API over the service, without any HTTP library: a table of routes (method, path
// pattern, which worker lane runs it, its body limit) and the handlers that turn a request into
// a service call and the answer into JSON. http_server.cpp does the sockets.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/request.hpp"
#include "core/settings.hpp"
#include "service/service.hpp"

namespace zoki::server {

struct HttpRequest {
  std::string method;
  std::string target;
  std::optional<std::string> authorization;
  std::string acceptEncoding;  // for the static files (--static)
  std::string ifNoneMatch;
  std::string body;
  std::string client;  // the address the limits count against
};

struct HttpResponse {
  int status = 200;
  std::string body;  // JSON (or what contentType says), or empty
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  /// An answer to HEAD: no body is sent, and Content-Length says `contentLength`.
  bool headOnly = false;
  std::size_t contentLength = 0;
};

/// Where a route's work runs. Reads and writes are quick database work; reads may run on the
/// network thread when the database is embedded, writes (which wait their turn for the
/// database's writer) always go to the workers. Requests that hash a password go to the lane
/// sized to the hashing slots, so that a wave of log-ins never holds up the boards.
enum class Lane { Read, Write, Hashing };

class Api {
 public:
  using Params = std::vector<std::optional<std::string>>;
  using Handler = std::function<HttpResponse(const Api&, const HttpRequest&, const Params&, const Target&)>;
  /// A route's answer where waiting is not allowed (see Service::Quick); nullopt: run the handler.
  using QuickHandler =
      std::function<std::optional<HttpResponse>(const Api&, const HttpRequest&, const Params&, const Target&)>;

  struct Route {
    const char* method;
    const char* pattern;  // "/v1/boards/{}/scores": {} takes one path segment
    Lane lane;
    std::size_t bodyLimit;
    Handler handler;
    /// A large upload: only so many are received at once (ServerRun::uploadsAtOnce).
    bool upload = false;
    /// Tried first on the network thread itself, when the route has one.
    QuickHandler quick = nullptr;
  };

  struct Match {
    const Route* route = nullptr;  // null: `error` says why
    Params params;
    Target target;
    ErrorCode error = ErrorCode::NotFound;
    std::string allow;  // the methods the path takes, for a 405
  };

  Api(Service& service, const HttpSettings& settings);

  /// The route for a request line; done before the body is read, for its limit and its lane.
  Match Find(std::string_view method, std::string_view target) const;
  /// Runs a found route. Never throws.
  HttpResponse Handle(const Match& match, const HttpRequest& request) const;
  /// Answers a found route without waiting on the database, when it can; nullopt: Handle it on
  /// the route's lane. Never throws.
  std::optional<HttpResponse> TryHandle(const Match& match, const HttpRequest& request) const;
  /// A request that matched nothing (404, 405).
  static HttpResponse Unmatched(const Match& match);

  static HttpResponse ErrorResponse(const Error& error);
  static HttpResponse ErrorResponse(ErrorCode code, std::string message);

  /// The largest body any route takes.
  std::size_t MaxBody() const;
  /// The body limit of requests that match no route.
  std::size_t DefaultBody() const { return defaultBody_; }

  /// Where the server listens ("127.0.0.1:8787"), once it does: the links to pictures start
  /// with http:// and this address unless image.base_url names another. Before serving.
  void SetListening(const std::string& hostPort);
  /// The address links to pictures start with.
  const std::string& ImageBase() const { return imageBase_; }

  /// The body limit of an image upload: the form with the largest picture the host takes, in
  /// Base64, every character percent-encoded at worst.
  static std::size_t UploadBodyLimit(std::size_t maxPictureBytes);

  Service& service() const { return service_; }

 private:
  Service& service_;
  std::vector<Route> routes_;
  std::vector<std::vector<std::string_view>> patterns_;  // each route's pattern, split at '/'

  std::size_t defaultBody_ = 0;
  std::string imageBase_;
};

}  // namespace zoki::server
