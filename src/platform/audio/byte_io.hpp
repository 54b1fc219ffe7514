// Little-endian reading and writing for the bank and WAV formats. The reader never reads past
// its span: every read says whether the bytes were there, so a parser checks before it trusts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zoki::audio {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return bytes_.size() - offset_; }

  bool ReadU8(std::uint8_t& v) {
    if (Remaining() < 1) return false;
    v = bytes_[offset_++];
    return true;
  }
  bool ReadU16(std::uint16_t& v) {
    if (Remaining() < 2) return false;
    v = static_cast<std::uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool ReadU32(std::uint32_t& v) {
    if (Remaining() < 4) return false;
    v = static_cast<std::uint32_t>(bytes_[offset_]) | (static_cast<std::uint32_t>(bytes_[offset_ + 1]) << 8) |
        (static_cast<std::uint32_t>(bytes_[offset_ + 2]) << 16) | (static_cast<std::uint32_t>(bytes_[offset_ + 3]) << 24);
    offset_ += 4;
    return true;
  }
  bool ReadI32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!ReadU32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  /// True when the next bytes equal `tag`; consumes them either way if they are there.
  bool ReadTag(std::string_view tag, bool& matches) {
    if (Remaining() < tag.size()) return false;
    matches = true;
    for (std::size_t i = 0; i < tag.size(); ++i) {
      if (bytes_[offset_ + i] != static_cast<std::uint8_t>(tag[i])) matches = false;
    }
    offset_ += tag.size();
    return true;
  }
  /// The next `count` bytes as a span, or false when fewer are left.
  bool Take(std::size_t count, std::span<const std::uint8_t>& out) {
    if (Remaining() < count) return false;
    out = bytes_.subspan(offset_, count);
    offset_ += count;
    return true;
  }
  bool Skip(std::size_t count) {
    if (Remaining() < count) return false;
    offset_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}
inline void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}
/// Overwrites four bytes at `offset` (the caller made sure they exist).
inline void PatchU32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

}  // namespace zoki::audio
