// The audio middleware the game talks to: banks added by name and loaded in the background,
// the game clock that turns "play now" into an exact output frame, and the mixer beneath.
//
//   AudioEngine audio(tasks, mixer);
//   audio.SetBankDirectory(assetDir);
//   audio.AddBank("CueSheet_0", "CueSheet_0.acb");     // returns at once
//   while (audio.IsLoading()) { ... next frame ... }   // replies arrive at tasks.RunReplies()
//   SoundSource se(audio);
//   se.SetVolume(0.8f);
//   se.Play(7);
//
// Every frame the frame loop calls SetClock with the game time at the end of that frame's time
// step. A play at clock time T starts at output frame llround(T * rate) + latency + origin:
// latency gives the device room to render ahead, the origin lines the clock up with a real-time
// stream. A missing or damaged bank is one log line and silence; the game goes on.
//
// Threads: everything here is for the frame thread; the only other thread is the device's, which
// sees nothing but the mixer's lock-free render side. Background loads come back as task replies,
// which run on the frame thread too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_system.hpp"
#include "platform/audio/bank.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/tasks.hpp"

namespace zoki::audio {

class AudioEngine final : public AudioSystem {
 public:
  AudioEngine(TaskRunner& tasks, Mixer& mixer);
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  /// Relative bank file names are looked up here (default: the working directory).
  void SetBankDirectory(std::string directory);
  /// When not empty, every AddBank reads this file instead of the one it names.
  void SetBankOverride(std::string path);
  /// Starts loading `file` as the bank `name`; the bank is there from the RunReplies() after
  /// the load. Adding a name again replaces that bank once the new one has loaded.
  void AddBank(std::string name, std::string file) override;
  /// True while any AddBank is still outstanding.
  bool IsLoading() const override;
  /// The loaded bank of that name, or null.
  std::shared_ptr<const Bank> GetBank(std::string_view name) const override;
  /// The bank that finished loading first, or null.
  std::shared_ptr<const Bank> FirstBank() const;

  /// The game time at the end of this frame's time step, in seconds.
  void SetClock(double seconds);
  double Clock() const;
  /// Output frames between the clock and the sound (room for the device to render ahead).
  void SetLatencyFrames(std::int64_t frames);
  /// Output frame at which clock time 0 falls; a real-time device sets it once its stream runs.
  void SetOriginFrames(std::int64_t frames);
  /// The output frame at which a play at clock time `seconds` starts.
  std::int64_t FrameAt(double seconds) const;

  /// Plays `cue` of the bank `bankName` (empty: the first loaded) at `volume`, starting
  /// `lateBySeconds` before the clock. Skipped when the bank is not loaded or lacks the cue; a
  /// lacking cue is logged once per cue number.
  void Play(std::string_view bankName, int cue, float volume, double lateBySeconds) override;
  void Play(std::string_view bankName, int cue, float volume) { Play(bankName, cue, volume, 0.0); }
  /// On (the default), a play that is late by some seconds starts that much earlier; off, every
  /// play starts at the clock, as the frame plays it (for comparison).
  void SetStepTiming(bool on) { stepTiming_ = on; }

  Mixer& GetMixer() { return mixer_; }

 private:
  struct State;

  TaskRunner& tasks_;
  Mixer& mixer_;
  // Shared with load replies, which may outlive the engine inside the task runner.
  std::shared_ptr<State> state_;
  bool stepTiming_ = true;
};

}  // namespace zoki::audio
