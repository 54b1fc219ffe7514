/*
 * Wraps libsodium for the service's secrets: password hashes, random tokens and ids, and the keyed
 * hashes under which tokens and device ids are looked up. InitCrypto must succeed before the rest
 * is used. A SecretHasher gives equal output only under an equal key, so the key has to outlive a
 * restart; HashKeyHex and HashKeyFromHex carry it to text and back.
 */
#include "service/crypto.hpp"

#include <new>
#include <vector>

#include <sodium.h>

#include "core/settings.hpp"

namespace zoki::server {

// A change to either side's default cost stops the build.
static_assert(ServiceSettings{}.hashOpsLimit == crypto_pwhash_OPSLIMIT_INTERACTIVE);
static_assert(ServiceSettings{}.hashMemLimit == crypto_pwhash_MEMLIMIT_INTERACTIVE);

// sodium_init gives 0 the first time, 1 when already done and -1 on failure.
bool InitCrypto() { return sodium_init() >= 0; }

std::string HashPassword(std::string_view password, std::uint64_t opsLimit, std::uint64_t memLimit) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit, static_cast<std::size_t>(memLimit)) != 0) {
    throw std::bad_alloc();
  }
  return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool NeedsRehash(const std::string& hash, std::uint64_t opsLimit, std::uint64_t memLimit) {
  // Both 1 (other limits) and -1 (unreadable hash) count as true.
  return crypto_pwhash_str_needs_rehash(hash.c_str(), opsLimit, static_cast<std::size_t>(memLimit)) != 0;
}

std::string NewToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // The length macro counts the closing zero: 44 for 32 bytes.
  char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(bytes, sizeof bytes);
  return text;
}

std::string RandomBase32(int count) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  std::string out;
  // Indexes run 0 to 31, so the literal's closing zero is never picked.
  for (int i = 0; i < count; ++i) out += kAlphabet[randombytes_uniform(32)];
  return out;
}

HashKey NewHashKey() {
  HashKey key;
  crypto_generichash_keygen(key.data());
  return key;
}

std::string HashKeyHex(const HashKey& key) {
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
  return hex;
}

std::optional<HashKey> HashKeyFromHex(std::string_view hex) {
  HashKey key;
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, sodium_hex2bin stops at a non-hex character without failing: a 'g'
  // at index 10 leaves length 5, which the later checks refuse.
  if (hex.size() != 64 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
      length != key.size() || end != hex.data() + hex.size()) {
    return std::nullopt;
  }
  return key;
}

std::string SecretHasher::Hash(char label, std::string_view value) const {
  crypto_generichash_state state;
  crypto_generichash_init(&state, key_.data(), key_.size(), 32);
  const auto l = static_cast<unsigned char>(label);
  // The label goes in first: token "ab" is hashed as "tab", device "ab" as "dab".
  crypto_generichash_update(&state, &l, 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(value.data()), value.size());
  unsigned char digest[32];
  crypto_generichash_final(&state, digest, sizeof digest);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace zoki::server
