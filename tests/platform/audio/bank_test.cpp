/*
 * Tests of the sound bank format: building a bank from cues, encoding it to bytes, parsing it back
 * and loading it from disk. Good input is checked by round trip. Damaged input starts as the valid
 * encoding of one small two-cue bank, gets bytes patched at known offsets, and must give a false
 * LoadResult whose error contains an expected phrase. The offsets and the little-endian writers
 * hold only for the version 2 layout and that sample bank, so a change to either has to be carried
 * into them.
 */
#include "platform/audio/bank.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio_test_util.hpp"

namespace zoki::audio {
namespace {

using testing::MakeCue;

// Takes the cue by value and returns the changed copy, so it can wrap a MakeCue call inside an
// initializer list.
Cue WithPan(Cue cue, float pan) {
  cue.pan = pan;
  return cue;
}

// Two cues, given out of order: cue 7 stereo at 22050 Hz a little left, cue 3 mono at 48000 Hz
// to the right.
std::shared_ptr<const Bank> SampleBank() {
  // The samples include both 16-bit extremes, so a sign or byte-order slip shows in the round
  // trip. The pan -0.25 is no exact multiple of 1/32767, whereas 1.0 is stored exactly as 32767.
  return testing::MakeBank({WithPan(MakeCue(7, {1, -2, 3, -4}, 22050, 2), -0.25f), WithPan(MakeCue(3, {100, -32768, 32767, 0}), 1.0f)});
}

// Byte offsets in the encoding of SampleBank(): cue 3 comes first (ascending numbers).
constexpr std::size_t kCue0 = 12;  // number, rate, channels, bits, frames, pan, reserved, then data
// Cue 3's entry is a 20-byte header plus four mono samples of two bytes, so cue 7's entry starts
// at byte 40.
constexpr std::size_t kCue1 = 12 + 20 + 8;

// Overwrites four bytes in place, lowest first: 0x80000000 becomes 00 00 00 80. The vector must
// already reach at + 4, since operator[] neither grows nor checks it.
void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLe16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Both banks are sorted by number, which is why cues can be compared index by index although
// SampleBank() was given cue 7 first.
TEST(Bank, RoundTripKeepsEveryCueAndSortsByNumber) {
  const auto bank = SampleBank();
  ASSERT_TRUE(bank);
  const std::vector<std::uint8_t> bytes = EncodeBank(*bank);
  const LoadResult back = ParseBank(bytes);
  ASSERT_TRUE(back) << back.error;
  ASSERT_EQ(back.bank->Cues().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Cue& a = bank->Cues()[i];
    const Cue& b = back.bank->Cues()[i];
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.channels, b.channels);
    // The pan is stored in steps of 1/32767, so -0.25 comes back only to within one step.
    EXPECT_NEAR(a.pan, b.pan, 1.0 / 32767);
    EXPECT_EQ(a.samples, b.samples);
  }
  EXPECT_EQ(back.bank->Cues()[0].number, 3);
  // Encoding the parsed bank must give identical bytes: the pan is rounded once, and further trips
  // do not let it drift.
  EXPECT_EQ(EncodeBank(*back.bank), bytes);

  ASSERT_NE(back.bank->Find(7), nullptr);
  // Frames count one sample per channel: four samples in two channels make two frames.
  EXPECT_EQ(back.bank->Find(7)->Frames(), 2u);
  EXPECT_EQ(back.bank->Find(4), nullptr);
  EXPECT_EQ(back.bank->Find(-1), nullptr);

  const std::vector<CueInfo> infos = back.bank->Describe();
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[1].number, 7);
  EXPECT_EQ(infos[1].channels, 2);
  EXPECT_EQ(infos[1].frames, 2u);
  EXPECT_DOUBLE_EQ(infos[1].durationSeconds, 2.0 / 22050.0);
  EXPECT_EQ(infos[0].pan, 1.0f);
  EXPECT_EQ(EncodedBankBytes(back.bank->Cues()), bytes.size());
}

// Banks written before cues had a place in the stereo field: 16-byte cue headers, no pan.
TEST(Bank, ReadsVersionOneWithEveryCueInTheCentre) {
  const std::vector<std::uint8_t> v1 = {'Z', 'K', 'B', 'K', 1, 0, 0, 0, 2, 0, 0, 0,
                                        5, 0, 0, 0, 0x80, 0xBB, 0, 0, 1, 0, 16, 0, 2, 0, 0, 0, 0x10, 0, 0xF0, 0xFF,
                                        9, 0, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0, 1, 0, 0, 0, 1, 0, 2, 0};
  const LoadResult r = ParseBank(v1);
  ASSERT_TRUE(r) << r.error;
  ASSERT_EQ(r.bank->Cues().size(), 2u);
  EXPECT_EQ(r.bank->Find(5)->samples, (std::vector<std::int16_t>{16, -16}));
  EXPECT_EQ(r.bank->Find(9)->sampleRate, 22050);
  EXPECT_EQ(r.bank->Find(9)->samples, (std::vector<std::int16_t>{1, 2}));
  for (const Cue& cue : r.bank->Cues()) EXPECT_EQ(cue.pan, 0.0f);
  // Written back, it is a version 2 bank with the same cues.
  const std::vector<std::uint8_t> v2 = EncodeBank(*r.bank);
  EXPECT_EQ(v2[4], 2);
  // The pan and reserved fields widen each of the two cue headers from 16 to 20 bytes while the
  // sample data stays the same, so 52 bytes become 60.
  EXPECT_EQ(v2.size(), v1.size() + 2 * 4);
  EXPECT_TRUE(ParseBank(v2));
}

TEST(Bank, StoredPanReadsAsAFractionOfFullLeftOrRight) {
  struct Case {
    std::uint16_t stored;
    float pan;
  };
  // The field is a signed 16-bit number divided by 32767. 0x8001 is -32767 and gives exactly -1,
  // while 0x8000 is -32768, which would fall just past -1 and has to read as -1, inside the range
  // Bank::Make accepts.
  const Case cases[] = {{0, 0.0f}, {32767, 1.0f}, {0x8001, -1.0f}, {0x8000, -1.0f}, {16384, 16384.0f / 32767.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<std::uint8_t> bytes = EncodeBank(*SampleBank());
    // The pan follows number (4), rate (4), channels (2), bits (2) and frames (4), hence 16 bytes
    // into the entry.
    PutLe16(bytes, kCue0 + 16, c.stored);
    const LoadResult r = ParseBank(bytes);
    ASSERT_TRUE(r) << r.error;
    EXPECT_FLOAT_EQ(r.bank->Find(3)->pan, c.pan);
  }
}

TEST(Bank, SizeCheckNamesTheLimit) {
  const std::vector<Cue> cues = {MakeCue(0, std::vector<std::int16_t>(100)), MakeCue(1, std::vector<std::int16_t>(50, 1), 48000, 2)};
  // File header, then a 20-byte header and the samples for each cue: 100 samples take 200 bytes
  // and 50 take 100, 352 in all. The stereo cue's 50 samples count as they are, not once per
  // channel.
  const std::uint64_t bytes = 12 + 20 + 200 + 20 + 100;
  ASSERT_EQ(EncodedBankBytes(cues), bytes);
  // The limit is inclusive: a bank of exactly that size passes, and an empty string means no
  // error.
  EXPECT_EQ(CheckBankSize(bytes, bytes), "");
  const std::string over = CheckBankSize(bytes, bytes - 1);
  EXPECT_NE(over.find(std::to_string(bytes) + " bytes"), std::string::npos) << over;
  EXPECT_NE(over.find("limit of " + std::to_string(bytes - 1) + " bytes"), std::string::npos) << over;
  EXPECT_EQ(CheckBankSize(kMaxBankFileBytes), "");
  EXPECT_NE(CheckBankSize(kMaxBankFileBytes + 1).find("limit of 268435456 bytes (256 MiB)"), std::string::npos);
  const std::vector<Cue> none;
  EXPECT_EQ(EncodedBankBytes(none), 12u) << "an empty bank still has its header";
}

// A count of zero and a cue of zero frames are legal, so neither the parser nor Bank::Make may
// treat missing data as a fault.
TEST(Bank, EmptyBankAndEmptyCueAreValid) {
  const auto empty = testing::MakeBank({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(ParseBank(EncodeBank(*empty)));
  const auto silent = testing::MakeBank({MakeCue(0, {})});
  ASSERT_TRUE(silent);
  EXPECT_TRUE(ParseBank(EncodeBank(*silent)));
}

TEST(Bank, MakeRefusesBadCues) {
  struct Case {
    const char* name;
    Cue cue;
    const char* expect;
  };
  // Each cue breaks one rule only, so the message shows which check refused it: three samples in
  // three channels are one whole frame, and fail on the channel count alone. A NaN pan compares
  // false with every bound, so a check of the form "below -1 or above 1" would let it through.
  const Case cases[] = {
      {"negative number", MakeCue(-1, {0}), "negative"},
      {"rate too low", MakeCue(0, {0}, 7999), "sample rate 7999"},
      {"rate too high", MakeCue(0, {0}, 192001), "sample rate 192001"},
      {"three channels", MakeCue(0, {0, 0, 0}, 48000, 3), "3 channels"},
      {"half a frame", MakeCue(0, {0, 0, 0}, 48000, 2), "whole number of frames"},
      {"pan past the right", WithPan(MakeCue(0, {0}), 1.5f), "pan 1.5"},
      {"pan past the left", WithPan(MakeCue(0, {0}), -1.01f), "pan -1.01"},
      {"pan not a number", WithPan(MakeCue(0, {0}), std::nanf("")), "pan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadResult r = Bank::Make({c.cue});
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << "got: " << r.error;
  }
  // The two cues numbered 5 are not neighbours in the input, so comparing adjacent cues finds them
  // only after sorting.
  const LoadResult dup = Bank::Make({MakeCue(5, {1}), MakeCue(2, {1}), MakeCue(5, {2})});
  EXPECT_FALSE(dup);
  EXPECT_NE(dup.error.find("duplicate cue number 5"), std::string::npos) << dup.error;
}

TEST(Bank, DamagedFilesAreRefusedWithAMessage) {
  const std::vector<std::uint8_t> good = EncodeBank(*SampleBank());
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*damage)(std::vector<std::uint8_t>&);
    const char* expect;
  };
  // The good bank is 68 bytes long. A count of 3 is refused because three headers alone need 12 +
  // 60 = 72 bytes. Marked as version 1, its headers are taken as 16 bytes, so the second entry is
  // read from byte 36 instead of 40 and its rate field lands on the cue number 7.
  const Case cases[] = {
      {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, "too short"},
      {"bad magic", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, "bad magic"},
      {"header cut", [](std::vector<std::uint8_t>& b) { b.resize(9); }, "truncated bank header"},
      {"future version", [](std::vector<std::uint8_t>& b) { PutLe16(b, 4, 3); }, "version 3"},
      {"version 0", [](std::vector<std::uint8_t>& b) { PutLe16(b, 4, 0); }, "version 0"},
      {"version 1 with pans", [](std::vector<std::uint8_t>& b) { PutLe16(b, 4, 1); }, "cue entry"},
      {"absurd count", [](std::vector<std::uint8_t>& b) { PutLe32(b, 8, 0xFFFFFFFFu); }, "more than the file can hold"},
      {"count one too many", [](std::vector<std::uint8_t>& b) { PutLe32(b, 8, 3); }, "cue count 3"},
      {"frames past the end", [](std::vector<std::uint8_t>& b) { PutLe32(b, kCue0 + 12, 0xFFFFFFFFu); }, "runs past the end"},
      {"data cut", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 1); }, "runs past the end"},
      {"trailing bytes", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, "after the last cue"},
      {"duplicate number", [](std::vector<std::uint8_t>& b) { PutLe32(b, kCue1, 3); }, "duplicate cue number 3"},
      {"negative number", [](std::vector<std::uint8_t>& b) { PutLe32(b, kCue1, 0x80000000u); }, "negative"},
      {"rate zero", [](std::vector<std::uint8_t>& b) { PutLe32(b, kCue0 + 4, 0); }, "sample rate 0"},
      {"rate absurd", [](std::vector<std::uint8_t>& b) { PutLe32(b, kCue1 + 4, 0xFFFFFFFFu); }, "sample rate 4294967295"},
      {"no channels", [](std::vector<std::uint8_t>& b) { PutLe16(b, kCue0 + 8, 0); }, "0 channels"},
      {"eight bits", [](std::vector<std::uint8_t>& b) { PutLe16(b, kCue0 + 10, 8); }, "8-bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one case's damage out of the next.
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    const LoadResult r = ParseBank(bytes);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << "got: " << r.error;
  }
}

// Stops short of the full size, which is valid. A cut at byte 40 leaves cue 3 complete, yet must
// fail because the header still promises two cues.
TEST(Bank, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> good = EncodeBank(*SampleBank());
  for (std::size_t size = 0; size < good.size(); ++size) {
    const LoadResult r = ParseBank(std::span(good.data(), size));
    EXPECT_FALSE(r) << "accepted the first " << size << " bytes";
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(Bank, LoadBankFileReadsAndReportsFaults) {
  testing::ScratchDir dir;
  std::string error;
  const std::vector<std::uint8_t> bytes = EncodeBank(*SampleBank());
  ASSERT_TRUE(WriteFileBytes(dir.File("b.acb"), bytes, error)) << error;
  const LoadResult ok = LoadBankFile(dir.File("b.acb"));
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.bank->Cues().size(), 2u);

  const LoadResult missing = LoadBankFile(dir.File("none.acb"));
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos) << missing.error;

  // A folder exists and may even open, so the failure can come as late as the read; only some
  // message is required, not its wording.
  const LoadResult folder = LoadBankFile(dir.Path().string());
  EXPECT_FALSE(folder);
  EXPECT_FALSE(folder.error.empty());
}

}  // namespace
}  // namespace zoki::audio
