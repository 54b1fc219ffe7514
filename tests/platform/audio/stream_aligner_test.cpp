// Clock-to-stream alignment: set once, smoothed nudges for slow drift, a snap for a jump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/audio/stream_aligner.hpp"

namespace zoki::audio {
namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / 60.0;

// Where a play at the clock's "now" lands relative to the stream's now, in milliseconds.
double OffsetMs(const StreamAligner& a, double clock, double stream) {
  return (clock * kRate + static_cast<double>(a.origin()) - stream) * 1000.0 / kRate;
}

TEST(StreamAlignerTest, FirstReadingPutsClockNowOnStreamNow) {
  StreamAligner a(kRate);
  EXPECT_FALSE(a.started());
  a.Update(3.25, 9000.0);
  EXPECT_TRUE(a.started());
  EXPECT_EQ(a.origin(), 9000 - 3 * kRate - kRate / 4);
  EXPECT_NEAR(OffsetMs(a, 3.25, 9000.0), 0.0, 0.03);
}

TEST(StreamAlignerTest, JitterBelowTheThresholdLeavesTheOriginAlone) {
  StreamAligner a(kRate);
  a.Update(0.0, 0.0);
  const std::int64_t origin = a.origin();
  // Stream readings that wobble by up to ±2 ms around the truth, as callbacks do.
  for (int i = 1; i <= 600; ++i) {
    const double t = i * kFrame;
    const double wobble = 0.002 * std::sin(i * 1.7);
    a.Update(t, (t + wobble) * kRate);
  }
  EXPECT_EQ(a.origin(), origin);
  EXPECT_EQ(a.snaps(), 0);
}

TEST(StreamAlignerTest, SlowDriftIsFollowedInSmallSteps) {
  struct Case {
    double ppm;  // the sound card's crystal against the frame clock
  } cases[] = {{200.0}, {-200.0}, {1000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppm);
    StreamAligner a(kRate);
    a.Update(0.0, 0.0);
    std::int64_t last = a.origin();
    double worst = 0.0;
    for (int i = 1; i <= 60 * 120; ++i) {  // two minutes
      const double t = i * kFrame;
      const double stream = t * (1.0 + c.ppm * 1e-6) * kRate;
      a.Update(t, stream);
      // Never a jump: at most 0.1 ms a frame.
      EXPECT_LE(std::llabs(a.origin() - last), 5);
      last = a.origin();
      if (i > 60 * 10) worst = std::max(worst, std::abs(OffsetMs(a, t, stream)));
    }
    EXPECT_LT(worst, StreamAligner::kStartNudge + 1.0);
    EXPECT_EQ(a.snaps(), 0);
  }
}

TEST(StreamAlignerTest, AStallOrAnUnderrunIsCorrectedAtOnce) {
  StreamAligner a(kRate);
  a.Update(0.0, 0.0);
  // A frame stalled for a second counts as 0.25 s on the clock; the stream went on by 1 s.
  a.Update(0.25, 1.0 * kRate);
  EXPECT_EQ(a.snaps(), 1);
  EXPECT_NEAR(OffsetMs(a, 0.25, 1.0 * kRate), 0.0, 0.03);
  // Readings that are not numbers change nothing.
  const std::int64_t origin = a.origin();
  a.Update(std::nan(""), 5.0);
  a.Update(1.0, std::nan(""));
  EXPECT_EQ(a.origin(), origin);
}

}  // namespace
}  // namespace zoki::audio
