// The sound bank: a set of numbered PCM cues, read from our own small container file
// (docs/sound-bank.md gives the layout byte by byte).
//
// A loaded bank never changes, so the frame thread and the audio callback share it through
// std::shared_ptr<const Bank> with no lock. Every length and count in a file is checked against
// the bytes actually there before anything is allocated from it; a bad file gives an error
// message, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zoki::audio {

inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
/// More cues than any bank of ours will hold; a larger count in a file means damage.
inline constexpr std::uint32_t kMaxCues = 4096;
/// Files larger than this are refused before they are read.
inline constexpr std::uint64_t kMaxBankFileBytes = 256ull << 20;

/// One cue: 16-bit PCM, interleaved when stereo, and its place in the stereo field.
struct Cue {
  int number = 0;
  int sampleRate = 48000;
  int channels = 1;
  /// -1 full left, 0 centre, +1 full right. The mixer keeps the near side at full level and
  /// lowers the far one (a balance control), so a centred cue sounds as it is stored.
  float pan = 0.0f;
  std::vector<std::int16_t> samples;

  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

/// What the game may ask about a cue without touching its samples.
struct CueInfo {
  int number = 0;
  int sampleRate = 0;
  int channels = 0;
  std::size_t frames = 0;
  double durationSeconds = 0.0;
  float pan = 0.0f;
};

class Bank;

/// A bank, or the reason there is none. `error` is a sentence fit for the log.
struct LoadResult {
  std::shared_ptr<const Bank> bank;
  std::string error;

  explicit operator bool() const { return bank != nullptr; }
};

class Bank {
 public:
  /// Checks the cues (numbers unique and not negative, rates in range, one or two channels,
  /// whole frames, pan in -1..1) and builds a bank sorted by cue number, or says what is wrong.
  static LoadResult Make(std::vector<Cue> cues);

  /// The cue with this number, or null.
  const Cue* Find(int number) const;
  /// Every cue, in ascending number order.
  std::span<const Cue> Cues() const { return cues_; }
  /// Number, rate, channels, frames, duration and pan of every cue, in ascending number order.
  std::vector<CueInfo> Describe() const;

 private:
  explicit Bank(std::vector<Cue> cues) : cues_(std::move(cues)) {}
  std::vector<Cue> cues_;
};

/// Reads a bank from the bytes of a bank file (version 1, without pans, or 2).
LoadResult ParseBank(std::span<const std::uint8_t> bytes);
/// A bank file (the current version) takes this header, and for each cue a cue header and two
/// bytes a sample.
inline constexpr std::uint64_t kBankHeaderBytes = 12;
inline constexpr std::uint64_t kBankCueHeaderBytes = 20;
/// The size of the bank file that holds these cues.
std::uint64_t EncodedBankBytes(std::span<const Cue> cues);
/// Empty when a bank file of `bytes` fits in `limit` (by default the largest file the game
/// reads), else a sentence that names the size and the limit.
std::string CheckBankSize(std::uint64_t bytes, std::uint64_t limit = kMaxBankFileBytes);
/// Reads a bank file; the error names the fault but not the file (the caller knows it).
LoadResult LoadBankFile(const std::string& path);
/// The bytes of a bank file holding `bank` (version 2); ParseBank gives back an equal bank.
std::vector<std::uint8_t> EncodeBank(const Bank& bank);

/// `bank` with every cue at `sampleRate` (linear interpolation, as the mixer does it), so that
/// the mixer only copies; the same bank when every cue is at that rate already.
std::shared_ptr<const Bank> ResampleBank(const std::shared_ptr<const Bank>& bank, int sampleRate);

/// Reads a whole file of at most `maxBytes`; false with a message in `error` otherwise.
bool ReadFileBytes(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out,
                   std::string& error);
/// Writes a whole file; false with a message in `error` otherwise.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace zoki::audio
