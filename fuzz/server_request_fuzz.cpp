// Feeds arbitrary bytes to what zoki-server reads from a client before the service sees it: the
// request target with its query, every request body, the bearer header, and the rules for
// names, passwords, device ids and records. Beyond "no crash", it checks the promises the
// service relies on: a name's key is its own key, an accepted score is within 0..100000, an
// accepted record passes the record rules, decoding never grows the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/request.hpp"
#include "core/validate.hpp"

using namespace zoki::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: {
      if (const std::optional<Target> t = ParseTarget(text)) {
        for (const auto& s : t->segments) {
          if (s && s->size() > text.size()) std::abort();
        }
        for (const char* name : {"limit", "offset", "around"}) {
          if (const auto n = QueryInteger(*t, name, 0, 100, 10); n && (*n < 0 || *n > 100)) std::abort();
        }
      }
      break;
    }
    case 1: {
      if (const Result<Credentials> c = ParseSignUpBody(text)) {
        if (const std::optional<std::string> key = UsernameKey(c->username)) {
          if (UsernameKey(*key) != key) std::abort();
        }
        (void)CheckPassword(c->password);
      }
      (void)ParseLogInBody(text);
      break;
    }
    case 2: {
      if (const Result<std::int64_t> s = ParseScoreBody(text); s && !IsValidScore(s.value())) std::abort();
      break;
    }
    case 3: {
      if (const Result<nlohmann::json> r = ParseRecordBody(text); r && CheckRecord(r.value())) std::abort();
      (void)IsValidClassName(text);
      break;
    }
    case 4: {
      if (const std::optional<std::string> key = UsernameKey(text)) {
        if (UsernameKey(*key) != key) std::abort();
        const std::optional<int> length = CountCodePoints(*key);
        if (!length || *length < 1) std::abort();
      }
      (void)CheckPassword(text);
      (void)IsCommonPassword(text);
      break;
    }
    default: {
      if (const Result<std::string> id = ParseDeviceBody(text); id && CheckDeviceId(id.value())) std::abort();
      if (const std::optional<std::string> token = BearerToken(text)) (void)LooksLikeToken(*token);
      break;
    }
  }
  return 0;
}
