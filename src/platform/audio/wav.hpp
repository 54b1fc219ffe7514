// WAV files: a careful reader for the bank tool (sounds made elsewhere come in as WAV) and a
// 16-bit writer for the WAV output device and the tests.
//
// The reader walks the RIFF chunks with every size checked against the bytes there, and takes
// integer PCM of 8, 16, 24 or 32 bits and float of 32 or 64 bits, mono or stereo, at any rate
// (WAVE_FORMAT_EXTENSIBLE included). Anything else is refused with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/bank.hpp"

namespace zoki::audio {

/// Decoded audio: samples in [-1, 1], interleaved when stereo.
struct WavAudio {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;

  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

/// The largest WAV file the reader accepts.
inline constexpr std::uint64_t kMaxWavFileBytes = 512ull << 20;

/// Decodes the bytes of a WAV file; false with a message in `error` when it cannot.
bool ParseWav(std::span<const std::uint8_t> bytes, WavAudio& out, std::string& error);
/// Reads and decodes a WAV file; the error names the fault, not the file.
bool LoadWavFile(const std::string& path, WavAudio& out, std::string& error);

/// The 44-byte header of a 16-bit PCM WAV file whose sample data is `dataBytes` long.
std::vector<std::uint8_t> Wav16Header(int sampleRate, int channels, std::uint32_t dataBytes);
/// A complete 16-bit PCM WAV file.
std::vector<std::uint8_t> EncodeWav16(int sampleRate, int channels, std::span<const std::int16_t> samples);

/// One float sample in [-1, 1] to 16-bit PCM, rounded, clamped (NaN becomes silence).
std::int16_t FloatToPcm16(float v);
/// A cue from decoded audio.
Cue CueFromWav(int number, const WavAudio& audio);

/// A bank from WAV files, cue i from paths[i]; the error names the file at fault. A bank that
/// would not fit in `maxBankBytes` is refused at the file that takes it past the limit.
LoadResult BankFromWavFiles(std::span<const std::string> paths, std::uint64_t maxBankBytes = kMaxBankFileBytes);

}  // namespace zoki::audio
