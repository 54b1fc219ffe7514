/*
 * Decodes WAV bytes to floats, writes 16-bit PCM, and builds banks of cues from WAV files. Reading
 * has two stages: ParseLayout checks the chunks and the format and yields a view of the sample
 * bytes, then DecodeSample turns them into floats one by one. Because of that split,
 * BankFromWavFiles can add up sizes from the layouts alone before it decodes anything. The view in
 * a Layout points into the caller's bytes, so those must outlive it.
 */
#include "platform/audio/wav.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/audio/byte_io.hpp"

namespace zoki::audio {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Writers that stream to a pipe cannot know the length and put a placeholder this large (or
// larger) in the data chunk; such a chunk runs to the end of the file.
constexpr std::uint32_t kStreamingDataSize = 0x7FFF0000u;

struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

// Reads the fields in file order and leaves judging them to ParseLayout, which has the whole
// format at hand. The byte rate is read only to get past it.
bool ParseFmt(std::span<const std::uint8_t> body, Format& fmt, std::string& error) {
  ByteReader in(body);
  std::uint32_t byteRate = 0;
  if (!in.ReadU16(fmt.tag) || !in.ReadU16(fmt.channels) || !in.ReadU32(fmt.rate) || !in.ReadU32(byteRate) ||
      !in.ReadU16(fmt.blockAlign) || !in.ReadU16(fmt.bits)) {
    error = "fmt chunk too short";
    return false;
  }
  if (fmt.tag == kFormatExtensible) {
    // cbSize, valid bits, channel mask, then a GUID whose first two bytes are the real tag.
    std::uint16_t extraSize = 0;
    std::uint16_t validBits = 0;
    std::uint32_t channelMask = 0;
    std::uint16_t subTag = 0;
    if (!in.ReadU16(extraSize) || !in.ReadU16(validBits) || !in.ReadU32(channelMask) || !in.ReadU16(subTag)) {
      error = "extensible fmt chunk too short";
      return false;
    }
    // From here on an extensible file is treated like a plain one with the same tag; bits stays
    // the container size, and validBits is not used.
    fmt.tag = subTag;
  }
  return true;
}

// Builds one little-endian sample by shifts, so the host's byte order does not matter. It relies
// on ParseLayout having admitted the format: a float that is not 32-bit is read as 64-bit, and the
// default case is read as 32-bit PCM. A float that is NaN or infinite comes out as silence.
float DecodeSample(const std::uint8_t* p, const Format& fmt) {
  if (fmt.tag == kFormatFloat) {
    if (fmt.bits == 32) {
      const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                              (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      float f = 0;
      std::memcpy(&f, &u, sizeof f);
      return std::isfinite(f) ? f : 0.0f;
    }
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
    double d = 0;
    std::memcpy(&d, &u, sizeof d);
    return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
  }
  switch (fmt.bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0, 128 gives 0.0 and 255 gives
    // 127/128.
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)))) / 32768.0f;
    case 24: {
      std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                        (static_cast<std::uint32_t>(p[2]) << 16);
      // For example 0x800000 becomes 0xFF800000, which is -8388608 and divides to -1.0.
      if (u & 0x800000u) u |= 0xFF000000u;  // sign-extend
      return static_cast<float>(static_cast<std::int32_t>(u)) / 8388608.0f;
    }
    default: {
      const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                              (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) / 2147483648.0);
    }
  }
}

/// The format and the sample data of a WAV file, checked, not yet decoded.
struct Layout {
  Format fmt;
  std::span<const std::uint8_t> data;
  std::size_t frames = 0;
};

// Fills `layout` only on success; on failure it is left as it was and `error` holds the reason.
bool ParseLayout(std::span<const std::uint8_t> bytes, Layout& layout, std::string& error) {
  ByteReader in(bytes);
  bool riff = false;
  bool wave = false;
  std::uint32_t riffSize = 0;
  if (!in.ReadTag("RIFF", riff) || !in.ReadU32(riffSize) || !in.ReadTag("WAVE", wave)) {
    error = "too short for a WAV file";
    return false;
  }
  if (!riff || !wave) {
    error = "not a WAV file (no RIFF/WAVE header)";
    return false;
  }

  Format fmt;
  bool haveFmt = false;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  // Walk the chunks that are actually there; the RIFF size is often wrong and is not trusted.
  while (in.Remaining() >= 8) {
    // The loop condition guarantees the eight bytes of a chunk header, so these two reads need no
    // check.
    std::span<const std::uint8_t> idBytes;
    std::uint32_t size = 0;
    in.Take(4, idBytes);
    in.ReadU32(size);
    const std::string id(idBytes.begin(), idBytes.end());
    // The first data chunk counts; a later one takes the else branch and is skipped like an
    // unknown chunk.
    if (id == "data" && !haveData) {
      std::size_t length = size;
      if (size > in.Remaining()) {
        // With 600 bytes left, a declared size of 1000 is an error, while 0xFFFFFFFF counts as a
        // placeholder and the data is the 600 bytes there.
        if (size < kStreamingDataSize) {
          error = "data chunk runs past the end of the file (" + std::to_string(size) + " bytes declared, " +
                  std::to_string(in.Remaining()) + " there)";
          return false;
        }
        length = in.Remaining();
      }
      in.Take(length, data);
      haveData = true;
    } else {
      std::span<const std::uint8_t> body;
      if (!in.Take(size, body)) {
        error = "chunk '" + id + "' runs past the end of the file";
        return false;
      }
      if (id == "fmt " && !haveFmt) {
        if (!ParseFmt(body, fmt, error)) return false;
        haveFmt = true;
      }
    }
    // The pad byte may be absent after the last chunk, hence the test of what remains.
    if ((size & 1u) != 0 && in.Remaining() > 0) in.Skip(1);  // chunks are padded to even sizes
  }
  // These checks wait until the walk is over, so fmt may stand before or after data.
  if (!haveFmt) {
    error = "no fmt chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }

  const bool pcmOk = fmt.tag == kFormatPcm && (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32);
  const bool floatOk = fmt.tag == kFormatFloat && (fmt.bits == 32 || fmt.bits == 64);
  if (!pcmOk && !floatOk) {
    error = "unsupported encoding (format " + std::to_string(fmt.tag) + ", " + std::to_string(fmt.bits) +
            " bits); use PCM 8/16/24/32-bit or float 32/64-bit";
    return false;
  }
  if (fmt.channels != 1 && fmt.channels != 2) {
    error = std::to_string(fmt.channels) + " channels (only mono or stereo)";
    return false;
  }
  // The upper bound keeps the rate within the int that WavAudio stores.
  if (fmt.rate == 0 || fmt.rate > 0x7FFFFFFFu) {
    error = "sample rate " + std::to_string(fmt.rate) + " Hz is not usable";
    return false;
  }
  const std::size_t bytesPerSample = fmt.bits / 8u;
  const std::size_t frameBytes = bytesPerSample * fmt.channels;
  // Samples must be packed, 4 bytes a frame for 16-bit stereo, because ParseWav finds sample i at
  // i * bytesPerSample. The checks above leave frameBytes at 1 or more, so the division below has
  // no zero case.
  if (fmt.blockAlign != frameBytes) {
    error = "block align " + std::to_string(fmt.blockAlign) + " does not match " + std::to_string(fmt.channels) +
            " channels of " + std::to_string(fmt.bits) + " bits";
    return false;
  }

  layout.fmt = fmt;
  layout.data = data;
  // A trailing partial frame is dropped rather than refused: some writers leave one.
  layout.frames = data.size() / frameBytes;
  return true;
}

}  // namespace

bool ParseWav(std::span<const std::uint8_t> bytes, WavAudio& out, std::string& error) {
  // Cleared first, so a failed parse leaves no samples from an earlier file.
  out = WavAudio{};
  Layout layout;
  if (!ParseLayout(bytes, layout, error)) return false;
  const Format& fmt = layout.fmt;
  const std::size_t bytesPerSample = fmt.bits / 8u;
  out.sampleRate = static_cast<int>(fmt.rate);
  out.channels = fmt.channels;
  out.samples.resize(layout.frames * fmt.channels);
  for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = DecodeSample(layout.data.data() + i * bytesPerSample, fmt);
  return true;
}

bool LoadWavFile(const std::string& path, WavAudio& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, kMaxWavFileBytes, bytes, error)) return false;
  return ParseWav(bytes, out, error);
}

std::vector<std::uint8_t> Wav16Header(int sampleRate, int channels, std::uint32_t dataBytes) {
  std::vector<std::uint8_t> out;
  out.reserve(44);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  const auto ch = static_cast<std::uint16_t>(channels);
  PutTag(out, "RIFF");
  // The RIFF size counts what follows its own field: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data chunk's header make 36, then the samples. With 0xFFFFFFFF as dataBytes the
  // unsigned sum wraps to 35; WavFileDevice overwrites the field in that case.
  PutU32(out, 36u + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, kFormatPcm);
  PutU16(out, ch);
  PutU32(out, rate);
  // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
  PutU32(out, rate * ch * 2u);
  PutU16(out, static_cast<std::uint16_t>(ch * 2u));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  return out;
}

std::vector<std::uint8_t> EncodeWav16(int sampleRate, int channels, std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out = Wav16Header(sampleRate, channels, static_cast<std::uint32_t>(samples.size() * 2));
  out.reserve(out.size() + samples.size() * 2);
  // The cast keeps the bit pattern of negative samples: -1 is written as 0xFFFF.
  for (std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::int16_t FloatToPcm16(float v) {
  if (!(v == v)) return 0;  // NaN
  // Rounds to the nearest integer, halves upwards: 0.5 gives floor(16384.0) = 16384 and -0.5 gives
  // floor(-16383.0) = -16383.
  const float scaled = std::floor(v * 32767.0f + 0.5f);
  // The limits come before the cast, since converting a float that does not fit the integer type
  // is undefined. The range is symmetric: -1.0 gives -32767, and -32768 is not produced.
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32767.0f) return -32767;
  return static_cast<std::int16_t>(scaled);
}

Cue CueFromWav(int number, const WavAudio& audio) {
  Cue cue;
  cue.number = number;
  cue.sampleRate = audio.sampleRate;
  cue.channels = audio.channels;
  cue.samples.reserve(audio.samples.size());
  for (float s : audio.samples) cue.samples.push_back(FloatToPcm16(s));
  return cue;
}

LoadResult BankFromWavFiles(std::span<const std::string> paths, std::uint64_t maxBankBytes) {
  // First the size: every file's layout is read, nothing decoded, so a bank the game would
  // refuse is turned down at the file that takes it past the limit, before the work and the
  // memory of decoding it all.
  std::uint64_t bankBytes = kBankHeaderBytes;
  for (const std::string& path : paths) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    Layout layout;
    if (!ReadFileBytes(path, kMaxWavFileBytes, bytes, error) || !ParseLayout(bytes, layout, error)) {
      return {nullptr, path + ": " + error};
    }
    // Samples count as 16 bits, the width a cue holds, whatever the file's own width: 1000 stereo
    // frames add the cue header and 2 * 1000 * 2 = 4000 bytes.
    bankBytes += kBankCueHeaderBytes + 2 * static_cast<std::uint64_t>(layout.frames) * layout.fmt.channels;
    if (std::string tooLarge = CheckBankSize(bankBytes, maxBankBytes); !tooLarge.empty()) return {nullptr, path + ": " + tooLarge};
  }
  // The second pass reads each file again, as the first kept nothing but the sum. One file's
  // floats live for a single turn of the loop, and only the 16-bit cues pile up.
  std::vector<Cue> cues;
  cues.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    WavAudio audio;
    std::string error;
    if (!LoadWavFile(paths[i], audio, error)) return {nullptr, paths[i] + ": " + error};
    // ParseWav takes any nonzero rate that fits an int; a bank's range is narrower, so it is
    // checked here.
    if (audio.sampleRate < kMinSampleRate || audio.sampleRate > kMaxSampleRate) {
      return {nullptr, paths[i] + ": sample rate " + std::to_string(audio.sampleRate) + " Hz is outside " +
                           std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate)};
    }
    cues.push_back(CueFromWav(static_cast<int>(i), audio));
  }
  return Bank::Make(std::move(cues));
}

}  // namespace zoki::audio
