// Keeps the game clock lined up with a real-time sound stream.
//
// The audio engine starts a play at clock time T on output frame llround(T × rate) + latency +
// origin. The stream, driven by the sound card's own crystal, and the game clock, summed from
// measured frame times, part slowly (tens of parts per million), and suddenly when a long frame
// is clamped or the stream underruns. Every frame the window tells the aligner both readings
// taken at the same instant; it answers with the origin to use:
//
// - the first reading sets the origin, so that "now" on the clock is "now" on the stream;
// - a small difference is smoothed over about half a second and corrected only when it exceeds
//   kStartNudge, by at most kMaxStep frames a game frame (about 0.1 ms: a cue moves by far less
//   than anyone hears), until it is back under kStopNudge;
// - a difference over kSnap (a stall, an underrun, a device restart) is corrected at once.
//
// A clock that is itself read from the stream (the browser's) needs no nudging: SnapsOnly()
// leaves small differences alone, which there are only the reading's own noise.
#pragma once

#include <cstdint>

namespace zoki::audio {

class StreamAligner {
 public:
  explicit StreamAligner(int rate);

  /// Corrects only differences over kSnap from now on.
  void SnapsOnly() { snapsOnly_ = true; }

  /// `clockSeconds` and `streamFrame` (the stream's position in frames, fractional) were read
  /// at the same moment. Returns the origin, in frames.
  std::int64_t Update(double clockSeconds, double streamFrame);

  std::int64_t origin() const { return origin_; }
  bool started() const { return started_; }
  /// Clock minus stream in frames, smoothed (positive: the clock runs ahead of the stream).
  double drift() const { return filtered_; }
  int snaps() const { return snaps_; }

  // In milliseconds.
  static constexpr double kStartNudge = 4.0;
  static constexpr double kStopNudge = 1.0;
  static constexpr double kSnap = 50.0;
  static constexpr double kMaxStepMs = 0.1;
  static constexpr double kSmoothing = 1.0 / 32.0;  // weight of one reading

 private:
  double rate_;
  std::int64_t origin_ = 0;
  double filtered_ = 0.0;
  bool started_ = false;
  bool nudging_ = false;
  bool snapsOnly_ = false;
  int snaps_ = 0;
};

}  // namespace zoki::audio
