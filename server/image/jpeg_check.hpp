// Checking that bytes from outside are a JPEG picture that decodes, before the image host keeps
// them: libjpeg-turbo's TurboJPEG API, on hostile input. The header gives the size, which must
// lie within the limit before any pixel is decoded; then the whole stream is decoded (at an
// eighth of the size, which still reads every scan), any warning of corrupt data counts as a
// failure, and progressive pictures with an unreasonable number of scans are refused.
#pragma once

#include <string>
#include <string_view>

namespace zoki::server {

struct JpegSize {
  int width = 0;
  int height = 0;
};

/// True with the picture's size, or false with `error` set to a sentence for the client.
bool CheckJpeg(std::string_view bytes, int maxSide, JpegSize& size, std::string& error);

}  // namespace zoki::server
