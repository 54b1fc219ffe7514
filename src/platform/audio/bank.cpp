/*
 * Turns the bytes of a sound bank into a checked Bank and back, and converts banks to another
 * sample rate. LoadBankFile reads a file under a size cap and passes it to ParseBank, which checks
 * the layout and ends in Bank::Make, as ResampleBank does. Make enforces the rules on cues and
 * sorts them by number, an order that Find relies on. Failed loads come back as a result with no
 * bank and a message. ParseBank reads both versions, while EncodeBank writes only the newer one.
 */
#include "platform/audio/bank.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/audio/byte_io.hpp"
#include "platform/audio/resample.hpp"

namespace zoki::audio {
namespace {

constexpr std::string_view kMagic = "ZKBK";
// Version 1 has no pan; version 2 adds a pan and a reserved field to every cue header.
constexpr std::uint16_t kVersionNoPan = 1;
constexpr std::uint16_t kVersion = 2;
// Number 4, rate 4, channels 2, bits 2 and frames 4 bytes make the 16.
constexpr std::size_t kCueHeaderBytesNoPan = 16;
constexpr std::size_t kCueHeaderBytes = kBankCueHeaderBytes;
constexpr std::uint16_t kBitsPerSample = 16;
// A pan is stored as a signed 16-bit fraction of full left or right.
constexpr float kPanScale = 32767.0f;

std::string Str(std::uint64_t v) { return std::to_string(v); }

std::string CueLabel(std::size_t entry, std::int64_t number) {
  return "cue entry " + Str(entry) + " (number " + std::to_string(number) + ")";
}

}  // namespace

// Takes the cues by value, checks each one, then sorts. The checks run before the sort so that the
// entry index in a message matches the caller's order.
LoadResult Bank::Make(std::vector<Cue> cues) {
  if (cues.size() > kMaxCues) return {nullptr, Str(cues.size()) + " cues, more than the " + Str(kMaxCues) + " a bank may hold"};
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const Cue& cue = cues[i];
    if (cue.number < 0) return {nullptr, CueLabel(i, cue.number) + ": cue numbers must not be negative"};
    if (cue.sampleRate < kMinSampleRate || cue.sampleRate > kMaxSampleRate) {
      return {nullptr, CueLabel(i, cue.number) + ": sample rate " + std::to_string(cue.sampleRate) + " Hz is outside " +
                           std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate)};
    }
    if (cue.channels != 1 && cue.channels != 2) {
      return {nullptr, CueLabel(i, cue.number) + ": " + std::to_string(cue.channels) + " channels (only 1 or 2)"};
    }
    // The channel check above has to come first: it rules out a division by zero here.
    if (cue.samples.size() % static_cast<std::size_t>(cue.channels) != 0) {
      return {nullptr, CueLabel(i, cue.number) + ": sample count is not a whole number of frames"};
    }
    // The file format stores the frame count in 32 bits.
    if (cue.Frames() > 0xFFFFFFFFu) return {nullptr, CueLabel(i, cue.number) + ": too many frames"};
    // Written as a negated range test so that a NaN pan, which fails every comparison, is refused
    // as well.
    if (!(cue.pan >= -1.0f && cue.pan <= 1.0f)) {
      return {nullptr, CueLabel(i, cue.number) + ": pan " + std::to_string(cue.pan) + " is outside -1..1"};
    }
  }
  std::sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.number < b.number; });
  // Sorting has put equal numbers side by side, so comparing neighbours finds every duplicate.
  for (std::size_t i = 1; i < cues.size(); ++i) {
    if (cues[i].number == cues[i - 1].number) return {nullptr, "duplicate cue number " + std::to_string(cues[i].number)};
  }
  return {std::shared_ptr<const Bank>(new Bank(std::move(cues))), {}};
}

// Binary search over the sorted cues. The pointer refers into the bank and is good only while the
// bank lives; an unknown number gives null.
const Cue* Bank::Find(int number) const {
  auto it = std::lower_bound(cues_.begin(), cues_.end(), number, [](const Cue& c, int n) { return c.number < n; });
  return it != cues_.end() && it->number == number ? &*it : nullptr;
}

std::vector<CueInfo> Bank::Describe() const {
  std::vector<CueInfo> infos;
  infos.reserve(cues_.size());
  for (const Cue& cue : cues_) {
    // The length in seconds is frames over rate, so 24000 frames at 48000 Hz is 0.5. Make has
    // ruled out a rate of zero.
    infos.push_back({cue.number, cue.sampleRate, cue.channels, cue.Frames(),
                     static_cast<double>(cue.Frames()) / static_cast<double>(cue.sampleRate), cue.pan});
  }
  return infos;
}

// Reads front to back and gives up at the first fault, so a bank loads whole or not at all.
// Reserved fields are read to keep the position right, but their values are ignored.
LoadResult ParseBank(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  bool magicOk = false;
  std::uint16_t version = 0;
  std::uint16_t reserved = 0;
  std::uint32_t count = 0;
  if (!in.ReadTag(kMagic, magicOk)) return {nullptr, "file too short for a sound bank (" + Str(bytes.size()) + " bytes)"};
  if (!magicOk) return {nullptr, "not a zoki sound bank (bad magic)"};
  if (!in.ReadU16(version) || !in.ReadU16(reserved) || !in.ReadU32(count)) return {nullptr, "truncated bank header"};
  if (version != kVersion && version != kVersionNoPan) {
    return {nullptr, "bank version " + Str(version) + " is not supported (this build reads versions " + Str(kVersionNoPan) +
                         " and " + Str(kVersion) + ")"};
  }
  const bool hasPan = version >= kVersion;
  // Each cue takes at least its header, so the count is bounded by the bytes left before any
  // vector is sized from it.
  if (count > kMaxCues || count > in.Remaining() / (hasPan ? kCueHeaderBytes : kCueHeaderBytesNoPan)) {
    return {nullptr, "cue count " + Str(count) + " is more than the file can hold"};
  }

  std::vector<Cue> cues;
  cues.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t number = 0;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t frames = 0;
    // Stays 0, the centre, for files without a pan. Otherwise it holds the raw bits of a signed
    // value: 49152 is -16384, about half left.
    std::uint16_t pan = 0;
    std::uint16_t cueReserved = 0;
    if (!in.ReadI32(number) || !in.ReadU32(rate) || !in.ReadU16(channels) || !in.ReadU16(bits) || !in.ReadU32(frames) ||
        (hasPan && (!in.ReadU16(pan) || !in.ReadU16(cueReserved)))) {
      return {nullptr, "cue entry " + Str(i) + ": header runs past the end of the file"};
    }
    if (bits != kBitsPerSample) return {nullptr, CueLabel(i, number) + ": " + Str(bits) + "-bit samples (only 16-bit)"};
    if (channels != 1 && channels != 2) return {nullptr, CueLabel(i, number) + ": " + Str(channels) + " channels (only 1 or 2)"};
    // Tested while still unsigned, because a huge rate could turn negative once cast to int.
    if (rate < static_cast<std::uint32_t>(kMinSampleRate) || rate > static_cast<std::uint32_t>(kMaxSampleRate)) {
      return {nullptr, CueLabel(i, number) + ": sample rate " + Str(rate) + " Hz is outside " + std::to_string(kMinSampleRate) +
                           ".." + std::to_string(kMaxSampleRate)};
    }
    // 64-bit arithmetic: frames * channels * 2 cannot overflow it.
    const std::uint64_t sampleCount = static_cast<std::uint64_t>(frames) * channels;
    const std::uint64_t dataBytes = sampleCount * 2;
    std::span<const std::uint8_t> data;
    // The 64-bit comparison comes before the cast to size_t, so a size too big for a 32-bit build
    // is refused instead of cut short.
    if (dataBytes > in.Remaining() || !in.Take(static_cast<std::size_t>(dataBytes), data)) {
      return {nullptr, CueLabel(i, number) + ": sample data runs past the end of the file (needs " + Str(dataBytes) +
                           " bytes, " + Str(in.Remaining()) + " left)"};
    }
    Cue cue;
    cue.number = number;
    cue.sampleRate = static_cast<int>(rate);
    cue.channels = channels;
    // -32768 is one step past full left; it is read as full left.
    cue.pan = std::max(-1.0f, static_cast<float>(static_cast<std::int16_t>(pan)) / kPanScale);
    cue.samples.resize(static_cast<std::size_t>(sampleCount));
    for (std::size_t s = 0; s < cue.samples.size(); ++s) {
      // Samples are stored low byte first and put together by hand, so the result doesn't depend
      // on the machine's byte order. Bytes 0x00 0x80 give 0x8000, which is -32768.
      cue.samples[s] = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * s] | (data[2 * s + 1] << 8)));
    }
    cues.push_back(std::move(cue));
  }
  // Leftover bytes mean the counts and the file disagree, so the whole bank is refused.
  if (in.Remaining() != 0) return {nullptr, Str(in.Remaining()) + " unexpected bytes after the last cue"};
  return Bank::Make(std::move(cues));
}

// Adds up what EncodeBank writes, with two bytes per sample, without building the output. A change
// to the layout there must be made here too.
std::uint64_t EncodedBankBytes(std::span<const Cue> cues) {
  std::uint64_t total = kBankHeaderBytes;
  for (const Cue& cue : cues) total += kCueHeaderBytes + static_cast<std::uint64_t>(cue.samples.size()) * 2;
  return total;
}

std::string CheckBankSize(std::uint64_t bytes, std::uint64_t limit) {
  if (bytes <= limit) return {};
  constexpr std::uint64_t kMiB = 1u << 20;
  // The MiB figure appears only when the limit is a whole number of them: 67108864 adds "(64
  // MiB)", while 1500000 adds nothing.
  const std::string mib = limit >= kMiB && limit % kMiB == 0 ? " (" + Str(limit / kMiB) + " MiB)" : "";
  return "the bank would take " + Str(bytes) + " bytes, more than the limit of " + Str(limit) + " bytes" + mib +
         " that the game reads; use shorter sounds, mono or a lower sample rate";
}

// Writes the fields in the order ParseBank reads them. A bank that came from a file without pans
// gets a centred pan for each cue.
std::vector<std::uint8_t> EncodeBank(const Bank& bank) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(EncodedBankBytes(bank.Cues())));
  PutTag(out, kMagic);
  PutU16(out, kVersion);
  PutU16(out, 0);
  PutU32(out, static_cast<std::uint32_t>(bank.Cues().size()));
  for (const Cue& cue : bank.Cues()) {
    PutU32(out, static_cast<std::uint32_t>(cue.number));
    PutU32(out, static_cast<std::uint32_t>(cue.sampleRate));
    PutU16(out, static_cast<std::uint16_t>(cue.channels));
    PutU16(out, kBitsPerSample);
    PutU32(out, static_cast<std::uint32_t>(cue.Frames()));
    // Make keeps the pan within -1..1, so the product fits 16 bits. A pan of -0.5 gives -16383.5,
    // stored as -16384 and read back as about -0.50002.
    PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(cue.pan * kPanScale))));
    PutU16(out, 0);
    for (std::int16_t s : cue.samples) PutU16(out, static_cast<std::uint16_t>(s));
  }
  return out;
}

namespace {

// Converts one cue by stepping through the source in 32.32 fixed point: the high half of a
// position is the source frame, the low half the fraction towards the next one.
Cue ResampleCue(const Cue& cue, int rate) {
  Cue out;
  out.number = cue.number;
  out.sampleRate = rate;
  out.channels = cue.channels;
  out.pan = cue.pan;
  const std::uint64_t frames = cue.Frames();
  if (frames == 0) return out;
  // The mixer's own conversion (resample.hpp), done once.
  const std::uint64_t step = ResampleStep(cue.sampleRate, rate);
  // Division rounded up, so each position that starts inside the source gets an output frame and
  // index stays below frames. With a step of half a frame, 3 source frames give 6.
  const std::uint64_t count = ((frames << 32) + step - 1) / step;
  const auto channels = static_cast<std::size_t>(cue.channels);
  out.samples.resize(static_cast<std::size_t>(count) * channels);
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t at = n * step;
    const auto index = static_cast<std::size_t>(at >> 32);
    for (std::size_t c = 0; c < channels; ++c) {
      const std::int32_t a = cue.samples[index * channels + c];
      // The last frame has no successor; blending towards 0 avoids reading past the end and lets
      // the cue run out into silence.
      const std::int32_t b = index + 1 < frames ? cue.samples[(index + 1) * channels + c] : 0;
      out.samples[static_cast<std::size_t>(n) * channels + c] = static_cast<std::int16_t>(Interpolate(a, b, at));
    }
  }
  return out;
}

}  // namespace

// Gives back the input bank itself, uncopied, whenever it can't or needn't convert. A null result
// therefore happens only for a null input.
std::shared_ptr<const Bank> ResampleBank(const std::shared_ptr<const Bank>& bank, int sampleRate) {
  if (!bank) return nullptr;
  if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return bank;
  bool same = true;
  for (const Cue& cue : bank->Cues()) same = same && cue.sampleRate == sampleRate;
  if (same) return bank;
  // Upsampling multiplies the size; past this the mixer converts while it plays instead.
  constexpr std::uint64_t kMaxSamples = std::uint64_t{32} << 20;
  std::uint64_t total = 0;
  for (const Cue& cue : bank->Cues()) {
    // The 2 covers rounding up by one frame in stereo. A mono cue of 48000 samples going from
    // 24000 to 48000 Hz counts as 96002.
    total += static_cast<std::uint64_t>(static_cast<double>(cue.samples.size()) * sampleRate / cue.sampleRate) + 2;
  }
  // The limit of 32 times 2^20 samples comes to 64 MiB of 16-bit data, and is tested before
  // anything is allocated.
  if (total > kMaxSamples) return bank;
  std::vector<Cue> cues;
  cues.reserve(bank->Cues().size());
  for (const Cue& cue : bank->Cues()) cues.push_back(cue.sampleRate == sampleRate ? cue : ResampleCue(cue, sampleRate));
  LoadResult resampled = Bank::Make(std::move(cues));
  return resampled ? resampled.bank : bank;
}

// On failure error is set and out is left empty, so a caller never sees part of a file.
bool ReadFileBytes(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open the file";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  // Read in pieces rather than trusting a size from the file system: the file may be a pipe,
  // or may change while we read it.
  // The buffer is on the heap: the browser build's stacks are small.
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), f);
    if (got > 0) {
      // Checked before appending, so out never grows past the cap. A file of exactly maxBytes
      // still passes.
      if (out.size() + got > maxBytes) {
        error = "file is larger than " + Str(maxBytes) + " bytes";
        out.clear();
        return false;
      }
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // fread returns less than asked only at the end or on an error, which ferror then tells apart.
    // A file of exactly 65536 bytes takes a second read that returns 0.
    if (got < chunk.size()) break;
  }
  if (std::ferror(f)) {
    error = "read error";
    out.clear();
    return false;
  }
  return true;
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path;
    return false;
  }
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may reach the disk only on closing, so a full disk can show up here first. The
  // close runs before the test below so that a failed write doesn't leak the handle.
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

LoadResult LoadBankFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(path, kMaxBankFileBytes, bytes, error)) return {nullptr, error};
  return ParseBank(bytes);
}

}  // namespace zoki::audio
