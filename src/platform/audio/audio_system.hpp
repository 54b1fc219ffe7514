// The audio middleware as the game sees it: banks added by name and loaded in the background, and
// plays of a cue by number at a volume. Three implementations stand behind it:
//
//   AudioEngine     the real one: loads through the task runner and mixes (audio_engine.hpp)
//   NullAudio       no sound at all: banks never load, plays are dropped
//   ObservedAudio   another one, told of every play first (the headless driver prints the cues,
//                   tests record them)
//
// Frame thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/audio/bank.hpp"

namespace zoki::audio {

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;

  /// Starts loading `file` as the bank `name`; returns at once.
  virtual void AddBank(std::string name, std::string file) = 0;
  /// True while any AddBank is still outstanding.
  virtual bool IsLoading() const = 0;
  /// The loaded bank of that name, or null.
  virtual std::shared_ptr<const Bank> GetBank(std::string_view name) const = 0;
  /// Plays `cue` of the bank `bankName` (empty: the first loaded) at `volume` (0..1), starting
  /// `lateBySeconds` before the present clock: a cue that belongs to a beat step the frame ran
  /// past still sounds on the step's own time.
  virtual void Play(std::string_view bankName, int cue, float volume, double lateBySeconds) = 0;
};

class NullAudio final : public AudioSystem {
 public:
  void AddBank(std::string, std::string) override {}
  bool IsLoading() const override { return false; }
  std::shared_ptr<const Bank> GetBank(std::string_view) const override { return nullptr; }
  void Play(std::string_view, int, float, double) override {}
};

class ObservedAudio final : public AudioSystem {
 public:
  /// Told of every play, before `inner` plays it: the cue and the volume applied.
  using Observer = std::function<void(int cue, float volume)>;
  ObservedAudio(AudioSystem& inner, Observer observer) : inner_(inner), observer_(std::move(observer)) {}

  void AddBank(std::string name, std::string file) override { inner_.AddBank(std::move(name), std::move(file)); }
  bool IsLoading() const override { return inner_.IsLoading(); }
  std::shared_ptr<const Bank> GetBank(std::string_view name) const override { return inner_.GetBank(name); }
  void Play(std::string_view bankName, int cue, float volume, double lateBySeconds) override {
    if (observer_) observer_(cue, volume);
    inner_.Play(bankName, cue, volume, lateBySeconds);
  }

 private:
  AudioSystem& inner_;
  Observer observer_;
};

}  // namespace zoki::audio
