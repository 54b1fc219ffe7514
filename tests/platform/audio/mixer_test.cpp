/*
 * Drives a Mixer by hand, with no audio device behind it. A case builds an in-memory bank, queues
 * plays and then pulls interleaved stereo through the Render helper, which splits it into two
 * channels to compare. Plays wait in a queue until a render takes them up. Start positions count
 * output frames from the mixer's first one, so a render before a Play shifts what that start
 * means. Expected values are worked out from the 16-bit cue samples, mostly at levels the limiter
 * leaves alone.
 */
#include "platform/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio_test_util.hpp"

namespace zoki::audio {
namespace {

using testing::MakeCue;
using testing::Ramp;

// Turns a 16-bit sample into its float level, so 16384 becomes 0.5. The divisor is a power of two,
// so the conversion is exact in float and many cases can compare with EXPECT_EQ.
constexpr float kScale = 1.0f / 32768.0f;

struct Rendered {
  std::vector<float> left, right;
};

/// Renders `frames` frames in buffers of the given sizes (cycled) and splits the channels.

Rendered Render(Mixer& mixer, int frames, const std::vector<int>& sizes) {
  Rendered out;
  std::vector<float> buffer;
  std::size_t next = 0;
  while (frames > 0) {
    // The last piece is cut to what is left, so the total is always `frames`. With 1000 frames and
    // sizes {1, 7, 64, 3, 128, 13}, four full rounds give 864, then 1, 7, 64 and 3 follow, and the
    // turn of 128 renders only 61. `sizes` must not be empty and its entries must be positive, or
    // the modulo or the countdown breaks.
    const int n = std::min(frames, sizes[next++ % sizes.size()]);
    buffer.assign(static_cast<std::size_t>(2 * n), 99.0f);  // Render must overwrite every sample
    mixer.Render(buffer.data(), n);
    for (int i = 0; i < n; ++i) {
      out.left.push_back(buffer[static_cast<std::size_t>(2 * i)]);
      out.right.push_back(buffer[static_cast<std::size_t>(2 * i + 1)]);
    }
    frames -= n;
  }
  return out;
}
Rendered Render(Mixer& mixer, int frames) { return Render(mixer, frames, {frames}); }

TEST(Mixer, CueStartsAtItsExactSampleInsideABuffer) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, Ramp(5))});
  ASSERT_EQ(mixer.Play(bank, 1, 37, 1.0f), Mixer::PlayResult::Queued);
  const Rendered r = Render(mixer, 64);
  for (int i = 0; i < 64; ++i) {
    // Sample k of the ramp is (k + 1) * 1000, so frame 37 holds 1000 and frame 41, the last of
    // five, holds 5000. A start off by one frame fails at both ends.
    const float expect = (i >= 37 && i < 42) ? static_cast<float>((i - 36) * 1000) * kScale : 0.0f;
    EXPECT_EQ(r.left[static_cast<std::size_t>(i)], expect) << "frame " << i;
    EXPECT_EQ(r.right[static_cast<std::size_t>(i)], expect) << "frame " << i;  // mono on both sides
  }
  EXPECT_EQ(mixer.Position(), 64);
  // The cue ended at frame 42, inside the buffer, and its voice is given up within that same
  // render.
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(Mixer, BufferSizesDoNotChangeTheStream) {
  // The same plays rendered in one piece and in ragged pieces give the same samples: a cue split
  // across buffer boundaries is continuous, resampled or not.
  const auto bank = testing::MakeBank({MakeCue(1, Ramp(300, 97)), MakeCue(2, Ramp(200, 131), 44100),
                                       MakeCue(3, Ramp(400, 61), 32000, 2)});
  // The cues cover the mixer's own rate, a mono conversion and a stereo conversion. They overlap:
  // the first runs over frames 10 to 309, and the third, 200 stereo frames at 32 kHz, covers about
  // 300 output frames from 200 on. All are over well before frame 1000, so their ends are compared
  // too.
  auto schedule = [&](Mixer& m) {
    m.Play(bank, 1, 10, 0.5f);
    m.Play(bank, 2, 129, 1.0f);
    m.Play(bank, 3, 200, 0.75f);
  };
  Mixer whole;
  schedule(whole);
  const Rendered a = Render(whole, 1000);
  Mixer pieces;
  schedule(pieces);
  const Rendered b = Render(pieces, 1000, {1, 7, 64, 3, 128, 13});
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

TEST(Mixer, OverlappingCuesSumAndVolumeScales) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, {8000, 8000, 8000, 8000}), MakeCue(2, {4000, 4000})});
  mixer.Play(bank, 1, 0, 0.5f);
  mixer.Play(bank, 2, 2, 1.0f);
  mixer.Play(bank, 2, 3, 0.25f);
  const Rendered r = Render(mixer, 6);
  // Frame 2 is 8000 * 0.5 + 4000 = 8000. Frame 3 adds the third play's first sample, 4000 * 0.25,
  // and gives 9000. In frame 4 only that play's second sample is left. Two plays of the same cue
  // each get a voice of their own.
  const std::vector<float> expect = {4000 * kScale, 4000 * kScale, 8000 * kScale, 9000 * kScale, 1000 * kScale, 0.0f};
  for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_FLOAT_EQ(r.left[i], expect[i]) << "frame " << i;
}

TEST(Mixer, VolumeIsClamped) {
  struct Case {
    float volume;
    float expect;
  };
  // The cue's single sample is 0.5, so the expected level is half the volume in force: 3.0 is held
  // to 1 and gives 0.5, while a negative volume and NaN both give silence.
  const Case cases[] = {{-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {0.5f, 0.25f}, {3.0f, 0.5f}};
  const auto bank = testing::MakeBank({MakeCue(1, {16384})});
  for (const Case& c : cases) {
    Mixer mixer;
    mixer.Play(bank, 1, 0, c.volume);
    EXPECT_FLOAT_EQ(Render(mixer, 1).left[0], c.expect) << "volume " << c.volume;
  }
}

TEST(Mixer, LimiterHoldsTheCeilingFromTheFirstLoudFrameAndLetsGo) {
  // Two voices of 0.6 each: below the ceiling alone, 1.2 together from frame 100 on. Frames
  // 0..99 pass untouched; frame 100 comes out exactly at the ceiling (nothing is delayed, the
  // loud onset is not moved); once the second voice ends at frame 200 the level comes back up
  // to the untouched 0.6 within about half a second.
  const std::int16_t level = 19661;  // 0.6
  const auto bank = testing::MakeBank({MakeCue(1, std::vector<std::int16_t>(48000, level)), MakeCue(2, std::vector<std::int16_t>(100, level))});
  Mixer mixer;
  mixer.Play(bank, 1, 0, 1.0f);
  mixer.Play(bank, 2, 100, 1.0f);
  // The onset at frame 100 falls inside the first buffer of 512, so a limiter that set one gain
  // for a whole buffer would also turn down frames 0 to 99 and fail the next check.
  const Rendered r = Render(mixer, 48000, {512, 37, 1024});
  const float single = level * kScale;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r.left[static_cast<std::size_t>(i)], single) << "frame " << i;
  EXPECT_FLOAT_EQ(r.left[100], Mixer::kCeiling);
  float loudest = 0.0f;
  for (std::size_t i = 0; i < r.left.size(); ++i) {
    loudest = std::max({loudest, std::abs(r.left[i]), std::abs(r.right[i])});
  }
  // The hair of slack is for float rounding when a sample is multiplied by the limiter's gain.
  EXPECT_LE(loudest, Mixer::kCeiling * 1.000001f);
  EXPECT_LT(r.left[200], single) << "still turned down just after the pile-up";
  // A sum of 1.2 needs a gain of kCeiling / 1.2. One frame after the pile-up the release has
  // hardly begun, so the single voice is still lowered, but by no more than the overlap called
  // for.
  EXPECT_GT(r.left[200], single * 0.7f);
  // This is the first cue's last sample. The comparison is exact, so the gain has to arrive at 1
  // and not just creep towards it.
  EXPECT_EQ(r.left[47999], single) << "back to untouched";
  EXPECT_EQ(r.left, r.right);
  // The frames turned down audibly: the 100 of the pile-up and a release of a tenth of a second or so.
  EXPECT_GE(mixer.LimitedFrames(), 100);
  // 24000 frames are half a second, which bounds the release. A limiter that never let go would
  // count nearly all of the 48000 frames.
  EXPECT_LT(mixer.LimitedFrames(), 24000);
}

TEST(Mixer, FullScalePileUpStaysInsideTheCeiling) {
  const auto bank = testing::MakeBank({MakeCue(2, {32767, -32768, 32767})});
  Mixer mixer;
  // Four voices on the same frames sum to about 4.0 with alternating sign. The limiter has to
  // judge the magnitude and keep the sign, so the middle frame comes out at minus the ceiling.
  for (int i = 0; i < 4; ++i) mixer.Play(bank, 2, 0, 1.0f);
  const Rendered r = Render(mixer, 3);
  EXPECT_FLOAT_EQ(r.left[0], Mixer::kCeiling);
  EXPECT_FLOAT_EQ(r.left[1], -Mixer::kCeiling);
  EXPECT_FLOAT_EQ(r.right[2], Mixer::kCeiling);
}

TEST(Mixer, PanKeepsTheNearSideAndLowersTheFarOne) {
  // The cue's own pan, or the one given to Play; the side it leans to stays at full level.
  struct Case {
    const char* name;
    float cuePan;
    std::optional<float> playPan;
    float left, right;  // gains
  };
  // The far side's gain is 1 minus the size of the pan: -0.5 leaves the right at 0.5, and 0.25
  // leaves the left at 0.75. Beyond -1 or 1 the pan is clamped, and NaN counts as 0. The last row
  // gives its cue a pan of 1.0 to show that a NaN passed to Play still overrides the cue and does
  // not fall back to it.
  const Case cases[] = {
      {"centre", 0.0f, {}, 1.0f, 1.0f},
      {"cue half left", -0.5f, {}, 1.0f, 0.5f},
      {"cue full right", 1.0f, {}, 0.0f, 1.0f},
      {"play overrides the cue", -0.5f, 0.25f, 0.75f, 1.0f},
      {"play past the left is full left", 0.0f, -3.0f, 1.0f, 0.0f},
      {"play NaN is the centre", 1.0f, std::nanf(""), 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cue mono = MakeCue(1, {8000});
    mono.pan = c.cuePan;
    // One frame with different values and signs per side, so a pan that mixed one channel into the
    // other would show. It plays on frame 1, after the one-frame mono cue, and the two never sum.
    Cue stereo = MakeCue(2, {8000, -4000}, 48000, 2);
    stereo.pan = c.cuePan;
    const auto bank = testing::MakeBank({mono, stereo});
    Mixer mixer;
    // Leaving the argument out is what puts the cue's own pan in force. Passing 0 instead would
    // mean an explicit centre.
    if (c.playPan) {
      mixer.Play(bank, 1, 0, 1.0f, *c.playPan);
      mixer.Play(bank, 2, 1, 1.0f, *c.playPan);
    } else {
      mixer.Play(bank, 1, 0, 1.0f);
      mixer.Play(bank, 2, 1, 1.0f);
    }
    const Rendered r = Render(mixer, 2);
    EXPECT_FLOAT_EQ(r.left[0], 8000 * kScale * c.left);
    EXPECT_FLOAT_EQ(r.right[0], 8000 * kScale * c.right);
    EXPECT_FLOAT_EQ(r.left[1], 8000 * kScale * c.left);
    EXPECT_FLOAT_EQ(r.right[1], -4000 * kScale * c.right);
  }
}

TEST(Mixer, StereoCueKeepsItsChannels) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, {1000, -2000, 3000, -4000}, 48000, 2)});
  mixer.Play(bank, 1, 1, 1.0f);
  const Rendered r = Render(mixer, 3);
  EXPECT_EQ(r.left, (std::vector<float>{0.0f, 1000 * kScale, 3000 * kScale}));
  EXPECT_EQ(r.right, (std::vector<float>{0.0f, -2000 * kScale, -4000 * kScale}));
}

TEST(Mixer, CueInThePastStartsAtOnceFromItsBeginning) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, Ramp(3))});
  Render(mixer, 100);
  // The start lies 80 frames behind the mixer's position. If the mixer skipped the missed part,
  // this three-frame cue would never be heard.
  mixer.Play(bank, 1, 20, 1.0f);
  const Rendered r = Render(mixer, 4);
  EXPECT_EQ(r.left, (std::vector<float>{1000 * kScale, 2000 * kScale, 3000 * kScale, 0.0f}));
}

TEST(Mixer, ConvertsTheCueRate) {
  // A 24 kHz cue at 48 kHz lasts twice as many frames; between two source frames lies their mean.
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, {0, 2000, 4000, 6000}, 24000)});
  mixer.Play(bank, 1, 0, 1.0f);
  const Rendered r = Render(mixer, 10);
  // Source frames land on the even output frames. After the last one, 6000, the cue fades towards
  // silence, so frame 7 is the mean of 6000 and 0, which is 3000.
  const std::vector<float> expect = {0, 1000, 2000, 3000, 4000, 5000, 6000, 3000, 0, 0};
  for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_FLOAT_EQ(r.left[i], expect[i] * kScale) << "frame " << i;

  // A mixer at 24 kHz plays a 48 kHz cue at half the length.
  Mixer slow(24000);
  EXPECT_EQ(slow.OutputRate(), 24000);
  const auto fast = testing::MakeBank({MakeCue(1, Ramp(8))});
  slow.Play(fast, 1, 0, 1.0f);
  const Rendered s = Render(slow, 5);
  // Each output frame steps two source frames, so samples 0, 2, 4 and 6 of the ramp are taken as
  // they are, without averaging.
  EXPECT_EQ(s.left, (std::vector<float>{1000 * kScale, 3000 * kScale, 5000 * kScale, 7000 * kScale, 0.0f}));
}

TEST(Mixer, BankConvertedAheadSoundsLikeConversionWhilePlaying) {
  const auto bank = testing::MakeBank({MakeCue(1, Ramp(300, 97), 22050), MakeCue(2, Ramp(200, 131), 44100, 2),
                                       MakeCue(3, Ramp(100, 50), 48000), MakeCue(4, Ramp(90, 77), 96000)});
  const auto converted = ResampleBank(bank, 48000);
  // Something needed converting, so the result is a new bank. When every cue already has the
  // target rate, as further down, the same pointer comes back.
  ASSERT_NE(converted, bank);
  for (const Cue& cue : converted->Cues()) EXPECT_EQ(cue.sampleRate, 48000);
  EXPECT_EQ(converted->Find(3)->samples, bank->Find(3)->samples);
  EXPECT_EQ(ResampleBank(converted, 48000), converted) << "nothing to convert: the same bank";
  // The outputs must match bit for bit, so ResampleBank has to stay in step with the arithmetic of
  // live playback. 800 frames cover the longest cue, whose 300 frames at 22050 Hz last about 653,
  // and so its fade at the end as well.
  for (int cue = 1; cue <= 4; ++cue) {
    SCOPED_TRACE("cue " + std::to_string(cue));
    Mixer live;
    live.Play(bank, cue, 3, 1.0f);
    Mixer ahead;
    ahead.Play(converted, cue, 3, 1.0f);
    const Rendered a = Render(live, 800);
    const Rendered b = Render(ahead, 800);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
  }
}

TEST(Mixer, UnknownCueIsRefused) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, {1})});
  EXPECT_EQ(mixer.Play(bank, 2, 0, 1.0f), Mixer::PlayResult::NoSuchCue);
  // A null bank is an ordinary refusal with the same result as an unknown cue.
  EXPECT_EQ(mixer.Play(nullptr, 1, 0, 1.0f), Mixer::PlayResult::NoSuchCue);
}

TEST(Mixer, FullPoolStealsTheOldestVoice) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, std::vector<std::int16_t>(100, 100)), MakeCue(2, {20000})});
  // 64 long voices start at frames 0..63; the 65th play cuts off the one started at frame 0.
  for (int i = 0; i < Mixer::kVoiceCapacity; ++i) mixer.Play(bank, 1, i, 1.0f);
  // Renders up to the start of the last voice, so the pool is full. The long cue lasts 100 frames,
  // so none of the voices has ended by itself.
  Render(mixer, 64);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoiceCapacity);
  mixer.Play(bank, 2, 64, 1.0f);
  // At frame 64 the 63 remaining long voices and the new one sound.
  EXPECT_FLOAT_EQ(Render(mixer, 1).left[0], (63 * 100 + 20000) * kScale);
  // The one-frame cue ended in that render and the stolen voice did not come back, which leaves
  // one slot free.
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoiceCapacity - 1);
}

TEST(Mixer, VoiceHoldsItsBankUntilItEnds) {
  Mixer mixer;
  std::weak_ptr<const Bank> watch;
  {
    auto bank = testing::MakeBank({MakeCue(1, Ramp(10))});
    watch = bank;
    // The move gives away the last strong reference, so from here on the mixer alone keeps the
    // bank alive and `watch` shows when it lets go.
    mixer.Play(std::move(bank), 1, 0, 1.0f);
  }
  mixer.ReleaseFinished();
  EXPECT_FALSE(watch.expired()) << "the queued play must keep the bank";
  Render(mixer, 5);
  mixer.ReleaseFinished();
  EXPECT_FALSE(watch.expired()) << "the playing voice must keep the bank";
  Render(mixer, 5);
  EXPECT_FALSE(watch.expired()) << "the finished voice hands the bank back instead of freeing it";
  // Only this call drops the last reference. Render merely sets the finished voice's bank aside,
  // so a caller has to call ReleaseFinished now and then or finished banks pile up.
  mixer.ReleaseFinished();
  EXPECT_TRUE(watch.expired());
}

TEST(Mixer, FullCommandQueueRefusesAndRecovers) {
  Mixer mixer;
  const auto bank = testing::MakeBank({MakeCue(1, {1})});
  int queued = 0;
  while (mixer.Play(bank, 1, 0, 1.0f) == Mixer::PlayResult::Queued) ++queued;
  // Nothing is rendered in the loop, so no play leaves the queue. It must hold at least enough
  // plays to fill the voice pool, and the one-frame render below makes room again.
  EXPECT_GE(queued, Mixer::kVoiceCapacity);
  Render(mixer, 1);
  EXPECT_EQ(mixer.Play(bank, 1, 0, 1.0f), Mixer::PlayResult::Queued);
}

TEST(Mixer, IgnoresEmptyRenders) {
  Mixer mixer;
  mixer.Render(nullptr, 16);
  float dummy[2] = {5.0f, 5.0f};
  mixer.Render(dummy, 0);
  mixer.Render(dummy, -3);
  // A null buffer, zero frames and a negative count neither move the position nor write to the
  // buffer.
  EXPECT_EQ(mixer.Position(), 0);
  EXPECT_EQ(dummy[0], 5.0f);
}

}  // namespace
}  // namespace zoki::audio
