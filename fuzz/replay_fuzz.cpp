// Feeds arbitrary bytes to the replay reader, the code that every replay from outside meets
// first (a file named on the command line, a board entry's run, a score's proof on the server).
// Beyond "no crash", what reads must write back to a file that reads to the same replay. Inputs
// whose first byte is odd get a right checksum put at their end, so that the fuzzer gets past
// it to everything behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/storage/prefs_format.hpp"
#include "replay/replay_format.hpp"

namespace {

void Check(std::string_view bytes) {
  std::string error;
  const std::optional<zoki::replay::Replay> r = zoki::replay::Decode(bytes, error);
  if (!r) {
    if (error.empty()) std::abort();  // a refusal says why
    return;
  }
  if (r->FrameCount() > zoki::replay::kMaxFrames) std::abort();
  const std::string again = zoki::replay::Encode(*r);
  const std::optional<zoki::replay::Replay> back = zoki::replay::Decode(again, error);
  if (!back || !(*back == *r)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    const std::uint32_t crc = zoki::PrefsCrc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
  }
  Check(bytes);
  return 0;
}
