// The mixer: voices scheduled at exact sample positions, mixed into interleaved stereo float.
//
// Two sides, two threads:
// - the producer (the frame thread, through AudioEngine) calls Play and ReleaseFinished;
// - the consumer (an audio callback, or an offline device on the frame thread) calls Render.
// They meet only in two lock-free single-producer single-consumer queues: play commands going
// in, and the bank references of finished voices coming back, so that a bank is never freed
// inside Render. Render takes no lock, allocates nothing and does no I/O.
//
// Positions are absolute output frames counted from the first Render. A voice scheduled at
// frame S starts exactly at S, also in the middle of a buffer; one scheduled before the current
// position starts at once, from its beginning.
//
// Each voice has a pan (by default its cue's place in the stereo field). The sum of all voices
// goes through a peak limiter with no look-ahead: output below the ceiling passes untouched,
// and a sum that would pass it is turned down at once, on that very frame, and let back up
// over some tens of milliseconds. Nothing is delayed, so no onset moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/bank.hpp"
#include "platform/audio/spsc_queue.hpp"

namespace zoki::audio {

class Mixer {
 public:
  static constexpr int kDefaultRate = 48000;
  static constexpr int kChannels = 2;
  /// Voices that sound at once; when all are busy the one that started first is cut off.
  static constexpr int kVoiceCapacity = 64;
  /// The limiter's ceiling: -1 dBFS, a little room below full scale for the converters after us.
  static constexpr float kCeiling = 0.8912509f;
  /// Time constant with which the limiter lets the level back up after a loud sum.
  static constexpr double kReleaseSeconds = 0.06;

  enum class PlayResult { Queued, NoSuchCue, QueueFull };

  /// `outputRate` is clamped to the bank's range of sample rates.
  explicit Mixer(int outputRate = kDefaultRate);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int OutputRate() const { return rate_; }

  // ---- producer side: one thread at a time ----

  /// Schedules cue `cueNumber` of `bank` at output frame `startFrame` with `volume` (clamped to
  /// 0..1), at the cue's own pan. The voice holds the bank alive until it has finished.
  PlayResult Play(std::shared_ptr<const Bank> bank, int cueNumber, std::int64_t startFrame, float volume);
  /// The same at `pan` (-1 left .. +1 right, clamped; NaN is the centre) instead of the cue's.
  PlayResult Play(std::shared_ptr<const Bank> bank, int cueNumber, std::int64_t startFrame, float volume, float pan);
  /// Drops the bank references of voices that have finished. Play does it too; call it now and
  /// then when nothing is played, so an unused bank can go.
  void ReleaseFinished();

  // ---- consumer side: one thread at a time (the audio callback) ----

  /// Mixes every voice into `interleaved` (`frames` stereo frames, overwritten, limited to
  /// [-kCeiling, kCeiling]) and advances the position by `frames`.
  void Render(float* interleaved, int frames);

  // ---- either side ----

  /// The absolute frame the next Render begins at.
  std::int64_t Position() const { return position_.load(std::memory_order_acquire); }
  /// Voices playing or waiting for their start, as the last Render left them.
  int ActiveVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
  /// Frames rendered so far on which the limiter was turning the sum down by more than 0.1 dB.
  std::int64_t LimitedFrames() const { return limitedFrames_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::uint64_t kUnitStep = std::uint64_t{1} << 32;

  struct Command {
    std::shared_ptr<const Bank> bank;
    const Cue* cue = nullptr;
    std::int64_t start = 0;
    float volume = 0.0f;
    float pan = 0.0f;
  };
  struct Voice {
    std::shared_ptr<const Bank> bank;  // non-null while the voice is in use
    const Cue* cue = nullptr;
    std::int64_t start = 0;
    // volume / 32768 (takes the 16-bit samples straight to float), times the pan's share
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    std::uint64_t step = kUnitStep;  // source frames per output frame, 32.32 fixed point
  };

  PlayResult Queue(std::shared_ptr<const Bank> bank, const Cue* cue, std::int64_t startFrame, float volume, float pan);
  void StartVoice(Command& command, std::int64_t position);
  /// Runs the limiter over a mixed buffer; returns the frames it turned down.
  int Limit(float* interleaved, int frames);
  void Retire(Voice& voice);
  /// Mixes `voice` into out[0, frames) for the buffer starting at `position`; false when the
  /// voice has ended.
  static bool MixVoice(const Voice& voice, float* out, int frames, std::int64_t position);

  const int rate_;
  Voice voices_[kVoiceCapacity];
  SpscQueue<Command, 256> commands_;
  // Sized so every voice and every queued command could retire before the producer collects.
  SpscQueue<std::shared_ptr<const Bank>, 512> retired_;
  std::atomic<std::int64_t> position_{0};
  std::atomic<int> activeVoices_{0};
  std::atomic<std::int64_t> limitedFrames_{0};
  // Limiter, render side only: how far below unity the gain is now, and the factor by which
  // that shrinks every frame.
  float reduction_ = 0.0f;
  const float releaseFactor_;
};

}  // namespace zoki::audio
