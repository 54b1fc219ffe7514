// Offline rendering into a WAV file (16-bit stereo PCM at the mixer's rate), for headless runs.
//
// The headless driver calls RenderUntil(clock) at the end of every frame and once at the end of
// the run, then Close(). The file then holds exactly floor(clock * rate) frames: the same run
// gives the same bytes. The header is written at once with "length unknown" sizes (a run that
// dies early still leaves a readable file) and patched by Close().
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/mixer.hpp"

namespace zoki::audio {

class WavFileDevice final : public AudioDevice {
 public:
  /// Creates the file. When it cannot, that is logged, and the device renders and discards.
  WavFileDevice(Mixer& mixer, std::string path);
  ~WavFileDevice() override;
  WavFileDevice(const WavFileDevice&) = delete;
  WavFileDevice& operator=(const WavFileDevice&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  void RenderUntil(double clockSeconds) override;
  /// Patches the header with the real sizes and closes the file.
  void Close() override;
  /// Frames in the file so far.
  std::int64_t FramesWritten() const { return framesWritten_; }

 private:
  void Fail(const std::string& what);

  Mixer& mixer_;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::int64_t framesWritten_ = 0;
  bool full_ = false;
  std::vector<float> mix_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zoki::audio
