#include "platform/backend_sdk/credential_files.hpp"

#include <nlohmann/json.hpp>

#include <random>

#include "platform/log.hpp"

namespace zoki::backend {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxFile = 64 * 1024;
constexpr int kVersion = 1;

// The file's JSON object; null when it is absent, damaged or unreadable. Those two are logged by
// the file's name only (its contents are secrets); `unreadable` is set for a file that is there
// but could not be read, which must not be written over.
json Load(TextStorage& file, bool& unreadable) {
  unreadable = false;
  std::string text;
  std::string failure;
  switch (file.Read(kMaxFile, text, failure)) {
    case TextStorage::ReadOutcome::Missing:
      return nullptr;
    case TextStorage::ReadOutcome::Unreadable:
      LogWarning(file.Name() + ": " + failure + "; treated as absent");
      unreadable = true;
      return nullptr;
    case TextStorage::ReadOutcome::TooLarge:
      LogWarning(file.Name() + " is too large to be ours; treated as absent");
      unreadable = true;
      return nullptr;
    case TextStorage::ReadOutcome::Read:
      break;
  }
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("version") || j["version"] != kVersion) {
    LogWarning(file.Name() + " is damaged; treated as absent");
    return nullptr;
  }
  return j;
}

bool Save(TextStorage& file, const json& j) {
  std::string failure;
  const auto outcome = file.Replace(j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", failure);
  if (outcome == TextStorage::WriteOutcome::Failed) {
    LogError("cannot write " + file.Name() + ": " + failure);
    return false;
  }
  if (outcome == TextStorage::WriteOutcome::WrittenNotDurable) LogWarning(file.Name() + ": " + failure);
  return true;
}

bool TextAt(const json& j, const char* key, std::string& out) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return false;
  out = j[key].get<std::string>();
  return true;
}

// 32 random bytes from the system's generator, as 64 hex digits.
std::string NewDeviceId() {
  static const char* hex = "0123456789abcdef";
  std::random_device random;
  std::string id;
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t word = random();
    for (int shift = 28; shift >= 0; shift -= 4) id += hex[(word >> shift) & 15u];
  }
  return id;
}

}  // namespace

std::optional<Session> ReadSession(TextStorage& file, const std::string& backend) {
  bool unreadable = false;
  const json j = Load(file, unreadable);
  if (j.is_null()) return std::nullopt;
  std::string owner;
  if (!TextAt(j, "backend", owner) || owner != backend) return std::nullopt;  // another backend's, or none
  Session s;
  if (!TextAt(j, "token", s.token) || s.token.empty() || !j.contains("user") || !TextAt(j["user"], "id", s.user.id) ||
      !TextAt(j["user"], "username", s.user.username)) {
    if (j.contains("token")) LogWarning(file.Name() + " is damaged; treated as absent");
    return std::nullopt;
  }
  return s;
}

bool WriteSession(TextStorage& file, const std::string& backend, const std::optional<Session>& session) {
  json j = {{"version", kVersion}};
  if (session) {
    j["backend"] = backend;
    j["token"] = session->token;
    j["user"] = {{"id", session->user.id}, {"username", session->user.username}};
  }
  return Save(file, j);
}

std::string DeviceId(TextStorage& file, const std::string& backend) {
  bool unreadable = false;
  json j = Load(file, unreadable);
  if (j.is_object() && j.contains("devices") && j["devices"].is_object()) {
    std::string id;
    if (TextAt(j["devices"], backend.c_str(), id) && id.size() >= 32 && id.size() <= 128) return id;
  }
  const std::string id = NewDeviceId();
  if (unreadable) {
    // The file is there but could not be read: keep it for a later start that can, and play
    // this run under an id of its own.
    LogWarning("this run's anonymous player is a new one; " + file.Name() + " is left as it is");
    return id;
  }
  if (!j.is_object()) j = {{"version", kVersion}};
  if (!j.contains("devices") || !j["devices"].is_object()) j["devices"] = json::object();
  j["devices"][backend] = id;
  Save(file, j);
  return id;
}

}  // namespace zoki::backend
