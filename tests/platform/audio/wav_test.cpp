/*
 * Checks the WAV reader and writer, the float to 16-bit conversion and the loading of a bank from
 * files. Most inputs are put together byte by byte with Put16, Put32, Tag and HandWav, so the
 * reader is held to the file layout itself and not just to what EncodeWav16 happens to write.
 * Refusals are matched by a piece of their message, which ties each broken input to its own
 * reason.
 */
#include "platform/audio/wav.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "audio_test_util.hpp"

namespace zoki::audio {
namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Writes exactly four characters and no terminator, so `t` must be at least four long.
void Tag(std::vector<std::uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

/// A WAV file with a format chunk and a data chunk, laid out by hand; `extra` goes between them.
std::vector<std::uint8_t> HandWav(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                  const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& extra = {},
                                  std::uint16_t blockAlign = 0) {
  // Zero means the usual frame size, such as 2 * 16 / 8 = 4 for 16-bit stereo. With bit depths
  // that are not whole bytes the division cuts off: 12 bits give 1 and 4 bits give 0. Cases with
  // such depths pass their own value.
  if (blockAlign == 0) blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  std::vector<std::uint8_t> b;
  Tag(b, "RIFF");
  Put32(b, 0);  // deliberately wrong: the reader must not trust it
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  // The six fields that follow take 16 bytes. `extra` lands right behind them, so it has to be
  // made of whole chunks, with header and any pad byte.
  Put32(b, 16);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * blockAlign);
  Put16(b, blockAlign);
  Put16(b, bits);
  b.insert(b.end(), extra.begin(), extra.end());
  Tag(b, "data");
  Put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(Wav, Pcm16RoundTrip) {
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  const std::vector<std::uint8_t> bytes = EncodeWav16(44100, 2, samples);
  WavAudio audio;
  std::string error;
  ASSERT_TRUE(ParseWav(bytes, audio, error)) << error;
  EXPECT_EQ(audio.sampleRate, 44100);
  EXPECT_EQ(audio.channels, 2);
  ASSERT_EQ(audio.samples.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Decoding divides by 32768 on both sides of zero, so -32768 becomes exactly -1 and 32767
    // stays just below 1.
    EXPECT_FLOAT_EQ(audio.samples[i], static_cast<float>(samples[i]) / 32768.0f);
  }
}

TEST(Wav, DecodesEveryEncodingToTheSameValues) {
  // Each encodes the frames {+0.5, -0.25} (mono); an odd-sized chunk before the data must be
  // skipped with its pad byte.
  const std::vector<std::uint8_t> oddChunk = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  std::vector<std::uint8_t> f32;
  std::vector<std::uint8_t> f64;
  for (float v : {0.5f, -0.25f}) {
    std::uint32_t u = 0;
    // Copies the bit pattern, since a cast would convert the value to an integer.
    std::memcpy(&u, &v, 4);
    Put32(f32, u);
    const double d = v;
    std::uint64_t w = 0;
    std::memcpy(&w, &d, 8);
    // The file is little-endian, so the low half of the double goes first.
    Put32(f64, static_cast<std::uint32_t>(w));
    Put32(f64, static_cast<std::uint32_t>(w >> 32));
  }
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  // 8-bit samples are unsigned around 128: 192 gives 64 / 128 = 0.5 and 96 gives -32 / 128 =
  // -0.25. The wider integers are signed, lowest byte first, so 0x4000 is 16384 / 32768 = 0.5 and
  // 0xE000 is -8192 / 32768 = -0.25.
  const Case cases[] = {
      {"8-bit", HandWav(1, 1, 8000, 8, {192, 96})},
      {"16-bit", HandWav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0xE0})},
      {"24-bit", HandWav(1, 1, 8000, 24, {0, 0, 0x40, 0, 0, 0xE0})},
      {"32-bit", HandWav(1, 1, 8000, 32, {0, 0, 0, 0x40, 0, 0, 0, 0xE0})},
      {"float", HandWav(3, 1, 8000, 32, f32)},
      {"double", HandWav(3, 1, 8000, 64, f64)},
      {"odd chunk first", HandWav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0xE0}, oddChunk)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(ParseWav(c.file, audio, error)) << error;
    ASSERT_EQ(audio.samples.size(), 2u);
    EXPECT_FLOAT_EQ(audio.samples[0], 0.5f);
    EXPECT_FLOAT_EQ(audio.samples[1], -0.25f);
  }
}

TEST(Wav, ExtensibleFormatUsesItsSubFormat) {
  std::vector<std::uint8_t> b;
  Tag(b, "RIFF");
  Put32(b, 0);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  // The 16 usual bytes, 2 for the extra size and the 22 extra bytes: valid bits, channel mask and
  // a 16-byte sub-format.
  Put32(b, 40);
  Put16(b, 0xFFFE);
  Put16(b, 1);
  Put32(b, 48000);
  Put32(b, 96000);
  Put16(b, 2);
  Put16(b, 16);
  Put16(b, 22);     // extra size
  Put16(b, 16);     // valid bits
  Put32(b, 4);      // channel mask
  Put16(b, 1);      // sub-format: PCM, then the rest of the GUID
  // The rest of the GUID is left at zero and the file must still parse, so the encoding has to
  // come from the sub-format's first two bytes.
  for (int i = 0; i < 14; ++i) b.push_back(0);
  Tag(b, "data");
  Put32(b, 2);
  Put16(b, 0x4000);
  WavAudio audio;
  std::string error;
  ASSERT_TRUE(ParseWav(b, audio, error)) << error;
  ASSERT_EQ(audio.samples.size(), 1u);
  EXPECT_FLOAT_EQ(audio.samples[0], 0.5f);
}

TEST(Wav, RefusesWhatItCannotRead) {
  std::vector<std::uint8_t> cutData = HandWav(1, 1, 8000, 16, {1, 2, 3, 4});
  // The header still promises four data bytes, but only two are left.
  cutData.resize(cutData.size() - 2);
  std::vector<std::uint8_t> noData = HandWav(1, 1, 8000, 16, {});
  // Takes off the eight bytes of the empty data chunk's header, so the file ends after the format
  // chunk.
  noData.resize(noData.size() - 8);
  std::vector<std::uint8_t> chunkPastEnd = HandWav(1, 1, 8000, 16, {1, 2});
  // Offset 12 is right behind "WAVE". The chunk claims 65535 bytes, far more than the file has, so
  // skipping it would lead past the end.
  chunkPastEnd.insert(chunkPastEnd.begin() + 12, {'j', 'u', 'n', 'k', 0xFF, 0xFF, 0, 0});

  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* expect;
  };
  // The 4-bit and 12-bit rows pass a block align that is not the truncated default, so the
  // encoding is what gets refused. The last row needs 2 * 16 / 8 = 4 and says 3.
  const Case cases[] = {
      {"empty", {}, "too short"},
      {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WAV"},
      {"no fmt", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0}, "no fmt"},
      {"no data", noData, "no data"},
      {"data cut", cutData, "data chunk runs past the end"},
      {"chunk past end", chunkPastEnd, "runs past the end"},
      {"adpcm", HandWav(2, 1, 8000, 4, {1, 2}, {}, 1), "unsupported encoding"},
      {"12-bit", HandWav(1, 1, 8000, 12, {1, 2}, {}, 2), "unsupported encoding"},
      {"float 16", HandWav(3, 1, 8000, 16, {1, 2}), "unsupported encoding"},
      {"three channels", HandWav(1, 3, 8000, 16, {1, 2, 3, 4, 5, 6}), "3 channels"},
      {"rate zero", HandWav(1, 1, 0, 16, {1, 2}), "sample rate 0"},
      {"bad block align", HandWav(1, 2, 8000, 16, {1, 2, 3, 4}, {}, 3), "block align"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavAudio audio;
    std::string error;
    EXPECT_FALSE(ParseWav(c.file, audio, error));
    EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error;
  }
}

TEST(Wav, StreamedLengthRunsToTheEndAndPartialFrameIsDropped) {
  std::vector<std::uint8_t> b = HandWav(1, 2, 8000, 16, {1, 0, 2, 0, 3, 0, 4, 0, 5});
  // Patch the data size to the "unknown" placeholder a streaming writer leaves.
  const std::size_t sizeAt = b.size() - 9 - 4;
  // The file is 44 + 9 bytes long, so the size field sits at offset 40. All ones means the length
  // is unknown and the data runs to the end of the file, whereas any other size that is too large
  // is refused, as in the "data cut" case.
  for (std::size_t i = 0; i < 4; ++i) b[sizeAt + i] = 0xFF;
  WavAudio audio;
  std::string error;
  ASSERT_TRUE(ParseWav(b, audio, error)) << error;
  // Nine bytes hold two whole frames of four, and the odd byte is dropped.
  EXPECT_EQ(audio.Frames(), 2u);
}

TEST(Wav, FloatToPcm16RoundsAndClamps) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // The scale is 32767, so full level is the same size both ways and -32768 never comes out.
  // Halves round upwards: 16383.5 becomes 16384 and -16383.5 becomes -16383. NaN turns into
  // silence.
  const Case cases[] = {{0.0f, 0}, {1.0f, 32767}, {2.0f, 32767}, {-1.0f, -32767}, {-5.0f, -32767},
                        {0.5f, 16384}, {-0.5f, -16383}, {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(FloatToPcm16(c.in), c.out) << "for " << c.in;
}

TEST(Wav, BankFromWavFilesNamesTheBadFile) {
  testing::ScratchDir dir;
  std::string error;
  ASSERT_TRUE(WriteFileBytes(dir.File("a.wav"), EncodeWav16(22050, 1, std::vector<std::int16_t>{1, 2, 3}), error));
  ASSERT_TRUE(WriteFileBytes(dir.File("b.wav"), EncodeWav16(48000, 2, std::vector<std::int16_t>{4, 5}), error));
  // A well-formed WAV whose 4000 Hz rate the bank loader refuses, so the error comes after parsing
  // has succeeded.
  ASSERT_TRUE(WriteFileBytes(dir.File("slow.wav"), EncodeWav16(4000, 1, std::vector<std::int16_t>{4, 5}), error));
  ASSERT_TRUE(WriteFileBytes(dir.File("bad.wav"), std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}, error));

  const std::vector<std::string> good = {dir.File("a.wav"), dir.File("b.wav")};
  const LoadResult ok = BankFromWavFiles(good);
  ASSERT_TRUE(ok) << ok.error;
  // A cue's number is its file's place in the list, so 1 is b.wav and 0 is a.wav.
  ASSERT_NE(ok.bank->Find(1), nullptr);
  EXPECT_EQ(ok.bank->Find(1)->channels, 2);
  EXPECT_EQ(ok.bank->Find(0)->sampleRate, 22050);

  // A good file comes first each time, so one bad file fails the whole load and the message has to
  // name that file and not the first in the list.
  for (const char* name : {"bad.wav", "missing.wav", "slow.wav"}) {
    const std::vector<std::string> paths = {dir.File("a.wav"), dir.File(name)};
    const LoadResult r = BankFromWavFiles(paths);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace zoki::audio
