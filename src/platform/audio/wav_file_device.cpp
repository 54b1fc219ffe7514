/*
 * Renders the mixer up to the clock in chunks, converts each to little-endian 16-bit PCM and
 * appends it to the file. The mixer advances whether or not anything is written, so a file that is
 * missing, failed or full does not change how the run plays. A null file_ means there is nothing
 * to write to. framesWritten_ counts chunks that were written in full, and Close turns it into the
 * header's sizes.
 */
#include "platform/audio/wav_file_device.hpp"

#include <algorithm>
#include <utility>

#include "platform/audio/wav.hpp"
#include "platform/log.hpp"

namespace zoki::audio {
namespace {

constexpr int kChunkFrames = 1024;
constexpr std::int64_t kFrameBytes = 2 * Mixer::kChannels;
// A RIFF file counts its size in 32 bits; past this the file stops growing.
constexpr std::int64_t kMaxDataBytes = 0xFFFFFFFFll - 36;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

}  // namespace

WavFileDevice::WavFileDevice(Mixer& mixer, std::string path) : mixer_(mixer), path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) {
    LogError("cannot create the sound file " + path_ + "; rendering without it");
    return;
  }
  std::vector<std::uint8_t> header = Wav16Header(mixer_.OutputRate(), Mixer::kChannels, kUnknownSize);
  // "RIFF" size as unknown too, so readers take the data to the end of the file.
  header[4] = header[5] = header[6] = header[7] = 0xFF;
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) Fail("cannot write the header");
}

WavFileDevice::~WavFileDevice() { Close(); }

// Clearing file_ makes later chunks render unwritten and a later Close return at once, so the
// header keeps its unknown sizes.
void WavFileDevice::Fail(const std::string& what) {
  LogError("sound file " + path_ + ": " + what + "; rendering without it");
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void WavFileDevice::RenderUntil(double clockSeconds) {
  std::int64_t left = FramesUntil(mixer_, clockSeconds);
  if (left == 0) return;
  mix_.resize(static_cast<std::size_t>(kChunkFrames) * Mixer::kChannels);
  bytes_.resize(mix_.size() * 2);
  while (left > 0) {
    const int n = static_cast<int>(std::min<std::int64_t>(left, kChunkFrames));
    mixer_.Render(mix_.data(), n);
    left -= n;
    if (!file_ || full_) continue;
    // Tested before the write, so the byte count stays within the 32 bits Close casts it to. Once
    // full_ is set, no later, shorter chunk is let in, which would leave a gap in the recording.
    if ((framesWritten_ + n) * kFrameBytes > kMaxDataBytes) {
      full_ = true;
      LogWarning("sound file " + path_ + " reached the WAV size limit; the rest of the run is not recorded");
      continue;
    }
    const std::size_t count = static_cast<std::size_t>(n) * Mixer::kChannels;
    for (std::size_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::uint16_t>(FloatToPcm16(mix_[i]));
      bytes_[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
      bytes_[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
    }
    if (std::fwrite(bytes_.data(), 1, 2 * count, file_) != 2 * count) {
      Fail("write error");
      continue;
    }
    framesWritten_ += n;
  }
}

void WavFileDevice::Close() {
  // A second call, such as the destructor's after an explicit Close, ends here.
  if (!file_) return;
  const auto dataBytes = static_cast<std::uint32_t>(framesWritten_ * kFrameBytes);
  const std::vector<std::uint8_t> header = Wav16Header(mixer_.OutputRate(), Mixer::kChannels, dataBytes);
  const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file_) == header.size();
  // Closed even when the header could not be patched. fclose flushes buffered data, so a write
  // error may first show here.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!ok || !closed) LogError("sound file " + path_ + ": cannot finish the file");
}

}  // namespace zoki::audio
