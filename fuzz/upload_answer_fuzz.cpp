// The image host's answer to a score post's upload, read as the game reads it: any bytes, as
// any host could send them (at most 64 KiB reach it). It must give a link or a reason, never
// crash, hang or expand what a document type declares.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "share/upload_answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const zoki::share::UploadAnswer answer =
      zoki::share::ReadUploadAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (answer.ok != answer.error.empty()) __builtin_trap();
  return 0;
}
