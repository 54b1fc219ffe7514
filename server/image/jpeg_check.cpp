/*
 * Proves that bytes are a decodable picture by decoding them into a scratch buffer that is then
 * thrown away; `size` is written only on success and `error` only on failure.
 */
#include "image/jpeg_check.hpp"

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace zoki::server {

namespace {
struct Handle {
  tjhandle h = tjInitDecompress();
  ~Handle() {
    if (h) tjDestroy(h);
  }
};
}  // namespace

bool CheckJpeg(std::string_view bytes, int maxSide, JpegSize& size, std::string& error) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // The start-of-image marker and the first byte of the next marker, tested cheaply before a
  // decoder is made.
  if (bytes.size() < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    error = "The picture is not a JPEG file.";
    return false;
  }
  Handle d;
  if (!d.h) {
    error = "The picture cannot be read right now.";
    return false;
  }
  int w = 0;
  int h = 0;
  int subsampling = 0;
  int colorspace = 0;
  const auto length = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(d.h, data, length, &w, &h, &subsampling, &colorspace) != 0 || w <= 0 || h <= 0) {
    error = "The picture is not a JPEG file that can be read.";
    return false;
  }
  if (w > maxSide || h > maxSide) {
    error = "The picture is larger than " + std::to_string(maxSide) + " pixels across or down.";
    return false;
  }
  // An eighth of the size in each direction: every scan is still read and checked.
  const int scaledW = (w + 7) / 8;
  // Rounds up as TurboJPEG's own scaling does: 1001 pixels become 126, and room for 125 would be
  // too small.
  const int scaledH = (h + 7) / 8;
  // TurboJPEG does not convert CMYK or YCCK pictures to RGB, so they are decoded as CMYK, with
  // four bytes a pixel.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  const int format = cmyk ? TJPF_CMYK : TJPF_RGB;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(scaledW) * static_cast<std::size_t>(scaledH) *
                                    static_cast<std::size_t>(tjPixelSize[format]));
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC;
  if (tjDecompress2(d.h, data, length, pixels.data(), scaledW, 0, scaledH, format, flags) != 0) {
    error = "The picture's data is damaged or incomplete.";
    return false;
  }
  size = {w, h};
  return true;
}

}  // namespace zoki::server
