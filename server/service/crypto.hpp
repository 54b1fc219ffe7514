// Passwords, tokens and keyed hashes, on libsodium. Password hashes are argon2id strings
// (salt and limits inside); tokens are 32 random bytes in URL-safe Base64; what the database keeps
// of a token or a device id is a keyed BLAKE2b hash of it, never the value itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoki::server {

/// Readies libsodium; false when the system cannot give it randomness. Safe to call again.
bool InitCrypto();

/// An argon2id hash string of `password` at the given cost. Throws std::bad_alloc when the
/// memory for it cannot be had.
std::string HashPassword(std::string_view password, std::uint64_t opsLimit, std::uint64_t memLimit);
bool VerifyPassword(const std::string& hash, std::string_view password);
/// True when `hash` was made with other limits than these (or is not a hash this build reads).
bool NeedsRehash(const std::string& hash, std::uint64_t opsLimit, std::uint64_t memLimit);

/// 32 random bytes, URL-safe Base64 without padding: 43 characters.
std::string NewToken();
/// `count` random characters of the lower-case base-32 alphabet (a–z, 2–7).
std::string RandomBase32(int count);

using HashKey = std::array<unsigned char, 32>;
HashKey NewHashKey();
std::string HashKeyHex(const HashKey& key);
std::optional<HashKey> HashKeyFromHex(std::string_view hex);

/// Keyed hashes of secrets the database must be able to find but must not hold: tokens and
/// device ids, each under its own label so that one can never stand for the other.
class SecretHasher {
 public:
  explicit SecretHasher(const HashKey& key) : key_(key) {}
  std::string Token(std::string_view token) const { return Hash('t', token); }
  std::string Device(std::string_view deviceId) const { return Hash('d', deviceId); }

 private:
  std::string Hash(char label, std::string_view value) const;
  HashKey key_;
};

}  // namespace zoki::server
